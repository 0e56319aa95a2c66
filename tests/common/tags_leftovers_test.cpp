// What a write leaves beside the music when it is killed or the system's swap fails half way,
// and the cleanup that the next scan of the folder runs: the temporary name tells which
// original each leftover belongs to, a leftover whose original is whole goes, and nothing that
// may be the only copy of a song is ever deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tags/audio_file.h"
#include "tags/file_io.h"
#include "tags/leftovers.h"
#include "test_support.h"

using namespace vt;

namespace {

const char kSong[] = "Song.mp3";
const char kTemp[] = "~velmora-Song.mp3.tmp";
const char kBackup[] = "~velmora-Song.mp3.tmp.old";

// ---- the tie between a temporary name and its original --------------------------------------

TEST(SwapTempPath, NamesTheOriginalBesideIt) {
    TempDir dir;
    EXPECT_EQ(dir.Path(kTemp), SwapTempPath(dir.Path(kSong).c_str()));
    std::string original;
    int backup = -1;
    const std::string name = SwapTempPath("x/Track 01.mp3").substr(2);
    ASSERT_EQ(1, LeftoverOriginal(name.c_str(), &original, &backup));
    EXPECT_EQ("Track 01.mp3", original);
    EXPECT_EQ(0, backup);
    ASSERT_EQ(1, LeftoverOriginal((name + kReplaceBackupSuffix).c_str(), &original, &backup));
    EXPECT_EQ("Track 01.mp3", original);
    EXPECT_EQ(1, backup);
}

// Where the tied name would pass the system's limits (a path of 259 UTF-16 units, a name of
// 255), or the original has no extension, the name is the untied form, which no cleanup reads
// as belonging to anything.
TEST(SwapTempPath, UntiedWhereATiedNameWouldNotFit) {
    struct Case {
        const char* what;
        std::string path;
        bool tied;
    };
    // 204 units of folder and 17 that the tie adds with its backup suffix: a name of 38.
    const std::string folder = "C:\\" + std::string(200, 'f') + "\\";
    const std::string cyrillic = "\xD0\x96";  // one UTF-16 unit in two bytes
    const Case cases[] = {
        {"a path that fits", folder + std::string(34, 'n') + ".mp3", true},
        {"one unit too long with its backup name", folder + std::string(35, 'n') + ".mp3", false},
        // 120 letters of two bytes each: 240 bytes, yet far below the limit in UTF-16 units.
        {"counted in UTF-16 units, not bytes", "C:\\m\\" + [&] {
             std::string s;
             for (int i = 0; i < 120; ++i) s += cyrillic;
             return s;
         }() + ".mp3", true},
        {"a name past 255 units", "/" + std::string(240, 'n') + ".mp3", false},
        {"no extension", "/music/track", false},
    };
    for (const Case& c : cases) {
        const std::string temp = SwapTempPath(c.path.c_str());
        const std::string name = temp.substr(temp.find_last_of("/\\") + 1);
        EXPECT_EQ(0u, name.find(kTempPrefix)) << c.what;
        std::string original;
        EXPECT_EQ(c.tied ? 1 : 0, LeftoverOriginal(name.c_str(), &original, nullptr)) << c.what;
        if (c.tied) {
            EXPECT_EQ(c.path.substr(c.path.find_last_of("/\\") + 1), original) << c.what;
        }
    }
}

TEST(LeftoverOriginal, ReadsOnlyTiedNames) {
    struct Case {
        const char* name;
        const char* original;  // nullptr: not a tied leftover
        int backup;
    };
    const Case cases[] = {
        {"~velmora-a.mp3.tmp", "a.mp3", 0},
        {"~velmora-a.mp3.tmp.old", "a.mp3", 1},
        {"~velmora-a.b.mp3.tmp.old", "a.b.mp3", 1},
        {"~velmora-2da24ef6.tmp", nullptr, 0},  // the untied form older versions left
        {"~velmora-2da24ef6.tmp.old", nullptr, 0},
        {"~velmora-undo-996198a5.tmp", nullptr, 0},
        {"~velmora-.tmp", nullptr, 0},
        {"~velmora-a.mp3.old", nullptr, 0},
        {"velmora-a.mp3.tmp", nullptr, 0},
        {"a.mp3", nullptr, 0},
    };
    for (const Case& c : cases) {
        std::string original;
        int backup = -1;
        EXPECT_EQ(c.original ? 1 : 0, LeftoverOriginal(c.name, &original, &backup)) << c.name;
        if (c.original) {
            EXPECT_EQ(c.original, original) << c.name;
            EXPECT_EQ(c.backup, backup) << c.name;
        }
    }
}

// ---- the cleanup ------------------------------------------------------------------------------

const Bytes kOld = Cat({Str("old song "), Noise(3000, 1)});
const Bytes kNew = Cat({Str("new song "), Noise(3100, 2)});

// Every state a kill or a failed swap can leave one song in, and what must be in the folder
// after the cleanup. A backup is always the state before (the original, moved aside); a
// temporary file the state after, or a part of it.
TEST(CleanLeftovers, EveryLeftoverState) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> before;
        std::vector<std::pair<std::string, Bytes>> after;
        LeftoverCleanup counts;
    };
    const Bytes part = Slice(kNew, 0, 1000);
    const Case cases[] = {
        {"unfinished new file, original whole",
         {{kSong, kOld}, {kTemp, part}},
         {{kSong, kOld}},
         {1, 0, 0}},
        {"backup of a swap that went through",
         {{kSong, kNew}, {kBackup, kOld}},
         {{kSong, kNew}},
         {1, 0, 0}},
        {"swap stopped half way: original only under the backup name",
         {{kBackup, kOld}},
         {{kSong, kOld}},
         {0, 1, 0}},
        {"swap stopped half way with the new file beside it",
         {{kBackup, kOld}, {kTemp, kNew}},
         {{kSong, kOld}},
         {1, 1, 0}},
        {"new file whose original is missing: perhaps all there is",
         {{kTemp, kNew}},
         {{kTemp, kNew}},
         {0, 0, 1}},
        {"untied leftovers of older versions are left alone",
         {{kSong, kOld}, {"~velmora-2da24ef6.tmp", part}, {"~velmora-996198a5.tmp.old", kOld}},
         {{kSong, kOld}, {"~velmora-2da24ef6.tmp", part}, {"~velmora-996198a5.tmp.old", kOld}},
         {0, 0, 0}},
        {"other files are not leftovers",
         {{kSong, kOld}, {"Song.mp3.tmp", part}, {"velmora-Song.mp3.tmp", part}},
         {{kSong, kOld}, {"Song.mp3.tmp", part}, {"velmora-Song.mp3.tmp", part}},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const auto& file : c.before) WriteBytes(dir.Path(file.first), file.second);
        LeftoverCleanup done = CleanLeftovers(dir.Dir().u8string().c_str());
        EXPECT_EQ(c.counts.removed, done.removed) << c.what;
        EXPECT_EQ(c.counts.restored, done.restored) << c.what;
        EXPECT_EQ(c.counts.kept, done.kept) << c.what;
        // Every leftover kept here lacks its original: the user is told where each is.
        EXPECT_EQ((size_t)c.counts.kept, done.alone.size()) << c.what;
        for (const std::string& path : done.alone) EXPECT_TRUE(PathExists(path)) << c.what;
        std::vector<std::string> names;
        for (const auto& file : c.after) {
            names.push_back(file.first);
            EXPECT_EQ(file.second, ReadBytes(dir.Path(file.first))) << c.what << ": " << file.first;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, dir.Names()) << c.what;
    }
}

