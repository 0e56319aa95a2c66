// The file layer over Win32 (kernel32), for the program and the Windows test suite.
// Paths come as UTF-8 and go to the wide functions, so a name in any script opens whatever the
// system's ANSI code page. Files are opened with read and write sharing so other programs can
// keep the file open. Our handles carry no FILE_SHARE_DELETE, so the engine closes its handles
// before FileReplace and reopens after.
#include "tags/file_io_platform.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "tags/text_convert.h"

namespace {

HANDLE Win(FileHandle file) { return (HANDLE)file; }

FileHandle HandleOf(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : (FileHandle)h; }

// ReplaceFile cannot work here (FAT, some network shares, very old systems).
bool ReplaceUnsupported(DWORD error) {
    return error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_FUNCTION;
}

}  // namespace

FileHandle PlatformOpenExisting(const char* path, int writable) {
    if (!path || !*path) return nullptr;
    DWORD access = writable ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
    HANDLE h = CreateFileW(Utf8ToWide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    // Windows refuses write access to a read-only file by itself; Wine running as root does
    // not, so the attribute is checked here as well.
    // The basic information only: the full handle information also asks for the volume's
    // serial number, which makes every open of a folder scan several times slower.
    FILE_BASIC_INFO info;
    if (writable && GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof(info)) &&
        (info.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        CloseHandle(h);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return HandleOf(h);
}

FileHandle PlatformCreateNew(const char* path) {
    if (!path || !*path) return nullptr;
    HANDLE h = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return HandleOf(h);
}

int PlatformClose(FileHandle file) {
    if (!file) return 0;
    return CloseHandle(Win(file)) ? 1 : 0;
}

int PlatformRead(FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
    if (got) *got = 0;
    if (!file) return 0;
    DWORD done = 0;
    if (!ReadFile(Win(file), buffer, size, &done, nullptr)) {
        if (got) *got = done;
        return 0;
    }
    if (got) *got = done;
    return 1;
}

int PlatformReadAt(FileHandle file, uint32_t offset, void* buffer, uint32_t size, uint32_t* got) {
    if (got) *got = 0;
    if (!file) return 0;
    // A seek, then reads from there: an offset given with the read (an OVERLAPPED record) would
    // save the seek on Windows, but Wine then asks its server to finish every read, which makes
    // a folder scan's reads several times slower there.
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!SetFilePointerEx(Win(file), to, nullptr, FILE_BEGIN)) return 0;
    uint32_t total = 0;
    while (total < size) {
        DWORD done = 0;
        BOOL ok = ReadFile(Win(file), (char*)buffer + total, size - total, &done, nullptr);
        total += done;
        if (!ok) {
            if (got) *got = total;
            return 0;
        }
        if (done == 0) break;  // end of file
    }
    if (got) *got = total;
    return 1;
}

int PlatformWrite(FileHandle file, const void* buffer, uint32_t size) {
    if (!file) return 0;
    const char* p = (const char*)buffer;
    uint32_t left = size;
    while (left > 0) {
        DWORD done = 0;
        if (!WriteFile(Win(file), p, left, &done, nullptr) || done == 0) return 0;
        p += done;
        left -= done;
    }
    return 1;
}

int PlatformSeek(FileHandle file, uint32_t offset) {
    if (!file) return 0;
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(Win(file), to, nullptr, FILE_BEGIN) ? 1 : 0;
}

int PlatformGetSize(FileHandle file, uint32_t* size) {
    if (!file) return 0;
    LARGE_INTEGER s;
    if (!GetFileSizeEx(Win(file), &s) || s.QuadPart < 0 || s.QuadPart > 0xFFFFFFFFLL) return 0;
    *size = (uint32_t)s.QuadPart;
    return 1;
}

int PlatformTruncate(FileHandle file) {
    if (!file) return 0;
    return SetEndOfFile(Win(file)) ? 1 : 0;
}

int PlatformFlush(FileHandle file) {
    if (!file) return 0;
    return FlushFileBuffers(Win(file)) ? 1 : 0;
}

namespace {

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What ReplaceFile does when it fails half way, for the tests: the original goes to the
// backup name, the replacement stays, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2.
BOOL ImitateHalfWayReplace(const std::wstring& target, const std::wstring& backup) {
    if (MoveFileExW(target.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH))
        SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return FALSE;
}

}  // namespace

int PlatformReplace(const char* path, const char* replacement, const char* backupPath,
                    int imitateHalfWay) {
    if (!path || !replacement || !backupPath) return kPlatformReplaceFailed;
    const std::wstring target = Utf8ToWide(path), source = Utf8ToWide(replacement);
    // A backup name of our own, free before the swap: whatever is under it after a failure is
    // the original, which ReplaceFile moved there. A file already under it is never replaced (it
    // may be the only copy of a song); the caller clears the name when it is a spare copy.
    const std::wstring backup = Utf8ToWide(backupPath);
    if (Exists(backup)) return kPlatformReplaceFailed;
    BOOL replaced = imitateHalfWay ? ImitateHalfWayReplace(target, backup)
                                   : ReplaceFileW(target.c_str(), source.c_str(), backup.c_str(),
                                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    // The backup stays for the caller, which removes it once the new file is known in place.
    if (replaced) return kPlatformReplaced;
    const DWORD error = GetLastError();
    // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the original is under the backup name and the
    // replacement where it was. Judged by the backup being there, never by the target name
    // being free: in a folder that tells letter case apart, a sibling answers for that name.
    // ERROR_UNABLE_TO_MOVE_REPLACEMENT, ERROR_UNABLE_TO_REMOVE_REPLACED and the others leave both
    // under their own names, and then nothing is under the backup name.
    if (Exists(backup)) return kPlatformReplaceHalfWay;
    if (ReplaceUnsupported(error)) {
        // No attributes or identity carried over, but the swap is still one rename.
        return MoveFileExW(source.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? kPlatformReplaced
                   : kPlatformReplaceFailed;
    }
    return kPlatformReplaceFailed;
}

int PlatformDelete(const char* path) {
    if (!path) return 0;
    return DeleteFileW(Utf8ToWide(path).c_str()) ? 1 : 0;
}

int PlatformMove(const char* from, const char* to) {
    if (!from || !to) return 0;
    // Without MOVEFILE_REPLACE_EXISTING: a file that has the name already is never replaced.
    return MoveFileExW(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str(), MOVEFILE_WRITE_THROUGH)
               ? 1
               : 0;
}

int PlatformExists(const char* path) {
    DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int PlatformListFolder(const char* folder, const char* prefix, FolderNameRoutine routine,
                       void* context) {
    std::string query = folder;
    if (query.back() != '\\' && query.back() != '/') query += '\\';
    const size_t prefixLength = strlen(prefix);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(Utf8ToWide(query + prefix + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // The pattern may match a short 8.3 name too; only the name itself counts.
        const std::string name = WideToUtf8(found.cFileName);
        if (name.compare(0, prefixLength, prefix) == 0) routine(name.c_str(), context);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return 1;
}

void* PlatformLargeAlloc(size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void PlatformLargeFree(void* block, size_t) {
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}
