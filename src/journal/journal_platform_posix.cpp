// The journal's platform seam over POSIX, for the native build and its tests.
#include "journal/journal_platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char kJournalSeparator = '/';

namespace {

const uint64_t kNanosPerSecond = 1000000000ull;

// Flushes the folder that holds path, so that a name made or removed in it survives a crash
// (best effort: some file systems refuse to open a folder for it).
void FlushFolderOf(const char* path) {
    std::string folder(path);
    size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".")
                                        : (slash == 0 ? std::string("/") : folder.substr(0, slash));
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

}  // namespace

int JournalStatPath(const char* path, PathStat* out) {
    *out = PathStat{};
    if (!path || !*path) return 0;
    struct stat st;
    if (stat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 1 : 0;
    out->exists = 1;
    out->isFolder = S_ISDIR(st.st_mode) ? 1 : 0;
    out->size = st.st_size < 0 ? 0 : (uint64_t)st.st_size;
    out->writeTime = (uint64_t)st.st_mtim.tv_sec * kNanosPerSecond + (uint64_t)st.st_mtim.tv_nsec;
    out->hasTime = 1;
    out->identity = Identity((uint64_t)st.st_ino, (uint64_t)st.st_dev);
    return 1;
}

int JournalSetWriteTime(const char* path, uint64_t writeTime) {
    if (!path || !*path) return 0;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = (time_t)(writeTime / kNanosPerSecond);
    times[1].tv_nsec = (long)(writeTime % kNanosPerSecond);
    return utimensat(AT_FDCWD, path, times, 0) == 0 ? 1 : 0;
}

int JournalRenamePath(const char* from, const char* to) {
    if (!from || !to || !*from || !*to) return 0;
    int done = -1;
#ifdef RENAME_NOREPLACE
    done = renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    if (done != 0 && errno != EINVAL && errno != ENOSYS) return 0;
#endif
    if (done != 0) {
        // A file system without the no-replace flag: look first. Only this process writes
        // the names the journal renames back, so the gap between look and rename is harmless.
        struct stat st;
        if (lstat(to, &st) == 0 || errno != ENOENT) return 0;
        if (rename(from, to) != 0) return 0;
    }
    FlushFolderOf(to);
    FlushFolderOf(from);
    return 1;
}

int JournalMakeFolder(const char* path) {
    if (!path || !*path) return 0;
    if (mkdir(path, 0777) == 0) {
        FlushFolderOf(path);
        return 1;
    }
    struct stat st;
    return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int JournalListFolder(const char* path, std::vector<std::string>* names) {
    names->clear();
    if (!path || !*path) return 0;
    DIR* dir = opendir(path);
    if (!dir) return 0;
    errno = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names->push_back(entry->d_name);
        errno = 0;
    }
    int ok = errno == 0;
    closedir(dir);
    return ok ? 1 : 0;
}

int JournalSameFile(const char* a, const char* b) {
    struct stat sa, sb;
    if (!a || !b || stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 1 : 0;
}

void* JournalLockFolder(const char* lockPath) {
    if (!lockPath || !*lockPath) return nullptr;
    int fd = open(lockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    // flock belongs to this open of the file: a second open in the same process is refused
    // too, as a second instance of the program would be.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return nullptr;
    }
    return (void*)(intptr_t)(fd + 1);
}

void JournalUnlockFolder(void* lock) {
    if (!lock) return;
    close((int)((intptr_t)lock - 1));  // closing releases the lock
}
