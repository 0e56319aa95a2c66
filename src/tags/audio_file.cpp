// The AudioFile life cycle and the ID3v1 block; the engine's heap helpers.
#include "tags/audio_file.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "tags/code_page.h"
#include "tags/file_io_platform.h"
#include "tags/tag_internal.h"
#include "tags/text_convert.h"

// ---- heap -------------------------------------------------------------------------------

namespace {
// Atomic: the folder scan's readers allocate from several threads at once.
std::atomic<size_t> g_largestAllocation{0};
std::atomic<int> g_allocFaultAt{0};
std::atomic<int> g_allocCalls{0};
// Watched only once a test has armed or reset the hooks, as the file layer's calls.
std::atomic<bool> g_allocWatched{false};

int AllocFaulted(size_t size) {
    if (!g_allocWatched.load(std::memory_order_relaxed)) return 0;
    size_t largest = g_largestAllocation.load();
    while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {}
    int call = ++g_allocCalls;
    int at = g_allocFaultAt.load();
    return at != 0 && call == at && g_allocFaultAt.compare_exchange_strong(at, 0);
}

// Blocks of this size and more (a cover, a tag holding one) come from the system rather than
// the heap; the blocks given out so far, by address, with their sizes.
const size_t kLargeBlock = 64 * 1024;
std::mutex g_largeLock;
std::unordered_map<void*, size_t> g_largeBlocks;
std::atomic<int> g_largeCount{0};

void* LargeAlloc(size_t size) {
    void* block = PlatformLargeAlloc(size);
    if (!block) return nullptr;
    try {
        std::lock_guard<std::mutex> hold(g_largeLock);
        g_largeBlocks.emplace(block, size);
    } catch (...) {  // the table could not grow: the block is not given out
        PlatformLargeFree(block, size);
        return nullptr;
    }
    ++g_largeCount;
    return block;
}

// The size of a block LargeAlloc gave, 0 for a heap block.
size_t LargeSize(void* block) {
    if (!block || g_largeCount.load() == 0) return 0;
    std::lock_guard<std::mutex> hold(g_largeLock);
    auto found = g_largeBlocks.find(block);
    return found == g_largeBlocks.end() ? 0 : found->second;
}

void LargeFree(void* block, size_t size) {
    {
        std::lock_guard<std::mutex> hold(g_largeLock);
        g_largeBlocks.erase(block);
    }
    --g_largeCount;
    PlatformLargeFree(block, size);
}

void* AllocZeroed(size_t size) {
    if (size >= kLargeBlock) return LargeAlloc(size);
    return calloc(1, size ? size : 1);
}
}  // namespace

void* TagAlloc(size_t size) {
    if (AllocFaulted(size)) return nullptr;
    return AllocZeroed(size);
}

void* TagAllocCopy(const void* from, size_t size) {
    if (AllocFaulted(size)) return nullptr;
    void* block = size >= kLargeBlock ? LargeAlloc(size) : malloc(size ? size : 1);
    if (block && size) memcpy(block, from, size);
    return block;
}

void* TagRealloc(void* block, size_t oldSize, size_t newSize) {
    if (AllocFaulted(newSize)) return nullptr;
    const size_t large = LargeSize(block);
    if (!large && newSize < kLargeBlock) {
        void* grown = realloc(block, newSize ? newSize : 1);
        if (grown && newSize > oldSize) memset((char*)grown + oldSize, 0, newSize - oldSize);
        return grown;
    }
    // Into or out of the system's blocks: a fresh block (zeroed) with the bytes kept.
    void* moved = AllocZeroed(newSize);
    if (!moved) return nullptr;
    if (block) memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
    TagFree(block);
    return moved;
}

void TagFree(void* block) {
    if (const size_t large = LargeSize(block)) LargeFree(block, large);
    else free(block);
}

size_t TagLargestAllocation() { return g_largestAllocation; }
void TagResetAllocationStats() {
    g_largestAllocation = 0;
    g_allocWatched = true;
}
void TagAllocFaultArm(int nth) {
    g_allocFaultAt = nth > 0 ? nth : 0;
    g_allocCalls = 0;
    g_allocWatched = true;
}
int TagAllocCalls() { return g_allocCalls; }

// ---- shared file helpers ----------------------------------------------------------------

int ReadAt(FileHandle file, uint32_t offset, void* buffer, uint32_t size, uint32_t* got) {
    *got = 0;
    if (!file || !FileSeek(file, offset)) return 0;
    return FileRead(file, buffer, size, got);
}

// ---- life cycle -------------------------------------------------------------------------

namespace {

void FreshId3v1(AudioFile* audio) {
    memset(audio->id3v1, 0, kId3v1Size);
    memcpy(audio->id3v1, "TAG", 3);
    audio->id3v1[kV1Genre] = 255;
}

const int kFieldOffset[] = {kV1Title, kV1Artist, kV1Album, kV1Year, kV1Comment};
const int kFieldWidth[] = {30, 30, 30, 4, 28};

bool ValidField(Id3v1Field field) { return field >= kFieldTitle && field <= kFieldComment; }

}  // namespace

