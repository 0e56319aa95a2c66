// The lengths the input library found for files, kept for the playback panel: a file of variable
// bit rate without an encoder's information frame is timed by walking all its frames, which
// takes long on a big file or a slow share, and is done once per version of the file. A file is
// known by its path and its size and time of last change, so a file changed since is timed
// again.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

// What tells one version of a file from another.
struct FileStamp {
    uint64_t size;
    uint64_t writeTime;  // the system's time of last change, in its own units
};

// Entries kept at most; a full cache starts again empty (a session rarely times that many files,
// and each timing is found again on demand).
const size_t kLengthCacheLimit = 8192;

struct LengthCache {
    struct Entry {
        FileStamp stamp;
        uint32_t lengthMs;
    };
    std::unordered_map<std::string, Entry> entries;  // by path
};

// 1 and the length in *lengthMs when path was timed in the version stamp tells; else 0.
int FindCachedLength(const LengthCache& cache, const char* path, const FileStamp& stamp,
                     uint32_t* lengthMs);
// Keeps the length of path's version stamp, in place of what the cache held for path.
void StoreCachedLength(LengthCache* cache, const char* path, const FileStamp& stamp,
                       uint32_t lengthMs);
