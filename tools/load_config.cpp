// Enters the program's load configuration in its image's data directory, after the link.
//   load_config PROGRAM.exe
// The program defines the record as _load_config_used (src/shell/entry_win.cpp); the linkers of
// mingw-w64 up to binutils 2.40 fill in the thread-local storage entry from its symbol but not
// this one, so the record would lie in the image unseen by the loader. This tool finds the
// symbol in the image's symbol table (the link leaves it there; the release strips it later),
// and writes the record's address and its size (the record's first field) into the directory.
// It fails, and so does the build, when the symbol or the directory is missing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const uint16_t kPe32 = 0x10B;
const uint16_t kPe32Plus = 0x20B;
const size_t kFileHeaderBytes = 20;
const size_t kSectionBytes = 40;
const size_t kSymbolBytes = 18;
const uint32_t kLoadConfigEntry = 10;
// Where the directory and its entry count lie in the optional header of each kind.
const size_t kDirectoryAt32 = 96, kDirectoryAt64 = 112;
const size_t kEntryCountAt32 = 92, kEntryCountAt64 = 108;
// The name a 64-bit image gives the record, and the one with the 32-bit leading underscore.
const char kRecordName[] = "_load_config_used";
const char kRecordName32[] = "__load_config_used";

uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    if (at + 4 <= bytes.size()) memcpy(&value, &bytes[at], 4);
    return value;
}

uint16_t Read16(const std::vector<uint8_t>& bytes, size_t at) {
    uint16_t value = 0;
    if (at + 2 <= bytes.size()) memcpy(&value, &bytes[at], 2);
    return value;
}

void Write32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    memcpy(&bytes[at], &value, 4);
}

int Fail(const char* path, const char* why) {
    fprintf(stderr, "load_config: %s: %s\n", path, why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: load_config PROGRAM.exe\n");
        return 2;
    }
    const char* path = argv[1];
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return Fail(path, "cannot be read");
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t pe = Read32(bytes, 0x3C);
    if (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'Z' || Read32(bytes, pe) != 0x4550)
        return Fail(path, "not a PE image");
    const size_t fileHeader = pe + 4;
    const uint16_t sections = Read16(bytes, fileHeader + 2);
    const uint32_t symbolTable = Read32(bytes, fileHeader + 8);
    const uint32_t symbols = Read32(bytes, fileHeader + 12);
    const uint16_t optionalBytes = Read16(bytes, fileHeader + 16);
    const size_t optional = fileHeader + kFileHeaderBytes;
    const uint16_t magic = Read16(bytes, optional);
    if (magic != kPe32 && magic != kPe32Plus) return Fail(path, "unknown optional header");
    const bool wide = magic == kPe32Plus;
    if (Read32(bytes, optional + (wide ? kEntryCountAt64 : kEntryCountAt32)) <= kLoadConfigEntry)
        return Fail(path, "no load configuration entry in the data directory");
    const size_t entry = optional + (wide ? kDirectoryAt64 : kDirectoryAt32) + kLoadConfigEntry * 8;
    const size_t sectionTable = optional + optionalBytes;
    const size_t strings = (size_t)symbolTable + (size_t)symbols * kSymbolBytes;
    if (!symbolTable || strings + 4 > bytes.size()) return Fail(path, "no symbol table");

    for (uint32_t i = 0; i < symbols; i++) {
        const size_t symbol = symbolTable + (size_t)i * kSymbolBytes;
        std::string name;
        if (Read32(bytes, symbol) == 0) {
            const size_t at = strings + Read32(bytes, symbol + 4);
            if (at >= bytes.size()) continue;
            name = std::string((const char*)&bytes[at], strnlen((const char*)&bytes[at],
                                                                  bytes.size() - at));
        } else {
            name = std::string((const char*)&bytes[symbol], strnlen((const char*)&bytes[symbol], 8));
        }
        const int16_t section = (int16_t)Read16(bytes, symbol + 12);
        i += bytes[symbol + 17];  // its auxiliary records
        if (name != (wide ? kRecordName : kRecordName32) || section < 1 || section > sections)
            continue;
        const size_t header = sectionTable + (size_t)(section - 1) * kSectionBytes;
        const uint32_t value = Read32(bytes, symbol + 8);
        const uint32_t address = Read32(bytes, header + 12) + value;
        const size_t at = (size_t)Read32(bytes, header + 20) + value;
        const uint32_t size = Read32(bytes, at);
        if (value + 4 > Read32(bytes, header + 16) || size < 4)
            return Fail(path, "the load configuration record lies outside its section");
        Write32(bytes, entry, address);
        Write32(bytes, entry + 4, size);
        std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp((std::streamoff)entry);
        out.write((const char*)&bytes[entry], 8);
        if (!out) return Fail(path, "cannot be written");
        return 0;
    }
    return Fail(path, "no _load_config_used symbol");
}
