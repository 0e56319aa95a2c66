// The small file layer under the tag engine. One implementation talks to Win32
// (file_io_win.cpp), one to POSIX (file_io_posix.cpp); file_io.cpp wraps both with a
// fault-injection counter so tests can make any call fail.
#pragma once
#include <cstddef>
#include <cstdint>

// An open file; nullptr when closed.
typedef void* FileHandle;

// Opens an existing file for reading and writing (writable 1) or reading only (0),
// sharing read and write with other openers. nullptr on failure, also for a folder and, when
// writable, for a read-only file (POSIX: no write permission bit at all, even for root).
FileHandle FileOpenExisting(const char* path, int writable);
// Creates a new, empty file for reading and writing (fails when it exists). nullptr on failure.
FileHandle FileCreateNew(const char* path);
// Closes the file; 1 on success. The handle is released whatever the result.
int FileClose(FileHandle file);
// Reads up to size bytes at the current position; *got receives the count. 1 unless the call
// failed.
int FileRead(FileHandle file, void* buffer, uint32_t size, uint32_t* got);
// Reads up to size bytes at offset in one call to the system, whatever the current position,
// which it leaves unspecified (seek before a FileRead or FileWrite that follows); *got
// receives the count, short only at the end of the file. 1 unless the call failed.
int FileReadAt(FileHandle file, uint32_t offset, void* buffer, uint32_t size, uint32_t* got);
// Writes size bytes at the current position; 1 only when all of them were written.
int FileWrite(FileHandle file, const void* buffer, uint32_t size);
// Moves the position to offset from the start; 1 on success.
int FileSeek(FileHandle file, uint32_t offset);
// Current size; 0 when it cannot be read or is 4 GiB or more.
int FileGetSize(FileHandle file, uint32_t* size);
// Cuts the file at the current position; 1 on success.
int FileTruncate(FileHandle file);
// Flushes the file's buffers to disk; 1 on success.
int FileFlush(FileHandle file);
// What the original is called while FileReplace swaps a replacement in: the replacement's
// name followed by this.
const char kReplaceBackupSuffix[] = ".old";
// Puts the finished file at replacement in the place of the file at path, keeping the
// original's attributes where the platform can. 1 on success. On failure path is unchanged,
// except when the system's swap failed half way and the original could not be moved back
// either: then *originalAside (when given) becomes 1, and both files stay, the original under
// replacement + kReplaceBackupSuffix and the new file at replacement. A file already under
// that backup name is never replaced or deleted here (it may be the only copy of a song): the
// swap then fails with nothing changed (SwapIn in leftovers.h clears a spare copy and tries
// again). After a swap that worked, the original's backup goes only once the new file is
// known in place by its size and first bytes.
int FileReplace(const char* path, const char* replacement, int* originalAside = nullptr);
// Deletes a file; 1 on success.
int FileDelete(const char* path);
// Renames the file at from to to, in the same folder; fails (0) when to exists. 1 on success.
int FileMove(const char* from, const char* to);
// 1 when a file (not a folder) is at path.
int FileExists(const char* path);
// Called with each name (UTF-8) FileListFolder finds.
typedef void (*FolderNameRoutine)(const char* name, void* context);
// Calls routine for every file (not folder) of folder whose name starts with prefix; 0 when
// the folder cannot be searched.
int FileListFolder(const char* folder, const char* prefix, FolderNameRoutine routine,
                   void* context);

// Test hook: the nth file-layer call from now (1 = the next one) fails as the platform
// would; 0 disarms. Every function above counts as one call.
void FileFaultArm(int nth);
// Calls made since the last FileFaultArm (none are counted before the first); lets a test
// count the points it can fail.
int FileFaultCalls();
// Test hook: every open of an existing file waits this many milliseconds first, from any
// thread, as a slow disk or share would; 0 (the start value) waits none.
void FileOpenDelay(int milliseconds);
// Test hook: the next FileReplace fails half way, as the system's swap can (the original moved
// to its backup name, the replacement left where it was), and with moveBackFails the original
// cannot be moved back either. FileReplaceHalfWayArm(0, 0) disarms.
void FileReplaceHalfWayArm(int halfWay, int moveBackFails);

// An open file closed when the guard goes out of scope, on every way out of a function. Close
// closes it sooner (a swap needs every handle of ours on the file closed first) and tells the
// close's result; Release hands the handle over without closing it.
class OpenFile {
  public:
    explicit OpenFile(FileHandle file = nullptr) : file_(file) {}
    ~OpenFile() {
        if (file_) FileClose(file_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    FileHandle get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // Closes the file now; 1 on success, and 1 when none is open.
    int Close() {
        FileHandle file = file_;
        file_ = nullptr;
        return file ? FileClose(file) : 1;
    }
    FileHandle Release() {
        FileHandle file = file_;
        file_ = nullptr;
        return file;
    }

  private:
    FileHandle file_;
};
