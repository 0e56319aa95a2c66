// Every frame of a tag against the independent readers: files tagged by mutagen with the frames
// users bring (album artist, disc number, lyrics with a language and a description, ReplayGain
// user fields, a rating, private data, several artists in 2.4) read right through the engine;
// after edits through the engine's rows, mutagen and TagLib read back exactly the intended
// frames, the tag keeps its version, and every frame not edited is byte for byte as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/messages.h"
#include "pages/frame_rows.h"
#include "tags/audio_file.h"
#include "tags/id3v2_frames.h"
#include "reader_output.h"
#include "test_support.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const int kAudioFrames = 24;

// Tags a file of plain audio with every kind of frame; argv: path, major version.
const char kMaker[] = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TPE2, TALB, TPOS, TRCK, TDRC, USLT, TXXX, POPM, PRIV
t = ID3()
t.add(TIT2(encoding=3, text=["Song"]))
t.add(TPE1(encoding=3, text=["Ann", "Bob"]))
t.add(TPE2(encoding=3, text=["Someone"]))
t.add(TALB(encoding=3, text=["Album"]))
t.add(TPOS(encoding=3, text=["2/3"]))
t.add(TRCK(encoding=3, text=["4/12"]))
t.add(TDRC(encoding=3, text=["2004-05-06"]))
t.add(USLT(encoding=1, lang="rus", desc="\u043a\u0443\u043f\u043b\u0435\u0442",
           text="\u0421\u0442\u0440\u043e\u043a\u0430 1\n\u0421\u0442\u0440\u043e\u043a\u0430 2"))
t.add(TXXX(encoding=3, desc="REPLAYGAIN_TRACK_GAIN", text=["-6.48 dB"]))
t.add(TXXX(encoding=3, desc="CATALOGNUMBER", text=["CAT-1"]))
t.add(POPM(email="a@b.example", rating=196, count=5))
t.add(PRIV(owner="WM/MediaClassPrimaryID", data=b"\x01\x02\xff\x00"))
t.save(sys.argv[1], v2_version=int(sys.argv[2]), v23_sep="; ")
)PY";

// Prints every frame as "key<TAB>hex of the UTF-8 value"; several values joined by "|".
const char kDumper[] = R"PY(
import sys
from mutagen.id3 import ID3
def put(k, v):
    print(k + "\t" + (v if isinstance(v, bytes) else str(v).encode("utf-8")).hex())
t = ID3(sys.argv[1], translate=False, load_v1=False)
put("version", "2.%d" % t.version[1])
for f in t.values():
    i = f.FrameID
    if i == "TXXX": put("TXXX:" + f.desc, "|".join(f.text))
    elif i in ("USLT", "COMM"): put(i + ":" + f.lang + ":" + f.desc, f.text if i == "USLT" else "|".join(f.text))
    elif i == "POPM": put("POPM:" + f.email, "%d|%d" % (f.rating, getattr(f, "count", 0)))
    elif i == "PRIV": put("PRIV:" + f.owner, f.data)
    elif i.startswith("T"): put(i, "|".join(str(x) for x in f.text))
    else: put(i, repr(f))
)PY";

std::string PythonWithMutagen() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        std::string cmd = std::string(python) + " -c 'import mutagen' >/dev/null 2>&1";
        if (system(cmd.c_str()) == 0) return python;
    }
    return "";
}

