// libFuzzer target over the input plug-in's own Layer I and II decoder: any input is decoded
// as one frame, as it is and with its first word made a Layer I or II header, and fed as a
// stream in pieces whose sizes come from the input. Every output buffer is exactly as large as
// the contracts promise, on the heap, so the sanitizers catch a write past it; the input is
// libFuzzer's own exact buffer, so they catch a read past it. A broken check aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "plugins/layer12_stream.h"
#include "plugins/mpeg_layer12.h"
#include "tags/audio_file.h"

namespace {

const uint32_t kSyncBits = 0xFFE00000u;
const uint32_t kLayerShift = 17, kLayerMask = 3u << kLayerShift;
const uint32_t kLayerBitsOf[3] = {0, 3, 2};  // header codes of Layers I and II, by layer
// Runs of a stream per input at most: enough to drain any input, bounded so a stream that
// would never give up its bytes shows as a finding.
const int kMaxRuns = 1 << 16;

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "fuzz_layer12: %s\n", what);
    abort();
}

uint32_t Be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// One frame into an output of exactly the samples its header promises.
void DecodeOne(Layer12Decoder* decoder, const uint8_t* frame, size_t size, int channels) {
    MpegInfo info;
    memset(&info, 0, sizeof info);
    if (size >= 4) DecodeFrameHeader(Be32(frame), &info);
    size_t promised = (info.layer == 1 || info.layer == 2) ? SamplesPerFrame(info) : 0;
    std::unique_ptr<int16_t[]> pcm(new int16_t[promised * channels + 1]);
    uint32_t samples = 12345;
    int result = Layer12DecodeFrame(decoder, frame, (uint32_t)size, channels, pcm.get(), &samples);
    if (result == kLayer12NotDecodable) {
        if (samples != 0) Fail("nothing decodable, yet samples");
        return;
    }
    if (result != kLayer12Damaged && result != kLayer12Decoded) Fail("result out of range");
    if (samples != promised) Fail("samples other than the header's");
}

// The input as a stream of the frames like its first header, fed in pieces.
void Stream(const uint8_t* data, size_t size, const MpegInfo& first) {
    static Layer12Stream stream;
    if (!Layer12StreamOpen(&stream, first)) return;
    const uint32_t block = (uint32_t)stream.channels * sizeof(int16_t);
    size_t at = 0, piece = 0;
    for (int runs = 0; runs < kMaxRuns; ++runs) {
        uint32_t room = Layer12StreamRoom(&stream);
        if (room > kLayer12InputCapacity) Fail("room above the capacity");
        uint32_t want = 1 + (size ? data[piece++ % size] : 0) * 64u;
        if (want > room) want = room;
        if (want > size - at) want = (uint32_t)(size - at);
        Layer12StreamFeed(&stream, data + at, want);
        at += want;
        int last = at == size;
        uint32_t bytes = 0;
        Layer12StreamRun(&stream, last, &bytes);
        if (bytes > sizeof stream.pcm || bytes % block) Fail("PCM beyond the buffer or split");
        if (!last && want == 0 && bytes == 0 && !stream.pending)
            Fail("a stream that takes nothing");
        if (last && !stream.pending) {
            if (stream.inputHave != 0) Fail("bytes held after the end");
            return;
        }
    }
    Fail("a stream that never ends");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Layer12Decoder decoder;  // its history runs on from input to input, as between frames
    // Into two outputs as it is, into one under a forced header: both ways of mixing channels.
    DecodeOne(&decoder, data, size, 2);
    if (size < 4) return 0;
    // The same bytes under a Layer I or II header: the first word's sync bits set, its layer
    // from its lowest bit.
    std::vector<uint8_t> frame(data, data + size);
    uint32_t word = Be32(data) | kSyncBits;
    word = (word & ~kLayerMask) | kLayerBitsOf[1 + (data[3] & 1)] << kLayerShift;
    for (int i = 0; i < 4; ++i) frame[i] = (uint8_t)(word >> (24 - 8 * i));
    DecodeOne(&decoder, frame.data(), frame.size(), 1);
    MpegInfo first;
    if (DecodeFrameHeader(word, &first) > 0) Stream(frame.data(), frame.size(), first);
    return 0;
}