// A backup is never put back over a file that has its name, nor taken for its original when
// that name is a folder's.
TEST(CleanLeftovers, NeverReplacesWhatHasTheName) {
    TempDir dir;
    std::filesystem::create_directory(dir.Dir() / kSong);
    WriteBytes(dir.Path(kBackup), kOld);
    LeftoverCleanup done = CleanLeftovers(dir.Dir().u8string().c_str());
    EXPECT_EQ(0, done.removed);
    EXPECT_EQ(0, done.restored);
    EXPECT_EQ(1, done.kept);
    EXPECT_EQ(std::vector<std::string>{dir.Path(kBackup)}, done.alone);
    EXPECT_EQ(kOld, ReadBytes(dir.Path(kBackup)));
}

// The file layer failing at any of its calls during the cleanup never costs a song: what is
// left is the song under its name or, where the cleanup did not get that far, under the
// backup name.
TEST(CleanLeftovers, AFaultAnywhereNeverDeletesTheOnlyCopy) {
    int calls = 0;
    for (int fault = 0; fault == 0 || fault <= calls; ++fault) {
        TempDir dir;
        WriteBytes(dir.Path(kBackup), kOld);
        WriteBytes(dir.Path(kTemp), kNew);
        FileFaultArm(fault);
        CleanLeftovers(dir.Dir().u8string().c_str());
        if (fault == 0) calls = FileFaultCalls();
        FileFaultArm(0);
        const bool restored = PathExists(dir.Path(kSong));
        EXPECT_EQ(kOld, ReadBytes(dir.Path(restored ? kSong : kBackup))) << "fault " << fault;
        if (!restored) EXPECT_TRUE(PathExists(dir.Path(kBackup))) << "fault " << fault;
    }
    EXPECT_GE(calls, 5);
}

// ---- a swap the system leaves half way ---------------------------------------------------------

struct MovingWrite {
    const char* name;
    Bytes original;
    std::function<void(AudioFile*)> prepare;
    std::function<int(AudioFile*)> run;
};

void SetTitle(AudioFile* a, const char* text) {
    SetTextFrame(a, FindFrame(a, kFrameTIT2, 1), kFrameTIT2, text);
}

