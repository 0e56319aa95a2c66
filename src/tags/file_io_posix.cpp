// The file layer over POSIX calls, for the native build (tests, fuzzing, benchmarks).
// A handle is the descriptor plus one, so that descriptor 0 is not the null handle.
#include "tags/file_io_platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Fd(FileHandle file) { return (int)((intptr_t)file - 1); }
FileHandle HandleOf(int fd) { return (FileHandle)(intptr_t)(fd + 1); }

// The size the open's own check found, handed to the size query that follows an open so that
// a listing read makes one status call, not two. Taken once; a write, a truncation or a close
// of that descriptor drops it first.
struct OpenedSize {
    int fd = -1;
    uint32_t size = 0;
};
thread_local OpenedSize t_opened;

void ForgetOpenedSize(int fd) {
    if (t_opened.fd == fd) t_opened.fd = -1;
}

}  // namespace

FileHandle PlatformOpenExisting(const char* path, int writable) {
    if (!path || !*path) return nullptr;
    int fd;
    do {
        fd = open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat st;
    // Only regular files; and a file without any write bit is read-only as the Win32
    // attribute makes it, even for root (who could otherwise open it for writing).
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (writable && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
        close(fd);
        return nullptr;
    }
    t_opened.fd = -1;
    if (st.st_size >= 0 && (uint64_t)st.st_size <= 0xFFFFFFFFu) {
        t_opened.fd = fd;
        t_opened.size = (uint32_t)st.st_size;
    }
    return HandleOf(fd);
}

FileHandle PlatformCreateNew(const char* path) {
    if (!path || !*path) return nullptr;
    int fd;
    do {
        fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? nullptr : HandleOf(fd);
}

int PlatformClose(FileHandle file) {
    if (!file) return 0;
    ForgetOpenedSize(Fd(file));
    // Linux releases the descriptor even when close reports an error; never retry.
    return close(Fd(file)) == 0 ? 1 : 0;
}

namespace {

// Reads up to size bytes, from offset with pread or from the current position (offset < 0)
// with read, until the end of the file; a signal is retried.
int ReadWhole(FileHandle file, int64_t offset, void* buffer, uint32_t size, uint32_t* got) {
    if (got) *got = 0;
    if (!file) return 0;
    uint32_t done = 0;
    while (done < size) {
        char* into = (char*)buffer + done;
        ssize_t n = offset < 0 ? read(Fd(file), into, size - done)
                               : pread(Fd(file), into, size - done, (off_t)(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (got) *got = done;
            return 0;
        }
        if (n == 0) break;  // end of file
        done += (uint32_t)n;
    }
    if (got) *got = done;
    return 1;
}

}  // namespace

int PlatformRead(FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
    return ReadWhole(file, -1, buffer, size, got);
}

int PlatformReadAt(FileHandle file, uint32_t offset, void* buffer, uint32_t size, uint32_t* got) {
    return ReadWhole(file, offset, buffer, size, got);
}

int PlatformWrite(FileHandle file, const void* buffer, uint32_t size) {
    if (!file) return 0;
    ForgetOpenedSize(Fd(file));
    uint32_t done = 0;
    while (done < size) {
        ssize_t n = write(Fd(file), (const char*)buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (n == 0) return 0;
        done += (uint32_t)n;
    }
    return 1;
}

int PlatformSeek(FileHandle file, uint32_t offset) {
    if (!file) return 0;
    return lseek(Fd(file), (off_t)offset, SEEK_SET) == (off_t)offset ? 1 : 0;
}

int PlatformGetSize(FileHandle file, uint32_t* size) {
    if (!file) return 0;
    if (t_opened.fd == Fd(file)) {
        t_opened.fd = -1;
        *size = t_opened.size;
        return 1;
    }
    struct stat st;
    if (fstat(Fd(file), &st) != 0 || st.st_size < 0 || (uint64_t)st.st_size > 0xFFFFFFFFu) return 0;
    *size = (uint32_t)st.st_size;
    return 1;
}

int PlatformTruncate(FileHandle file) {
    if (!file) return 0;
    ForgetOpenedSize(Fd(file));
    off_t here = lseek(Fd(file), 0, SEEK_CUR);
    if (here < 0) return 0;
    return ftruncate(Fd(file), here) == 0 ? 1 : 0;
}

int PlatformFlush(FileHandle file) {
    if (!file) return 0;
    return fsync(Fd(file)) == 0 ? 1 : 0;
}

int PlatformReplace(const char* path, const char* replacement, const char* backup,
                    int imitateHalfWay) {
    if (!path || !replacement || !backup) return kPlatformReplaceFailed;
    // rename(2) swaps in one step and never fails half way; a test that asks for it gets
    // what the Win32 swap leaves then: the original under the backup name, the replacement
    // where it was.
    struct stat st;
    const int exists = stat(path, &st) == 0;
    // As on Win32: a file under the backup name is never replaced; the caller clears it.
    struct stat taken;
    if (lstat(backup, &taken) == 0) return kPlatformReplaceFailed;
    if (imitateHalfWay)
        return rename(path, backup) == 0 ? kPlatformReplaceHalfWay : kPlatformReplaceFailed;
    // Keep the original's permission bits (and owner, when allowed) as ReplaceFile keeps
    // the attributes; then rename, which swaps the name over in one step.
    if (exists) {
        if (chmod(replacement, st.st_mode & 07777) != 0) return kPlatformReplaceFailed;
        if (chown(replacement, st.st_uid, st.st_gid) != 0) {
            // Not permitted for ordinary users; the owner then becomes the writer.
        }
    }
    if (rename(replacement, path) != 0) return kPlatformReplaceFailed;
    // Make the new name durable: flush the folder that holds it (best effort).
    std::string folder(path);
    size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return kPlatformReplaced;
}

int PlatformDelete(const char* path) {
    if (!path) return 0;
    return unlink(path) == 0 ? 1 : 0;
}

int PlatformMove(const char* from, const char* to) {
    if (!from || !to) return 0;
    // A rename that never replaces: the new name as a second link, then the old one gone.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 1;
    if (errno != EINVAL && errno != ENOSYS) return 0;
    if (link(from, to) != 0) return 0;
    unlink(from);
    return 1;
}

int PlatformExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int PlatformListFolder(const char* folder, const char* prefix, FolderNameRoutine routine,
                       void* context) {
    DIR* dir = opendir(folder);
    if (!dir) return 0;
    const size_t prefixLength = strlen(prefix);
    std::string base(folder);
    if (base.back() != '/') base += '/';
    while (struct dirent* entry = readdir(dir)) {
        if (strncmp(entry->d_name, prefix, prefixLength) != 0) continue;
        if (PlatformExists((base + entry->d_name).c_str())) routine(entry->d_name, context);
    }
    closedir(dir);
    return 1;
}

// The C heap hands large blocks to the system by itself; the sanitizers keep watching them.
void* PlatformLargeAlloc(size_t size) { return calloc(1, size); }

void PlatformLargeFree(void* block, size_t) { free(block); }
