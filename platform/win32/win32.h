// The Windows calls the module makes: the real ones on Windows, our own elsewhere.
//
// [X] DllMain, called with the module's own handle when the module is loaded
// [X] GetModuleFileNameW
// [X] LoadLibraryW / LoadLibraryExW (resource libraries loaded as data) / FreeLibrary
// [X] LoadStringW from a resource library's string table
// [ ] everything else of Windows
#pragma once

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#else
#include <cstdint>

typedef int BOOL;
typedef std::uint32_t DWORD;
typedef std::uint32_t UINT;
typedef void* LPVOID;
typedef void* HANDLE;
typedef struct QvWinModule* HMODULE;  // a loaded library or resource file
typedef HMODULE HINSTANCE;
typedef wchar_t* LPWSTR;
typedef const wchar_t* LPCWSTR;

#define WINAPI
#define TRUE 1
#define FALSE 0
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(i)))

// Answers the length of the path written into `buffer` (cut to `size` - 1 characters
// and terminated), or 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// A shared library; null when it cannot be loaded.
HMODULE LoadLibraryW(LPCWSTR fileName);
// With LOAD_LIBRARY_AS_DATAFILE or LOAD_LIBRARY_AS_IMAGE_RESOURCE the file is read as
// a resource library and none of its code runs.
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
// Copies string `id` into `buffer`, cut to `size` - 1 characters and terminated; answers
// its length, 0 (and an empty buffer) for a missing id.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
#endif

// Every module defines this; on Linux the platform layer calls it at load and unload.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
