#include "playback/plugin_payload.h"

#include "base/scramble.h"

namespace {

const uint32_t kCrcPolynomial = 0xEDB88320u;

struct CrcTable {
    uint32_t entries[256];
    CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kCrcPolynomial : c >> 1;
            entries[i] = c;
        }
    }
};

}  // namespace

uint32_t PayloadCrc32(const uint8_t* data, size_t size) {
    static const CrcTable table;
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ table.entries[(crc ^ data[i]) & 0xFF];
    return crc;
}

int UnscramblePayload(const uint8_t* stored, size_t size, uint32_t expectedCrc,
                      std::vector<uint8_t>* library) {
    library->clear();
    if (!stored || PayloadCrc32(stored, size) != expectedCrc) return 0;
    library->assign(stored, stored + size);
    UnscrambleBytes(library->data(), library->size());
    return 1;
}
