// The checked rename: the system's move, then the name read back from the folder.
#include "tags/rename_move.h"

#include <cstring>
#include <string>

#include "tags/file_io.h"
#include "tags/leftovers.h"
#include "tags/text_convert.h"

namespace {

// Where the name part of a wide path starts.
size_t NameAt(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? 0 : cut + 1;
}

// 1 when the names of two paths are the same but for letter case, and not the same exactly.
int OnlyCaseDiffers(const std::wstring& from, const std::wstring& to) {
    const std::wstring a = from.substr(NameAt(from)), b = to.substr(NameAt(to));
    return a != b && CompareStringOrdinal(a.c_str(), (int)a.size(), b.c_str(), (int)b.size(),
                                          TRUE) == CSTR_EQUAL;
}

// 1 when something is at path under its name exactly as path spells it.
int UnderExactName(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    const std::wstring name = path.substr(NameAt(path));
    int exact = 0;
    do {
        exact = exact || name == found.cFileName;
    } while (!exact && FindNextFileW(find, &found));
    FindClose(find);
    return exact;
}

}  // namespace

int MoveCheckedOnDisk(const char* from, const char* to, DWORD flags) {
    const std::wstring wideFrom = Utf8ToWide(from), wideTo = Utf8ToWide(to);
    if (OnlyCaseDiffers(wideFrom, wideTo)) {
        const std::string step = SwapTempPath(to) + kReplaceBackupSuffix;
        const std::wstring wideStep = Utf8ToWide(step.c_str());
        if (step.size() == strlen(kReplaceBackupSuffix) ||
            !MoveFileExW(wideFrom.c_str(), wideStep.c_str(), flags))
            return 0;
        if (!MoveFileExW(wideStep.c_str(), wideTo.c_str(), flags)) {
            const DWORD error = GetLastError();
            MoveFileExW(wideStep.c_str(), wideFrom.c_str(), flags);
            SetLastError(error);
            return 0;
        }
    } else if (!MoveFileExW(wideFrom.c_str(), wideTo.c_str(), flags)) {
        return 0;
    }
    if (UnderExactName(wideTo)) return 1;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
}
