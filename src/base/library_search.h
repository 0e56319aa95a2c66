// Where the process takes its libraries from. Windows looks for a library named without a
// folder in the program's own folder first, before the system's; the program is often
// unpacked into Downloads, where a stray winmm.dll or msacm32.dll would then be loaded in
// place of the system's. Libraries are taken from the system folder only.
#pragma once
#include <windows.h>

// Restricts the search for libraries named without a folder to the system folder and takes
// the current folder out of it. Called first at start, before anything loads a library. 1
// when the system folder alone is searched; 0 on a Windows 7 without the update that brought
// SetDefaultDllDirectories, where only the current folder could be taken out.
int RestrictLibrarySearch();
// Loads the library at path (UTF-8, a full path), finding the libraries it imports in the
// system folder only (on a Windows 7 without that update, in the library's own folder first,
// never the program's); null when it cannot be loaded.
HMODULE LoadLibraryAt(const char* path);
