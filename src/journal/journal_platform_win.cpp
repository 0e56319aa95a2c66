// The journal's platform seam over Win32: every path goes through the W functions, converted
// from UTF-8 at the call.
#include "journal/journal_platform.h"

#include <windows.h>

#include <string>

#include "tags/rename_move.h"
#include "tags/text_convert.h"

const char kJournalSeparator = '\\';

namespace {

// UTF-16 form of a UTF-8 path for the W functions; false for an empty one.
bool Wide(const char* utf8, std::wstring* out) {
    if (!utf8 || !*utf8) return false;
    *out = Utf8ToWide(utf8);
    return true;
}

// A handle for looking at or setting a file's or folder's attributes only: it shares
// everything, so it never stands in the way of the program's own handles or anyone else's.
HANDLE OpenForAttributes(const std::wstring& path, DWORD access) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME;
}

uint64_t TimeValue(const FILETIME& time) {
    return (uint64_t)time.dwHighDateTime << 32 | time.dwLowDateTime;
}

}  // namespace

int JournalStatPath(const char* path, PathStat* out) {
    *out = PathStat{};
    std::wstring wide;
    if (!Wide(path, &wide)) return 0;
    // Through a handle: the last write time kept in the folder is brought up to date only when
    // the handles that wrote the file are closed, the handle's own is current.
    HANDLE h = OpenForAttributes(wide, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (IsMissing(error)) return 1;
        // Something is there that cannot be opened even for its attributes (a file opened
        // without sharing by someone): say what the folder says about it.
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return 0;
        out->exists = 1;
        out->isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
        out->size = (uint64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow;
        out->writeTime = TimeValue(data.ftLastWriteTime);
        out->hasTime = 1;
        return 1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    int ok = GetFileInformationByHandle(h, &info) ? 1 : 0;
    CloseHandle(h);
    if (!ok) return 0;
    out->exists = 1;
    out->isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    out->size = (uint64_t)info.nFileSizeHigh << 32 | info.nFileSizeLow;
    out->writeTime = TimeValue(info.ftLastWriteTime);
    out->hasTime = 1;
    out->identity = Identity((uint64_t)info.nFileIndexHigh << 32 | info.nFileIndexLow,
                             info.dwVolumeSerialNumber);
    return 1;
}

int JournalSetWriteTime(const char* path, uint64_t writeTime) {
    std::wstring wide;
    if (!Wide(path, &wide)) return 0;
    HANDLE h = OpenForAttributes(wide, FILE_WRITE_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return 0;
    FILETIME time;
    time.dwLowDateTime = (DWORD)writeTime;
    time.dwHighDateTime = (DWORD)(writeTime >> 32);
    int ok = SetFileTime(h, nullptr, nullptr, &time) ? 1 : 0;
    CloseHandle(h);
    return ok;
}

int JournalRenamePath(const char* from, const char* to) {
    std::wstring wideFrom, wideTo;
    if (!Wide(from, &wideFrom) || !Wide(to, &wideTo)) return 0;
    // No MOVEFILE_REPLACE_EXISTING: a name that is taken stays as it is. Checked on the disk: a
    // rename that changed only the letter case is taken back by one that does the same.
    return MoveCheckedOnDisk(from, to, MOVEFILE_WRITE_THROUGH);
}

int JournalMakeFolder(const char* path) {
    std::wstring wide;
    if (!Wide(path, &wide)) return 0;
    if (CreateDirectoryW(wide.c_str(), nullptr)) return 1;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return 0;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int JournalListFolder(const char* path, std::vector<std::string>* names) {
    names->clear();
    std::wstring wide;
    if (!Wide(path, &wide)) return 0;
    if (wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
    wide += L'*';
    WIN32_FIND_DATAW found;
    HANDLE h =
        FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 0;
    do {
        if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
            names->push_back(WideToUtf8(found.cFileName));
    } while (FindNextFileW(h, &found));
    int ok = GetLastError() == ERROR_NO_MORE_FILES ? 1 : 0;
    FindClose(h);
    return ok;
}

int JournalSameFile(const char* a, const char* b) {
    std::wstring wideA, wideB;
    if (!Wide(a, &wideA) || !Wide(b, &wideB)) return 0;
    HANDLE ha = OpenForAttributes(wideA, FILE_READ_ATTRIBUTES);
    if (ha == INVALID_HANDLE_VALUE) return 0;
    HANDLE hb = OpenForAttributes(wideB, FILE_READ_ATTRIBUTES);
    if (hb == INVALID_HANDLE_VALUE) {
        CloseHandle(ha);
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION ia, ib;
    int same = GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib) &&
               ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
               ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
    CloseHandle(ha);
    CloseHandle(hb);
    return same ? 1 : 0;
}

void* JournalLockFolder(const char* lockPath) {
    std::wstring wide;
    if (!Wide(lockPath, &wide)) return nullptr;
    // No sharing at all: a second holder's open fails with a sharing violation until this
    // handle is closed, which the system does when the process ends.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : (void*)h;
}

void JournalUnlockFolder(void* lock) {
    if (lock) CloseHandle((HANDLE)lock);
}