bool InTagBytes(const AudioFile* audio, const uint8_t* data, uint32_t size) {
    // Compared as addresses: data may belong to any block.
    const uintptr_t kept = (uintptr_t)audio->tagBytes, at = (uintptr_t)data;
    if (!kept || at < kept || at - kept >= audio->tagBytesSize) return false;
    return size <= audio->tagBytesSize - (at - kept);
}

void FreeFrameBody(AudioFile* audio, uint8_t* data) {
    if (!InTagBytes(audio, data, 0)) TagFree(data);
}

void FreeFrames(AudioFile* audio) {
    for (uint32_t i = 0; i < audio->frameCount; ++i) FreeFrameBody(audio, audio->frames[i].data);
    TagFree(audio->tagBytes);
    audio->tagBytes = nullptr;
    audio->tagBytesSize = 0;
    TagFree(audio->frames);
    audio->frames = nullptr;
    audio->frameCount = 0;
    audio->frameCapacity = 0;
}

int Reset(AudioFile* audio) {
    if (!audio) return 1;
    FileHandle keep = audio->handle;
    memset(audio, 0, sizeof *audio);
    audio->handle = keep;
    audio->id3v1[kV1Genre] = 255;
    return 1;
}

int OpenAs(AudioFile* audio, const char* path, OpenMode mode) {
    if (!audio) return 0;
    audio->fileSize = 0;
    audio->openFailed = 1;
    // Whatever the handle field holds is overwritten, not closed: Reset leaves it alone, so
    // on a fresh record that was only Reset it is garbage.
    audio->handle = nullptr;
    if (!path || !*path || strlen(path) >= (size_t)kPathSize) return 0;
    audio->readOnly = 0;
    FileHandle file = mode == kOpenReadOnly ? nullptr : FileOpenExisting(path, 1);
    if (!file) {
        if (mode == kOpenWritable) return 0;
        file = FileOpenExisting(path, 0);
        if (!file) return 0;
        audio->readOnly = 1;
    }
    uint32_t size = 0;
    if (!FileGetSize(file, &size)) {  // 4 GiB and more lie outside the data model
        FileClose(file);
        return 0;
    }
    audio->handle = file;
    audio->fileSize = size;
    audio->openFailed = 0;
    strcpy(audio->path, path);
    return 1;
}

int Open(AudioFile* audio, const char* path, int requireWrite) {
    return OpenAs(audio, path, requireWrite ? kOpenWritable : kOpenWritableIfAllowed);
}

int OpenForReading(AudioFile* audio, const char* path) {
    return OpenAs(audio, path, kOpenReadOnly);
}

int Close(AudioFile* audio) {
    if (!audio || !audio->handle) return 0;
    int ok = FileClose(audio->handle);
    audio->handle = nullptr;  // released even when closing reported an error
    return ok;
}

int TagRegions(FileHandle file, uint32_t size, uint32_t* headLength, uint32_t* tailLength) {
    *headLength = 0;
    *tailLength = 0;
    TagHead head;
    if (!LocateTag(file, size, &head)) return 0;
    uint32_t start = 0;
    if (head.cut) start = size;
    else if (head.present) start = head.audioStart > size ? size : (uint32_t)head.audioStart;
    if (size >= (uint32_t)kId3v1Size) {
        uint8_t marker[3];
        uint32_t got = 0;
        if (!FileSeek(file, size - kId3v1Size) || !FileRead(file, marker, 3, &got) || got != 3)
            return 0;
        if (memcmp(marker, "TAG", 3) == 0) {
            // The writers put an ID3v1 block wherever the last 128 bytes start with "TAG", even
            // inside the ID3v2 tag of a file that is little more than one: the head then takes
            // the whole file, so that no byte a write may change lies outside the regions.
            if (size - start >= (uint32_t)kId3v1Size) *tailLength = kId3v1Size;
            else start = size;
        }
    }
    *headLength = start;
    return 1;
}

int Release(AudioFile* audio) {
    if (!audio) return 1;
    FreeFrames(audio);
    TagFree(audio->movedAside);
    if (audio->handle) Close(audio);
    audio->handle = nullptr;
    return Reset(audio);
}

// ---- ID3v1 ------------------------------------------------------------------------------

int TakeId3v1(AudioFile* audio, const uint8_t* block, uint32_t got) {
    if (block && got == (uint32_t)kId3v1Size && memcmp(block, "TAG", 3) == 0) {
        memmove(audio->id3v1, block, kId3v1Size);
        return 1;
    }
    FreshId3v1(audio);
    return 0;
}

