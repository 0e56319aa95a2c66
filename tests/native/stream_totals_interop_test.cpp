// Playing time, frame count and average bit rate of files a real encoder made (Debian's lame)
// at constant and variable bit rate, with and without its information frame, MPEG-1 and
// MPEG-2, mono and stereo, next to what an independent reader (Debian's mutagen) reports.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tags/audio_file.h"
#include "test_support.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const int kToneSeconds = 3;

struct EncodeCase {
    const char* name;
    int rate;  // of the tone, hertz; lame keeps it
    int channels;
    const char* options;  // lame's
    int fromHeader;  // lame writes its information frame unless told not to (-t)
};

const EncodeCase kCases[] = {
    {"vbr-mpeg1-stereo", 44100, 2, "-V 4", 1},
    {"vbr-mpeg1-stereo-bare", 44100, 2, "-V 4 -t", 0},
    {"cbr-mpeg1-stereo", 44100, 2, "-b 128", 1},
    {"cbr-mpeg1-stereo-bare", 44100, 2, "-b 128 -t", 0},
    {"vbr-mpeg1-mono", 44100, 1, "-V 5", 1},
    {"vbr-mpeg2-stereo", 22050, 2, "-V 5", 1},
    {"vbr-mpeg2-mono", 22050, 1, "-V 6", 1},
    {"cbr-mpeg2-mono", 22050, 1, "-b 64", 1},
};

