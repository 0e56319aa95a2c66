// The library search restricted to the system folder, through the calls Windows 7 has only
// with its update KB2533623 (and every later Windows has): found at run time, so the program
// still starts without it.
#include "base/library_search.h"

#include "tags/text_convert.h"

namespace {

const wchar_t kKernelLibrary[] = L"kernel32.dll";
const char kSetDefaultDllDirectories[] = "SetDefaultDllDirectories";

typedef BOOL(WINAPI* SetDefaultDllDirectoriesCall)(DWORD directoryFlags);

// Whether this Windows knows the LOAD_LIBRARY_SEARCH_ flags; the update that brought them
// brought SetDefaultDllDirectories with them.
bool SearchFlagsKnown() {
    HMODULE kernel = GetModuleHandleW(kKernelLibrary);
    return kernel && GetProcAddress(kernel, kSetDefaultDllDirectories);
}

}  // namespace

int RestrictLibrarySearch() {
    HMODULE kernel = GetModuleHandleW(kKernelLibrary);
    auto setDefault = kernel ? (SetDefaultDllDirectoriesCall)(void*)GetProcAddress(
                                   kernel, kSetDefaultDllDirectories)
                             : nullptr;
    const int restricted = setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32) ? 1 : 0;
    // An empty folder takes the current folder out of the search; the one folder a library
    // may be planted in that remains on a system without the call above is the program's own.
    SetDllDirectoryW(L"");
    return restricted;
}

HMODULE LoadLibraryAt(const char* path) {
    const std::wstring widePath = Utf8ToWide(path);
    if (SearchFlagsKnown())
        return LoadLibraryExW(widePath.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Without the flags: the library's own folder takes the place of the program's folder in
    // the search for its imports, and the system folder comes next.
    return LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
