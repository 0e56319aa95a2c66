// The file layer over POSIX calls, for the native build (tests, fuzzing, benchmarks).
// A handle is the descriptor plus one, so that descriptor 0 is not the null handle.
#include "tags/file_io_platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Fd(FileHandle file) { return (int)((intptr_t)file - 1); }
FileHandle HandleOf(int fd) { return (FileHandle)(intptr_t)(fd + 1); }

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
    // Linux releases the descriptor even when close reports an error; never retry.
    return close(Fd(file)) == 0 ? 1 : 0;
}

int PlatformRead(FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
    if (got) *got = 0;
    if (!file) return 0;
    uint32_t done = 0;
    while (done < size) {
        ssize_t n = read(Fd(file), (char*)buffer + done, size - done);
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

int PlatformReadAt(FileHandle file, uint32_t offset, void* buffer, uint32_t size, uint32_t* got) {
    if (got) *got = 0;
    if (!file) return 0;
    uint32_t done = 0;
    while (done < size) {
        ssize_t n = pread(Fd(file), (char*)buffer + done, size - done, (off_t)offset + done);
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

int PlatformWrite(FileHandle file, const void* buffer, uint32_t size) {
    if (!file) return 0;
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
    struct stat st;
    if (fstat(Fd(file), &st) != 0 || st.st_size < 0 || (uint64_t)st.st_size > 0xFFFFFFFFu) return 0;
    *size = (uint32_t)st.st_size;
    return 1;
}

int PlatformTruncate(FileHandle file) {
    if (!file) return 0;
    off_t here = lseek(Fd(file), 0, SEEK_CUR);
    if (here < 0) return 0;
    return ftruncate(Fd(file), here) == 0 ? 1 : 0;
}

int PlatformFlush(FileHandle file) {
    if (!file) return 0;
    return fsync(Fd(file)) == 0 ? 1 : 0;
}

int PlatformReplace(const char* path, const char* replacement) {
    if (!path || !replacement) return 0;
    // Keep the original's permission bits (and owner, when allowed) as ReplaceFile keeps
    // the attributes; then rename, which swaps the name over in one step.
    struct stat st;
    if (stat(path, &st) == 0) {
        if (chmod(replacement, st.st_mode & 07777) != 0) return 0;
        if (chown(replacement, st.st_uid, st.st_gid) != 0) {
            // Not permitted for ordinary users; the owner then becomes the writer.
        }
    }
    if (rename(replacement, path) != 0) return 0;
    // Make the new name durable: flush the folder that holds it (best effort).
    std::string folder(path);
    size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 1;
}

int PlatformDelete(const char* path) {
    if (!path) return 0;
    return unlink(path) == 0 ? 1 : 0;
}