void Put16(Bytes* out, uint32_t v) {
    out->push_back((uint8_t)v);
    out->push_back((uint8_t)(v >> 8));
}
void Put32(Bytes* out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A 16-bit WAV file of a rising tone whose overtone comes and goes each half second, so that
// a variable bit rate encoder really varies its rate.
bool WriteTone(const std::string& path, int rate, int channels) {
    uint32_t samples = (uint32_t)(rate * kToneSeconds);
    uint32_t dataBytes = samples * channels * 2;
    Bytes out = {'R', 'I', 'F', 'F'};
    Put32(&out, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) out.push_back((uint8_t)c);
    Put32(&out, 16);
    Put16(&out, 1);  // PCM
    Put16(&out, (uint32_t)channels);
    Put32(&out, (uint32_t)rate);
    Put32(&out, (uint32_t)(rate * channels * 2));
    Put16(&out, (uint32_t)(channels * 2));
    Put16(&out, 16);
    for (char c : std::string("data")) out.push_back((uint8_t)c);
    Put32(&out, dataBytes);
    double phase = 0;
    for (uint32_t i = 0; i < samples; ++i) {
        phase += 2 * M_PI * (220.0 + 2000.0 * i / samples) / rate;
        double overtone = (i % (uint32_t)rate) < (uint32_t)rate / 2 ? 3000 * sin(3.3 * phase) : 0;
        int16_t value = (int16_t)(12000 * sin(phase) + overtone);
        for (int c = 0; c < channels; ++c) Put16(&out, (uint16_t)value);
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    return fclose(f) == 0 && ok;
}

uint32_t Be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Frames one after another from offset to the end of the file.
uint32_t CountFrames(const Bytes& file, uint32_t offset) {
    uint32_t count = 0;
    MpegInfo info;
    for (size_t at = offset; at + 4 <= file.size(); ++count) {
        int length = DecodeFrameHeader(Be32(&file[at]), &info);
        if (length <= 0) break;
        at += (size_t)length;
    }
    return count;
}

// Samples the encoder added before and after the sound (its delay and padding), as its
// extension of the information frame records them; mutagen leaves them out of the length.
uint32_t EncoderGapSamples(const Bytes& file, uint32_t offset) {
    static const char kLame[] = "LAME";
    const size_t kGapAt = 21;  // 12 bits of delay, 12 of padding
    size_t end = std::min(file.size(), (size_t)offset + 400);
    for (size_t at = offset; at + kGapAt + 3 <= end; ++at)
        if (memcmp(&file[at], kLame, 4) == 0) {
            const uint8_t* gap = &file[at + kGapAt];
            return ((uint32_t)gap[0] << 4 | gap[1] >> 4) +
                   ((uint32_t)(gap[1] & 0x0F) << 8 | gap[2]);
        }
    return 0;
}

const char kMutagenScript[] = R"PY(
import sys
from mutagen.mp3 import MP3
for path in sys.argv[1:]:
    info = MP3(path).info
    print("%s\t%d\t%d" % (path, round(info.length * 1000000), info.bitrate))
)PY";

std::string PythonWithMutagen() {
    static const char* const kPythons[] = {"/usr/bin/python3", "python3"};
    for (const char* python : kPythons) {
        std::string cmd = std::string(python) + " -c 'import mutagen' >/dev/null 2>&1";
        if (system(cmd.c_str()) == 0) return python;
    }
    return "";
}

struct Reported {
    int64_t microseconds;
    int64_t bitRate;
};

TEST(StreamTotalsInterop, EncodedFilesAgreeWithMutagen) {
    if (system("lame --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "lame is not installed";
    std::string python = PythonWithMutagen();
    if (python.empty()) GTEST_SKIP() << "no python3 with mutagen on this machine";
    vt::TempDir folder;
    std::string paths;
    for (const EncodeCase& c : kCases) {
        std::string wav = folder.Path(std::string(c.name) + ".wav");
        ASSERT_TRUE(WriteTone(wav, c.rate, c.channels)) << c.name;
        std::string cmd = std::string("lame --quiet ") + c.options + " '" + wav + "' '" +
                          folder.Path(std::string(c.name) + ".mp3") + "'";
        ASSERT_EQ(0, system(cmd.c_str())) << cmd;
        paths += " '" + folder.Path(std::string(c.name) + ".mp3") + "'";
    }
    std::string script = folder.Path("lengths.py");
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(kMutagenScript, f);
    fclose(f);
    std::map<std::string, Reported> mutagen;
    FILE* pipe = popen((python + " '" + script + "'" + paths).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[1024], path[512];
    long long microseconds = 0, bitRate = 0;
    while (fgets(line, sizeof line, pipe))
        if (sscanf(line, "%511[^\t]\t%lld\t%lld", path, &microseconds, &bitRate) == 3)
            mutagen[path] = {microseconds, bitRate};
    ASSERT_EQ(0, pclose(pipe));

    for (const EncodeCase& c : kCases) {
        std::string mp3 = folder.Path(std::string(c.name) + ".mp3");
        ASSERT_EQ(1u, mutagen.count(mp3)) << c.name;
        const Reported& theirs = mutagen[mp3];
        AudioFile audio;
        Reset(&audio);
        ASSERT_EQ(1, Open(&audio, mp3.c_str(), 0)) << c.name;
        ReadId3v1(&audio);
        ReadId3v2(&audio);
        ASSERT_EQ(1, ScanFrames(&audio, 1, 256)) << c.name;
        StreamTotals ours = StreamTotalsOf(&audio);
        int64_t frameMicroseconds = (int64_t)SamplesPerFrame(audio.mpeg) * 1000000 / c.rate;
        uint32_t start = audio.firstFrameOffset;
        Release(&audio);
        EXPECT_EQ(c.fromHeader, ours.fromHeader) << c.name;

        Bytes file = vt::ReadBytes(mp3);
        int64_t expected = theirs.microseconds;
        if (c.fromHeader) {
            // Every frame after the information frame counts, the encoder's gap included.
            EXPECT_EQ(CountFrames(file, start) - 1, ours.frames) << c.name;
            expected += (int64_t)EncoderGapSamples(file, start) * 1000000 / c.rate;
            EXPECT_NEAR(theirs.bitRate, ours.bitRate, 2) << c.name;
        } else {
            EXPECT_EQ(theirs.bitRate, ours.bitRate) << c.name;
        }
        EXPECT_NEAR(expected, (int64_t)ours.milliseconds * 1000, frameMicroseconds)
            << c.name << ": " << ours.milliseconds << " ms, mutagen " << theirs.microseconds
            << " us";
    }
}

}  // namespace
