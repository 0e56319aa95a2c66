// A file's audio decoded straight through one of the input library's two decoders, without
// the plug-in around them: the own Layer I and II decoder and the Audio Compression
// Manager's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/mpeg_stream.h"

namespace vp {

// The audio of a file: its stream and the bytes between the tags.
struct FileAudio {
    MpegStream stream;
    std::vector<uint8_t> bytes;
};

// Full path of a file of tests/fixtures/layer12.
std::string Layer12Fixture(const char* name);
// Reads the audio of path; false when it holds none.
bool ReadAudio(const std::string& path, FileAudio* audio);
// The interleaved PCM of the own decoder.
std::vector<int16_t> DecodeOwn(const FileAudio& audio);
// The interleaved PCM of the Audio Compression Manager's decoder; false when it has none for
// the stream or a run failed.
bool DecodeAcm(const FileAudio& audio, std::vector<int16_t>* pcm);

}  // namespace vp
