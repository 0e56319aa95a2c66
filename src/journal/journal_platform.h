// The journal's own platform seam: what it needs from the disk beyond the tag engine's file
// layer (tags/file_io.h), which opens, reads, writes, cuts, flushes, swaps in, deletes and
// lists files (every entry file goes through it, so its fault injection reaches the journal)
// but cannot look at a folder or a file's time and identity, list folders, make a folder,
// rename a folder, or hold a lock. One implementation talks to Win32 (journal_platform_win.cpp, the W functions), one to
// POSIX (journal_platform_posix.cpp). Paths are UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The folder separator the system writes in paths ('\\' on Win32, '/' on POSIX); both are
// understood when a path is taken apart.
extern const char kJournalSeparator;

// What a path names now.
struct PathStat {
    int exists;  // 1 when something is there
    int isFolder;  // 1 for a folder
    uint64_t size;  // bytes (files)
    // Last write time in the platform's unit (POSIX: nanoseconds since 1970; Win32: FILETIME,
    // 100 ns since 1601); a journal is read back only on the platform that wrote it.
    uint64_t writeTime;
    int hasTime;  // 1 when writeTime could be read
    // What the system knows the file or folder by whatever its name (its file index on its
    // volume, or its inode on its device), mixed into one number; 0 when it could not be read.
    uint64_t identity;
};

// PathStat's identity of a file's number on its volume (device); never 0.
inline uint64_t Identity(uint64_t number, uint64_t volume) {
    uint64_t mixed = number ^ (volume * 0x9E3779B97F4A7C15ull);
    return mixed ? mixed : 1;
}

// Looks at path; 1 when the answer is known (out->exists may be 0), 0 when the system could
// not tell (the path may still be there). Reads the time through a handle on Win32, where
// the folder's copy of it can lag behind.
int JournalStatPath(const char* path, PathStat* out);
// Sets the last write time of the file or folder at path; 1 on success.
int JournalSetWriteTime(const char* path, uint64_t writeTime);
// Renames a file or folder from -> to, never replacing what is at to, and makes the new name
// durable before returning; 1 on success. A rename that changes only the case of letters
// works where the file system ignores case.
int JournalRenamePath(const char* from, const char* to);
// Creates the folder path (its parent must exist); 1 also when it is there already as a folder.
int JournalMakeFolder(const char* path);
// Names (not paths) of the entries in the folder, without "." and ".."; 1 on success.
int JournalListFolder(const char* path, std::vector<std::string>* names);
// 1 when both paths exist and are the same file or folder (two spellings of one name on a
// file system that ignores case), else 0.
int JournalSameFile(const char* a, const char* b);

// An exclusive hold on a journal folder for one process: a lock file inside it that the
// system releases when the process ends, however it ends. nullptr when another holder has it
// or it cannot be made.
void* JournalLockFolder(const char* lockPath);
void JournalUnlockFolder(void* lock);
