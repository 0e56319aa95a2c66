// Program entry: libraries from the system folder only, splash, hidden strings, main window at its
// stored placement (showing the folder named on the command line, if any), message loop.
#include "base/library_search.h"
#include "base/scramble.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "tags/audio_file.h"

// The program's load configuration: its DependentLoadFlags tell Windows (10 1607 and later) to
// take every library the program imports, and every library those import in turn (version.dll
// through the common controls, say), from the system folder only. RestrictLibrarySearch comes
// too late for them: they are bound before WinMain runs, and a version.dll unpacked beside the
// program would be loaded and run first. The linker finds the record by its name and enters it
// in the image's data directory, the size taken from its first field. The layout is the
// system's own, named here because older headers call DependentLoadFlags "Reserved1".
struct LoadConfiguration {
    DWORD size;
    DWORD timeDateStamp;
    WORD majorVersion;
    WORD minorVersion;
    DWORD globalFlagsClear;
    DWORD globalFlagsSet;
    DWORD criticalSectionDefaultTimeout;
    ULONG_PTR deCommitFreeBlockThreshold;
    ULONG_PTR deCommitTotalFreeThreshold;
    ULONG_PTR lockPrefixTable;
    ULONG_PTR maximumAllocationSize;
    ULONG_PTR virtualMemoryThreshold;
#ifdef _WIN64
    ULONG_PTR processAffinityMask;
    DWORD processHeapFlags;
#else
    DWORD processHeapFlags;
    ULONG_PTR processAffinityMask;
#endif
    WORD csdVersion;
    WORD dependentLoadFlags;
    ULONG_PTR editList;
    ULONG_PTR securityCookie;
};
// The record ends at the security cookie (none: 0), before the table of exception handlers,
// which a 32-bit system would otherwise hold this program's handlers to, and find empty.
static_assert(sizeof(LoadConfiguration) == (sizeof(void*) == 8 ? 0x60 : 0x40),
              "the load configuration's layout is the system's");
extern "C" __attribute__((used)) const LoadConfiguration _load_config_used = {
    sizeof(LoadConfiguration), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    LOAD_LIBRARY_SEARCH_SYSTEM32, 0, 0};

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Before anything loads a library: none may come from the folder the program was
    // unpacked into.
    RestrictLibrarySearch();
    HWND splash = ShowSplash(instance);
    UnscrambleHiddenStrings();
    if (!RegisterMainWindowClass(instance)) return 0;
    char startFolder[kPathSize];
    // Wide: a folder named outside the ANSI code page reaches the program whole.
    CommandLineFolder(GetCommandLineW(), startFolder);
    HWND hwnd = CreateMainWindow(instance, startFolder);
    if (!hwnd) {
        if (splash) DestroyWindow(splash);
        return 0;
    }
    ShowAtStoredPlacement(hwnd);
    if (splash) DestroyWindow(splash);
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    return RunMessageLoop(hwnd, accelerators);
}
