// Build step: turns the two built plug-in libraries into the payloads the program carries in
// its resources (each byte XOR the program's key) and writes the CRC-32 of each stored payload
// into a header, with the very code the program checks them with.
//
// usage: embed_plugins INPUT.dll OUTPUT.dll OUTDIR
//   writes OUTDIR/in_velmora.payload, OUTDIR/out_velmora.payload and OUTDIR/plugin_payloads.h
#include <cstdio>
#include <string>
#include <vector>

#include "base/scramble.h"
#include "playback/plugin_payload.h"

namespace {

bool ReadAll(const char* path, std::vector<uint8_t>* data) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data->insert(data->end(), buffer, buffer + got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok && !data->empty();
}

bool WriteAll(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Scrambles the library at path into OUTDIR/name; its CRC-32 as stored.
bool Embed(const char* path, const std::string& outPath, uint32_t* crc) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(path, &bytes)) {
        std::fprintf(stderr, "embed_plugins: cannot read %s\n", path);
        return false;
    }
    for (uint8_t& b : bytes) b ^= kScrambleKey;
    *crc = PayloadCrc32(bytes.data(), bytes.size());
    if (!WriteAll(outPath, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "embed_plugins: cannot write %s\n", outPath.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: embed_plugins INPUT.dll OUTPUT.dll OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[3];
    uint32_t inputCrc = 0, outputCrc = 0;
    if (!Embed(argv[1], dir + "/in_velmora.payload", &inputCrc)) return 1;
    if (!Embed(argv[2], dir + "/out_velmora.payload", &outputCrc)) return 1;
    char header[512];
    int length = std::snprintf(header, sizeof header,
                               "// Made by tools/embed_plugins from the built plug-in libraries.\n"
                               "#pragma once\n"
                               "#include <cstdint>\n\n"
                               "// CRC-32 of the stored (scrambled) payloads, RCDATA 1 and 2.\n"
                               "const uint32_t kInputPayloadCrc = 0x%08Xu;\n"
                               "const uint32_t kOutputPayloadCrc = 0x%08Xu;\n",
                               (unsigned)inputCrc, (unsigned)outputCrc);
    if (!WriteAll(dir + "/plugin_payloads.h", header, (size_t)length)) {
        std::fprintf(stderr, "embed_plugins: cannot write the header\n");
        return 1;
    }
    return 0;
}
