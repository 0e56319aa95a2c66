// The platform half of the file layer: one implementation per platform (file_io_win.cpp,
// file_io_posix.cpp). file_io.cpp puts the fault-injection counter in front of these; nothing
// else calls them. Contracts are those of the same-named functions in file_io.h.
#pragma once
#include "tags/file_io.h"

FileHandle PlatformOpenExisting(const char* path, int writable);
FileHandle PlatformCreateNew(const char* path);
int PlatformClose(FileHandle file);
int PlatformRead(FileHandle file, void* buffer, uint32_t size, uint32_t* got);
int PlatformReadAt(FileHandle file, uint32_t offset, void* buffer, uint32_t size, uint32_t* got);
int PlatformWrite(FileHandle file, const void* buffer, uint32_t size);
int PlatformSeek(FileHandle file, uint32_t offset);
int PlatformGetSize(FileHandle file, uint32_t* size);
int PlatformTruncate(FileHandle file);
int PlatformFlush(FileHandle file);
// What PlatformReplace did: kReplaced, or a failure with path unchanged, or one half way.
enum PlatformReplaceResult {
    kPlatformReplaceFailed = 0,
    kPlatformReplaced = 1,
    kPlatformReplaceHalfWay = 2,  // the original is at backup, the replacement where it was
};
// Swaps replacement in for path; the original goes to backup while the system swaps (a file
// already under backup makes it fail with nothing changed; a swap that worked may leave its
// backup, which the caller removes once it knows the new file in place).
// imitateHalfWay: a test asks for the half-way failure, which the platform then imitates.
int PlatformReplace(const char* path, const char* replacement, const char* backup,
                    int imitateHalfWay);
int PlatformDelete(const char* path);
int PlatformMove(const char* from, const char* to);
int PlatformExists(const char* path);
// A large block (a picture, a whole tag) straight from the system, zeroed; nullptr when none.
// Freeing it gives the memory back instead of leaving a hole in the heap that the small
// blocks a folder scan keeps would fill, so that the next large block must grow the heap.
void* PlatformLargeAlloc(size_t size);
// Gives back a block of size bytes from PlatformLargeAlloc.
void PlatformLargeFree(void* block, size_t size);
int PlatformListFolder(const char* folder, const char* prefix, FolderNameRoutine routine,
                       void* context);