int ReadId3v1(AudioFile* audio) {
    if (!audio) return 0;
    memset(audio->id3v1, 0, kId3v1Size);
    uint32_t got = 0;
    // A file shorter than the block has none (so it gets one appended).
    if (audio->handle && audio->fileSize >= (uint32_t)kId3v1Size &&
        FileReadAt(audio->handle, audio->fileSize - kId3v1Size, audio->id3v1, kId3v1Size, &got))
        return TakeId3v1(audio, audio->id3v1, got);
    FreshId3v1(audio);
    return 0;
}

namespace {

// Where the block goes: over an existing block, else appended. 0 when the file cannot say.
int FindId3v1Place(FileHandle file, uint32_t* size, uint32_t* place, int* exists) {
    *exists = 0;
    if (!FileGetSize(file, size)) return 0;
    *place = *size;
    if (*size < (uint32_t)kId3v1Size) return 1;  // too short to hold one: append
    uint8_t marker[3];
    uint32_t got = 0;
    if (!ReadAt(file, *size - kId3v1Size, marker, 3, &got) || got != 3) return 0;
    if (memcmp(marker, "TAG", 3) == 0) {
        *exists = 1;
        *place = *size - kId3v1Size;
    }
    return 1;
}

}  // namespace

int WriteId3v1(AudioFile* audio) {
    if (!audio || audio->readOnly || !audio->handle) return 0;
    uint32_t size = 0, place = 0;
    int exists = 0;
    if (!FindId3v1Place(audio->handle, &size, &place, &exists)) return 0;
    if (!exists && size > 0xFFFFFFFFu - kId3v1Size) return 0;
    memcpy(audio->id3v1, "TAG", 3);
    if (FileSeek(audio->handle, place) && FileWrite(audio->handle, audio->id3v1, kId3v1Size) &&
        FileFlush(audio->handle)) {
        audio->fileSize = place + kId3v1Size;
        return 1;
    }
    // An append that failed is cut off again so the file keeps its old length. An overwrite
    // that failed has touched only the old block's bytes.
    if (!exists && FileSeek(audio->handle, size) && FileTruncate(audio->handle))
        FileFlush(audio->handle);
    return 0;
}

int RemoveId3v1(AudioFile* audio) {
    if (!audio || audio->readOnly || !audio->handle) return 0;
    uint32_t size = 0, place = 0;
    int exists = 0;
    if (!FindId3v1Place(audio->handle, &size, &place, &exists)) return 0;
    if (exists) {
        if (!FileSeek(audio->handle, place) || !FileTruncate(audio->handle) ||
            !FileFlush(audio->handle))
            return 0;
        size = place;
    }
    audio->fileSize = size;
    return 1;
}

int Id3v1FieldWidth(Id3v1Field field) { return ValidField(field) ? kFieldWidth[field] : 0; }

int Id3v1Text(const AudioFile* audio, Id3v1Field field, char* out, size_t cap) {
    if (!out || cap == 0) return 0;
    out[0] = 0;
    if (!audio || !ValidField(field)) return 0;
    const char* text = (const char*)audio->id3v1 + kFieldOffset[field];
    size_t n = 0, width = (size_t)kFieldWidth[field];
    while (n < width && text[n] != 0) ++n;
    std::string utf8 = AnsiToUtf8(TagCodePage(), text, n);
    return (int)CopyUtf8(out, cap, utf8.c_str());
}

void SetId3v1Text(AudioFile* audio, Id3v1Field field, const char* text) {
    if (!audio || !ValidField(field)) return;
    uint8_t* dest = audio->id3v1 + kFieldOffset[field];
    size_t width = (size_t)kFieldWidth[field];
    if (!text) text = "";
    std::string ansi = Utf8ToAnsi(TagCodePage(), text, strlen(text), nullptr);
    size_t n = AnsiFit(TagCodePage(), ansi.data(), ansi.size(), width);
    memset(dest, 0, width);
    if (n) memcpy(dest, ansi.data(), n);
}

int Id3v1Track(const AudioFile* audio) {
    if (!audio || audio->id3v1[kV1TrackMarker] != 0) return -1;
    return audio->id3v1[kV1Track];
}

void SetId3v1Track(AudioFile* audio, const char* text) {
    if (!audio) return;
    if (!text || !*text) {
        audio->id3v1[kV1TrackMarker] = ' ';
        audio->id3v1[kV1Track] = ' ';
        return;
    }
    // Leading white space, one sign, digits up to the first non-digit; the low eight bits.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    int negative = 0;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    unsigned value = 0;  // kept modulo 256, which is exact for the low byte
    while (*p >= '0' && *p <= '9') value = (value * 10 + (unsigned)(*p++ - '0')) & 0xFF;
    if (negative) value = (0x100 - value) & 0xFF;
    audio->id3v1[kV1TrackMarker] = 0;
    audio->id3v1[kV1Track] = (uint8_t)value;
}