// The frames of the tag at the head of a file, each as its whole bytes (header included), by
// identifier and order; the tag's major version.
std::vector<std::pair<std::string, Bytes>> RawFrames(const Bytes& file, int* major) {
    std::vector<std::pair<std::string, Bytes>> out;
    *major = file.size() >= 10 ? file[3] : 0;
    if (file.size() < 10) return out;
    uint32_t end = 10 + ((uint32_t)file[6] << 21 | file[7] << 14 | file[8] << 7 | file[9]);
    for (uint32_t at = 10; at + 10 <= end && at + 10 <= file.size() && file[at] != 0;) {
        const uint8_t* p = &file[at + 4];
        uint32_t size = *major == 4 ? (uint32_t)p[0] << 21 | p[1] << 14 | p[2] << 7 | p[3]
                                    : (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
        if (at + 10 + size > file.size()) break;
        out.push_back({std::string(file.begin() + at, file.begin() + at + 4),
                       Bytes(file.begin() + at, file.begin() + at + 10 + size)});
        at += 10 + size;
    }
    return out;
}

class Tagged : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        python_ = PythonWithMutagen();
        if (python_.empty()) GTEST_SKIP() << "no python3 with mutagen on this machine";
        path_ = folder_.Path("song.mp3");
        vt::WriteBytes(path_, vt::MpegFrames(vt::kMp3Header128, kAudioFrames));
        std::string maker = folder_.Path("maker.py");
        vt::WriteBytes(maker, Bytes(kMaker, kMaker + strlen(kMaker)));
        std::string cmd =
            python_ + " '" + maker + "' '" + path_ + "' " + std::to_string(GetParam());
        ASSERT_EQ(0, system(cmd.c_str())) << cmd;
        SetLanguageIndex(kLanguageEnglish);
    }
    Fields Mutagen() {
        std::string dumper = folder_.Path("dump.py");
        vt::WriteBytes(dumper, Bytes(kDumper, kDumper + strlen(kDumper)));
        int status = 0;
        const std::string output =
            RunCommand(python_ + " '" + dumper + "' '" + path_ + "'", &status);
        EXPECT_EQ(0, status) << output;
        return ParseReaderLines(output);
    }
    vt::TempDir folder_;
    std::string python_, path_;
};

const FrameRow* Row(const std::vector<FrameRow>& rows, const char* id, const char* desc = "") {
    for (const FrameRow& row : rows)
        if (row.identifier == ParseFrameId(id) && row.description == desc) return &row;
    return nullptr;
}

// What the engine shows of every frame mutagen wrote, in the version it wrote.
TEST_P(Tagged, EngineReadsEveryKindOfFrame) {
    vt::Audio audio;
    ASSERT_EQ(1, Open(audio.get(), path_.c_str(), 0));
    ASSERT_EQ(1, ReadId3v2(audio.get()));
    EXPECT_EQ(GetParam(), TagMajorOf(audio.get()));
    const AudioFile* files[] = {audio.get()};
    std::vector<FrameRow> rows = MergeFrameRows(files, 1);
    const struct {
        const char* id;
        const char* description;
        const char* value;
    } expected[] = {
        {"TPE2", "", "Someone"},
        {"TPOS", "", "2/3"},
        {"TPE1", "", "Ann; Bob"},
        {"TXXX", "REPLAYGAIN_TRACK_GAIN", "-6.48 dB"},
        {"TXXX", "CATALOGNUMBER", "CAT-1"},
        {"USLT", "куплет", "Строка 1\nСтрока 2"},
        {"POPM", "a@b.example", "196"},
        {"PRIV", "WM/MediaClassPrimaryID", "WM/MediaClassPrimaryID, 27 bytes"},
    };
    for (const auto& e : expected) {
        const FrameRow* row = Row(rows, e.id, e.description);
        ASSERT_NE(nullptr, row) << e.id << " " << e.description;
        EXPECT_EQ(e.value, row->value) << e.id;
    }
    EXPECT_EQ("rus", Row(rows, "USLT", "куплет")->language);
    EXPECT_EQ("User field: REPLAYGAIN_TRACK_GAIN",
              Row(rows, "TXXX", "REPLAYGAIN_TRACK_GAIN")->name);
    EXPECT_EQ(0, Row(rows, "PRIV", "WM/MediaClassPrimaryID")->editable);
    char year[16];
    EXPECT_EQ(4, FindFrameText(audio.get(), kFrameTYER, year, sizeof year));
    EXPECT_STREQ("2004", year);
}

