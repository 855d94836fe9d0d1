// The module-wide state: its own handle, its resource library and its application data.
#pragma once

#include "platform/win32/win32.h"

class AppData;

// Set by DllMain on process attach.
HINSTANCE moduleHandle();
void setModuleHandle(HINSTANCE handle);
// The loaded resource library, or null; not cleared at unload.
HINSTANCE resourceLibrary();
// Lets in-process tests use a resource library without the load handler.
void setResourceLibraryForTests(HINSTANCE library);
// The one application data while the module is loaded; null otherwise.
AppData* appData();

// Loads resource string `id` into `buffer` of `size` characters (cut and terminated);
// a missing id loads as an empty string. Answers the length.
int loadResString(unsigned id, wchar_t* buffer, int size);

// The load and unload handlers and the resource library loader of the module shell.
bool initApplication(void* applicationHandle);
void unloadApplication();
HINSTANCE loadResourceLibrary();
