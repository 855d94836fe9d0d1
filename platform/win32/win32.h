// The Windows calls the module makes: the real ones on Windows, our own elsewhere.
//
// [X] DllMain, called with the library's own handle when it is loaded (process attach)
//     and unloaded (process detach); the handle is the library's base address, as on Windows
// [X] GetModuleFileNameW: the full path of a loaded library, or of the program for null;
//     a path that does not fit is cut, terminated and answered with `size`
// [X] LoadLibraryW / LoadLibraryExW / FreeLibrary of shared libraries
// [X] LoadLibraryExW with LOAD_LIBRARY_AS_DATAFILE / LOAD_LIBRARY_AS_IMAGE_RESOURCE: a
//     resource library read as data (none of its code runs: it has none); plain
//     LoadLibraryW of a resource library loads it as data too, as Windows maps a
//     resource-only DLL without running anything
// [X] a bare file name is looked for in the program's folder only (the safe default
//     search order); a name with a folder is used as given
// [X] LoadStringW from a resource library's string table
// [X] GetLastError / SetLastError for these calls (per thread)
// [X] the bounded wide formatter with Windows's %s (wformat.h), on Windows too
// [X] resource libraries made from the module's .rc by rcgen (tools/), the same
//     strings windres puts into the Windows resource DLL
// [X] on Windows (mingw-w64, run under wine by tools/windows-test.sh): the system's own
//     calls and DllMain, and a real resource-only DLL compiled by windres from that .rc
// [ ] DllMain answering FALSE on attach does not fail the load
// [ ] DllMain's `reserved` is always null (Windows passes non-null at process exit)
// [ ] DllMain runs among the library's static constructors, in the link order of its
//     object file, not strictly after all of them
// [ ] ".dll" appended to a name without extension; backslash as a folder separator;
//     system folders and PATH in the search order
// [ ] handles are valid within the library that loaded them: every module carries its
//     own copy of this layer
// [ ] everything else of Windows
//
// Errors: the calls answer null / 0 / FALSE as Windows does and set GetLastError.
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
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(i)))

#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_BAD_EXE_FORMAT 193u
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814u

// The full path of `module` (null: the program) in `buffer`. Answers its length; a
// path that does not fit is cut to `size` - 1 characters, terminated, and answered
// with `size` (ERROR_INSUFFICIENT_BUFFER). Answers 0 for an unknown handle, a resource
// library's handle or size 0.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// A shared library (its DllMain runs), or a resource library loaded as data; null
// when it cannot be loaded.
HMODULE LoadLibraryW(LPCWSTR fileName);
// With LOAD_LIBRARY_AS_DATAFILE or LOAD_LIBRARY_AS_IMAGE_RESOURCE the file is read as
// a resource library and none of its code runs; null for a file that is not one.
// Flags other than those and LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE answer null.
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
// Frees one load of `module`; FALSE for a handle this layer did not load.
BOOL FreeLibrary(HMODULE module);
// Copies string `id` into `buffer`, cut to `size` - 1 characters and terminated; answers
// its length, 0 (and an empty buffer) for a missing id or an unknown handle; size 0
// answers 0 and writes nothing.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);

DWORD GetLastError();
void SetLastError(DWORD error);
#endif

// Every module defines this; on Linux the platform layer calls it at load and unload.
// It stays inside its library (never exported), so each library's loader finds its own.
#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
#else
extern "C" __attribute__((visibility("hidden"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason,
                                                                     LPVOID reserved);
#endif
