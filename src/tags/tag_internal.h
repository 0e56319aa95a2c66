// Shared inside the tag engine only: heap helpers with a test hook, byte-order helpers and a
// positioned read. The ID3v2 layout is in id3v2_format.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include "tags/audio_file.h"

// Zero-filled heap memory for the engine (Overview: memory from the heap, zero-filled).
void* TagAlloc(size_t size);
// Grows or shrinks a block; the bytes added are zero. nullptr (block unchanged) on failure.
void* TagRealloc(void* block, size_t oldSize, size_t newSize);
void TagFree(void* block);

// Test hooks: the largest single block asked for since the last reset, and an allocation
// fault (the nth TagAlloc/TagRealloc from now fails; 0 disarms).
size_t TagLargestAllocation();
void TagResetAllocationStats();
void TagAllocFaultArm(int nth);

inline uint32_t Be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
inline uint32_t Be24(const uint8_t* p) { return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]; }
inline uint16_t Be16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
inline void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}
inline void PutBe16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}
// The tag size as the program has always read it: 21/14/7/0 shifts OR'ed, top bits not masked off.
inline uint32_t TagSizeField(const uint8_t* p) {
    return (uint32_t)p[0] << 21 | (uint32_t)p[1] << 14 | (uint32_t)p[2] << 7 | p[3];
}
// A proper syncsafe number (seven bits per byte), as ID3v2.4 stores frame sizes.
inline uint32_t Syncsafe32(const uint8_t* p) {
    return (uint32_t)(p[0] & 0x7F) << 21 | (uint32_t)(p[1] & 0x7F) << 14 |
           (uint32_t)(p[2] & 0x7F) << 7 | (p[3] & 0x7F);
}
inline void PutSyncsafe32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 21 & 0x7F);
    p[1] = (uint8_t)(v >> 14 & 0x7F);
    p[2] = (uint8_t)(v >> 7 & 0x7F);
    p[3] = (uint8_t)(v & 0x7F);
}

// Positions and reads; 1 when the calls succeeded (*got may still be short at the end).
int ReadAt(FileHandle file, uint32_t offset, void* buffer, uint32_t size, uint32_t* got);
void FreeFrames(AudioFile* audio);  // every frame body and the array
