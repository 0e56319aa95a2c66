// Files decoded straight through the two decoders.
#include "decode_files.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "plugins/acm_decoder.h"
#include "plugins/layer12_stream.h"

namespace vp {

std::string Layer12Fixture(const char* name) {
    return std::string(VELMORA_FIXTURES_DIR) + "\\layer12\\" + name;
}

bool ReadAudio(const std::string& path, FileAudio* audio) {
    if (!LocateStreamOf(path.c_str(), &audio->stream, 0)) return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (audio->stream.audioEnd > file.size()) return false;
    audio->bytes.assign(file.begin() + audio->stream.audioStart,
                        file.begin() + audio->stream.audioEnd);
    return true;
}

std::vector<int16_t> DecodeOwn(const FileAudio& audio) {
    std::unique_ptr<Layer12Stream> s(new Layer12Stream);
    std::vector<int16_t> pcm;
    if (!Layer12StreamOpen(s.get(), audio.stream.first)) return pcm;
    size_t at = 0;
    for (;;) {
        uint32_t take = Layer12StreamRoom(s.get());
        if (take > audio.bytes.size() - at) take = (uint32_t)(audio.bytes.size() - at);
        Layer12StreamFeed(s.get(), audio.bytes.data() + at, take);
        at += take;
        uint32_t bytes = 0;
        Layer12StreamRun(s.get(), at == audio.bytes.size(), &bytes);
        pcm.insert(pcm.end(), s->pcm, s->pcm + bytes / sizeof(int16_t));
        if (at == audio.bytes.size() && !s->pending) return pcm;
    }
}

bool DecodeAcm(const FileAudio& audio, std::vector<int16_t>* pcm) {
    pcm->clear();
    AcmDecoder d;
    if (!AcmDecoderOpen(&d, audio.stream.first)) return false;
    size_t at = 0;
    bool ok = true;
    for (;;) {
        uint32_t take = AcmDecoderRoom(&d);
        if (take > audio.bytes.size() - at) take = (uint32_t)(audio.bytes.size() - at);
        AcmDecoderFeed(&d, audio.bytes.data() + at, take);
        at += take;
        int last = at == audio.bytes.size();
        uint32_t bytes = 0;
        if (!AcmDecoderRun(&d, last, &bytes)) {
            ok = false;
            break;
        }
        const int16_t* samples = (const int16_t*)d.pcm;
        pcm->insert(pcm->end(), samples, samples + bytes / sizeof(int16_t));
        if (last && bytes == 0 && !d.pending) break;
        if (!last && bytes == 0 && !d.pending && AcmDecoderRoom(&d) == 0) {
            ok = false;  // a full buffer the codec takes nothing from
            break;
        }
    }
    AcmDecoderClose(&d);
    return ok;
}

}  // namespace vp
