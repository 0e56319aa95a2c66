// The two plug-in libraries as the program carries them: each stored scrambled (every byte
// XOR the program's one-byte key, scramble.h) and checked against a CRC-32 of the stored bytes
// that the build computes when it embeds them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// CRC-32 of data as the payload check computes it: the reflected table of the polynomial
// 0xEDB88320, started at 0 and not inverted before or after.
uint32_t PayloadCrc32(const uint8_t* data, size_t size);
// The library held in a stored payload: 1 and its plain bytes in library when the stored bytes'
// CRC-32 equals expectedCrc; 0 and library emptied otherwise.
int UnscramblePayload(const uint8_t* stored, size_t size, uint32_t expectedCrc,
                      std::vector<uint8_t>* library);