// Album artist, disc number and artists set, lyrics added, a user field deleted; the readers see
// exactly that, the version stays and the other frames keep their bytes.
TEST_P(Tagged, EditsReadBackExactlyAndTheRestIsUntouched) {
    const int major = GetParam();
    Fields before = Mutagen();
    int unused = 0;
    auto rawBefore = RawFrames(vt::ReadBytes(path_), &unused);
    {
        vt::Audio audio;
        ASSERT_EQ(1, Open(audio.get(), path_.c_str(), 1));
        ASSERT_EQ(1, ReadId3v2(audio.get()));
        const AudioFile* files[] = {audio.get()};
        std::vector<FrameRow> rows = MergeFrameRows(files, 1);
        ASSERT_EQ(1, ApplyFrameRow(audio.get(), *Row(rows, "TPE2"), "Various Artists"));
        ASSERT_EQ(1, ApplyFrameRow(audio.get(), *Row(rows, "TPOS"), "1/2"));
        ASSERT_EQ(1, ApplyFrameRow(audio.get(), *Row(rows, "TPE1"), "Ann; Cat"));
        ASSERT_EQ(1, ApplyFrameRow(audio.get(), NewFrameRow(FrameId("USLT"), "", "eng"),
                                   "Первая строка\nSecond line"));
        ASSERT_EQ(1, DeleteFrameRow(audio.get(), *Row(rows, "TXXX", "REPLAYGAIN_TRACK_GAIN")));
        ASSERT_EQ(1, WriteId3v2(audio.get()));
    }
    Fields after = Mutagen();
    EXPECT_EQ(major == 4 ? "2.4" : "2.3", after["version"]);
    EXPECT_EQ("Various Artists", after["TPE2"]);
    EXPECT_EQ("1/2", after["TPOS"]);
    EXPECT_EQ(major == 4 ? "Ann|Cat" : "Ann; Cat", after["TPE1"]);
    EXPECT_EQ("Первая строка\nSecond line", after["USLT:eng:"]);
    EXPECT_EQ(0u, after.count("TXXX:REPLAYGAIN_TRACK_GAIN"));
    // Everything else mutagen reads is as it was.
    for (const auto& field : before) {
        if (field.first == "TPE2" || field.first == "TPOS" || field.first == "TPE1" ||
            field.first == "TXXX:REPLAYGAIN_TRACK_GAIN")
            continue;
        EXPECT_EQ(field.second, after[field.first]) << field.first;
    }
    EXPECT_EQ(before.size(), after.size());  // one lyric added, one user field gone

    // Untouched frames byte for byte, header and flags included.
    int now = 0;
    auto rawAfter = RawFrames(vt::ReadBytes(path_), &now);
    EXPECT_EQ(major, now);
    for (const auto& was : rawBefore) {
        if (was.first == "TPE2" || was.first == "TPOS" || was.first == "TPE1" ||
            was.first == "TXXX")
            continue;
        bool same = false;
        for (const auto& is : rawAfter)
            same = same || (is.first == was.first && is.second == was.second);
        EXPECT_TRUE(same) << was.first << " changed";
    }

    const char* taglib = TaglibReader();
    if (!taglib) GTEST_SKIP() << "the TagLib reader was not built (no libtag1-dev)";
    int status = 0;
    const std::string output =
        RunCommand(std::string("'") + taglib + "' '" + path_ + "' --frames", &status);
    ASSERT_EQ(0, status) << output;
    Fields t = ParseReaderLines(output);
    EXPECT_EQ(major == 4 ? "2.4" : "2.3", t["version"]);
    EXPECT_EQ("Various Artists", t["frame.TPE2"]);
    EXPECT_EQ("1/2", t["frame.TPOS"]);
    EXPECT_EQ(major == 4 ? "Ann|Cat" : "Ann; Cat", t["frame.TPE1"]);
    EXPECT_EQ("CATALOGNUMBER|CAT-1", t["frame.TXXX"]);
    EXPECT_EQ("rus|куплет|Строка 1\nСтрока 2\neng||Первая строка\nSecond line", t["frame.USLT"]);
    EXPECT_EQ("a@b.example|196|5", t["frame.POPM"]);
}

INSTANTIATE_TEST_SUITE_P(Versions, Tagged, ::testing::Values(3, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "v2" + std::to_string(info.param);
                         });

}  // namespace
