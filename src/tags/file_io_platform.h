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
int PlatformReplace(const char* path, const char* replacement);
int PlatformDelete(const char* path);