std::vector<MovingWrite> MovingWrites() {
    const Bytes audio = Cat({MpegFrames(kMp3Header128, 40), Id3v1Block("v1")});
    const Bytes tagged = Cat({Tag(3, 0, Frame23("TIT2", TextBody("t")), 100), audio});
    return {
        {"first tag", audio, [](AudioFile* a) { SetTitle(a, "First"); }, WriteId3v2},
        {"rewrite", tagged, [](AudioFile* a) { SetTitle(a, "Again"); }, RewriteId3v2},
        {"removal", tagged, [](AudioFile*) {}, RemoveId3v2},
        {"make room", audio, [](AudioFile*) {}, [](AudioFile* a) { return MakeRoom(a, 100, 50); }},
    };
}

struct HalfWay {
    int result;
    bool handle;
    int problem;
    std::string movedAside;
    Bytes complete;  // the file a clean write makes
};

// Runs w on a fresh copy of its file in dir, the swap failing half way as armed.
HalfWay RunHalfWay(const MovingWrite& w, const TempDir& dir, int halfWay, int moveBackFails) {
    const std::string path = dir.Path(kSong);
    WriteBytes(path, w.original);
    Audio f;
    EXPECT_EQ(1, Open(f.get(), path.c_str(), 1));
    ReadId3v1(f.get());
    ReadId3v2(f.get());
    w.prepare(f.get());
    FileReplaceHalfWayArm(halfWay, moveBackFails);
    HalfWay out;
    out.result = w.run(f.get());
    FileReplaceHalfWayArm(0, 0);
    out.handle = f->handle != nullptr;
    out.problem = f->writeProblem;
    out.movedAside = f->movedAside ? f->movedAside : "";
    return out;
}

class HalfWaySwap : public ::testing::TestWithParam<MovingWrite> {};

// Put back: the original is where it was, whole, and nothing is left beside it.
TEST_P(HalfWaySwap, TheOriginalIsPutBack) {
    const MovingWrite& w = GetParam();
    TempDir dir;
    HalfWay o = RunHalfWay(w, dir, 1, 0);
    EXPECT_EQ(0, o.result);
    EXPECT_EQ(kWriteProblemNone, o.problem);
    EXPECT_TRUE(o.handle) << "the record holds the original again";
    EXPECT_EQ(w.original, ReadBytes(dir.Path(kSong)));
    EXPECT_EQ(std::vector<std::string>{kSong}, dir.Names());
}

// Not put back: both files stay, the write says where the original is, and the next scan's
// cleanup puts it back under its name.
TEST_P(HalfWaySwap, WhenTheOriginalCannotBePutBackBothStayAndTheCleanupRestoresIt) {
    const MovingWrite& w = GetParam();
    TempDir clean;
    ASSERT_EQ(1, RunHalfWay(w, clean, 0, 0).result);
    const Bytes complete = ReadBytes(clean.Path(kSong));

    TempDir dir;
    HalfWay o = RunHalfWay(w, dir, 1, 1);
    EXPECT_EQ(0, o.result);
    EXPECT_FALSE(o.handle);
    EXPECT_EQ(kWriteProblemOriginalAside, o.problem);
    EXPECT_EQ(dir.Path(kBackup), o.movedAside);
    EXPECT_EQ((std::vector<std::string>{kTemp, kBackup}), dir.Names());
    EXPECT_EQ(w.original, ReadBytes(dir.Path(kBackup)));
    EXPECT_EQ(complete, ReadBytes(dir.Path(kTemp)));

    LeftoverCleanup done = CleanLeftovers(dir.Dir().u8string().c_str());
    EXPECT_EQ(1, done.restored);
    EXPECT_EQ(1, done.removed);
    EXPECT_EQ(std::vector<std::string>{kSong}, dir.Names());
    EXPECT_EQ(w.original, ReadBytes(dir.Path(kSong)));
}

INSTANTIATE_TEST_SUITE_P(Writes, HalfWaySwap, ::testing::ValuesIn(MovingWrites()),
                         [](const ::testing::TestParamInfo<MovingWrite>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

// A temporary file an earlier, killed write of the same song left does not stop the next one.
TEST(SwapTempPath, ALeftoverOfTheSameNameDoesNotBlockTheNextWrite) {
    TempDir dir;
    const Bytes audio = MpegFrames(kMp3Header128, 10);
    WriteBytes(dir.Path(kSong), audio);
    WriteBytes(dir.Path(kTemp), Str("half a file"));
    WriteBytes(dir.Path(kBackup), Str("an older form"));
    Audio f;
    ASSERT_EQ(1, Open(f.get(), dir.Path(kSong).c_str(), 1));
    ReadId3v2(f.get());
    SetTitle(f.get(), "Fresh");
    ASSERT_EQ(1, WriteId3v2(f.get()));
    EXPECT_EQ(std::vector<std::string>{kSong}, dir.Names());
    EXPECT_EQ(audio, Slice(ReadBytes(dir.Path(kSong)), 10 + f->id3v2.tagSize));
}

}  // namespace
