/*
 * Looks up and stores lengths by path; a hit needs both size and write time to match, and a full
 * map is emptied rather than grown.
 */
#include "playback/length_cache.h"

int FindCachedLength(const LengthCache& cache, const char* path, const FileStamp& stamp,
                     uint32_t* lengthMs) {
    auto found = cache.entries.find(path);
    if (found == cache.entries.end()) return 0;
    const FileStamp& kept = found->second.stamp;
    if (kept.size != stamp.size || kept.writeTime != stamp.writeTime) return 0;
    *lengthMs = found->second.lengthMs;
    return 1;
}

void StoreCachedLength(LengthCache* cache, const char* path, const FileStamp& stamp,
                       uint32_t lengthMs) {
    // A path already held is only replaced, so storing it never empties the map.
    if (cache->entries.size() >= kLengthCacheLimit && !cache->entries.count(path))
        cache->entries.clear();
    cache->entries[path] = LengthCache::Entry{stamp, lengthMs};
}
