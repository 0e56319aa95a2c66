// Real-world files from other tag libraries' test data (tests/fixtures/peers, read-only):
// every one is read without a crash or an oversized allocation, and a read followed by a
// write-back leaves the audio after the tag byte for byte as it was.
//
// The program calls the tag engine with no guard around it (a damaged file cannot be caught
// after the fact): its safety against what files hold rests on these files, the crafted inputs
// of the other tag tests and the fuzz target (tests/fuzz), which the native suite replays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "tags/audio_file.h"
#include "tags/tag_internal.h"
#include "test_support.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    std::error_code error;
    for (auto& entry : fs::directory_iterator(fs::path(TestDataDir()), error))
        if (entry.is_regular_file() && entry.path().filename().string() != "README.md")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Where the audio starts in the original bytes (0 without a tag); SIZE_MAX for a tag that
// is cut short or claims more than the file holds.
size_t AudioStart(const Bytes& b) {
    if (b.size() < 3 || memcmp(b.data(), "ID3", 3) != 0) return 0;
    if (b.size() < 10) return SIZE_MAX;
    size_t start = 10 + ((size_t)b[6] << 21 | (size_t)b[7] << 14 | (size_t)b[8] << 7 | b[9]);
    if (b[3] == 4 && (b[5] & 0x10)) start += 10;
    return start > b.size() ? SIZE_MAX : start;
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// The frames as the engine holds them (identifier, flags in their 2.3 places, body), each in
// the 2.3 layout: for a 2.3 tag the bytes a write stores, for any tag what a read of the written
// tag must hold again.
Bytes WrittenFrames(const AudioFile* a) {
    Bytes all;
    for (uint32_t i = 0; i < a->frameCount; ++i) {
        const Id3v2Frame& f = a->frames[i];
        if (f.identifier == 0 || f.size == 0) continue;
        Bytes one = Frame23(std::string((const char*)&f.identifier, 4).c_str(),
                            Bytes(f.data, f.data + f.size), f.flags);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

TEST(Corpus, FolderIsThere) { EXPECT_GE(CorpusFiles().size(), 40u) << TestDataDir(); }

class CorpusFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusFile, ReadsWithoutCrashOrOversizedAllocation) {
    TempDir dir;
    std::string path = dir.Path("copy.mp3");
    Bytes original = ReadBytes((fs::path(TestDataDir()) / GetParam()).string());
    WriteBytes(path, original);
    TagResetAllocationStats();
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 0));
    ReadId3v1(f.get());
    int hasTag = ReadId3v2(f.get());
    int found = ScanFrames(f.get(), 1, 10240);
    EXPECT_EQ(1, Close(f.get()));
    EXPECT_LE(TagLargestAllocation(), original.size() * 4 + 4096) << GetParam();
    char text[kPathSize];
    for (uint32_t i = 0; i < f->frameCount; ++i) FrameText(f.get(), (int)i, text, sizeof text);
    EXPECT_EQ(hasTag, original.size() >= 10 && memcmp(original.data(), "ID3", 3) == 0 ? 1 : 0);
    if (found) {
        EXPECT_NE(0u, f->mpeg.sampleRate);
    }
    printf("  %-38s %6zu bytes  v2.%d  %3u frames  first frame %s\n", GetParam().c_str(),
           original.size(), hasTag ? f->id3v2.version[0] : 0, f->frameCount,
           found ? "found" : "none");
    EXPECT_EQ(original, ReadBytes(path));
}

TEST_P(CorpusFile, WriteBackKeepsTheAudioAndEveryFrame) {
    TempDir dir;
    std::string path = dir.Path("copy.mp3");
    Bytes original = ReadBytes((fs::path(TestDataDir()) / GetParam()).string());
    WriteBytes(path, original);
    size_t start = AudioStart(original);
    Bytes frames;
    int result;
    {
        Audio f;
        ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
        ReadId3v2(f.get());
        frames = WrittenFrames(f.get());
        result = WriteId3v2(f.get());
    }
    Bytes now = ReadBytes(path);
    EXPECT_EQ(std::vector<std::string>{"copy.mp3"}, dir.Names());
    if (start == SIZE_MAX) {  // a truncated tag: a clear 0 and nothing written
        EXPECT_EQ(0, result) << GetParam();
        EXPECT_EQ(original, now) << GetParam();
        return;
    }
    ASSERT_EQ(1, result) << GetParam();
    // The tag keeps its version: 2.4 stays 2.4, the others are written as 2.3.
    const bool v24 = start > 0 && original[3] == 4;
    ASSERT_EQ(0, memcmp(now.data(), v24 ? "ID3\x04\x00\x00" : "ID3\x03\x00\x00", 6)) << GetParam();
    size_t newStart =
        10 + ((size_t)now[6] << 21 | (size_t)now[7] << 14 | (size_t)now[8] << 7 | now[9]);
    EXPECT_TRUE(Slice(now, newStart) == Slice(original, start)) << GetParam() << ": audio changed";
    if (v24) {
        Audio r;
        ASSERT_EQ(1, Open(r.get(), path.c_str(), 0));
        ReadId3v2(r.get());
        EXPECT_TRUE(WrittenFrames(r.get()) == frames) << GetParam() << ": frames not as read";
    } else {
        EXPECT_TRUE(Slice(now, 10, frames.size()) == frames) << GetParam() << ": frames not as read";
        EXPECT_TRUE(Slice(now, 10 + frames.size(), newStart - 10 - frames.size()) ==
                    Repeat(0, newStart - 10 - frames.size()))
            << GetParam() << ": padding";
    }
    // From a plain 2.3 tag every frame goes back byte for byte as it was in the file.
    if (start > 0 && original[3] == 3 && !(original[5] & 0x80)) {
        Audio r;
        ASSERT_EQ(1, Open(r.get(), path.c_str(), 0));
        ReadId3v2(r.get());
        for (uint32_t i = 0; i < r->frameCount; ++i) {
            const Id3v2Frame& fr = r->frames[i];
            Bytes raw = Frame23(std::string((const char*)&fr.identifier, 4).c_str(),
                                Bytes(fr.data, fr.data + fr.size), fr.flags);
            EXPECT_TRUE(Contains(Slice(original, 0, start), raw)) << GetParam() << " frame " << i;
        }
    }
    // A second write-back fits in place and changes nothing.
    {
        Audio f;
        ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
        ReadId3v2(f.get());
        ASSERT_EQ(1, WriteId3v2(f.get()));
    }
    EXPECT_TRUE(now == ReadBytes(path)) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Peers, CorpusFile, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

}  // namespace
