// What a write leaves beside the music when it is killed or the system's swap fails half way,
// and the cleanup that the next scan of the folder runs: the temporary name tells which
// original each leftover belongs to, a leftover whose original is whole goes, and nothing that
// may be the only copy of a song is ever deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tags/audio_file.h"
#include "tags/file_io.h"
#include "tags/leftovers.h"
#include "tags/text_convert.h"
#include "test_support.h"

using namespace vt;

namespace {

const char kSong[] = "Song.mp3";
const char kTemp[] = "~velmora-Song.mp3.tmp";
const char kBackup[] = "~velmora-Song.mp3.tmp.old";

// ---- the tie between a temporary name and its original --------------------------------------

// The short form's name (without folder) of a new file or a backup of the file called original.
std::string ShortForm(const std::string& start, const std::string& original, bool backup) {
    char hash[9];
    snprintf(hash, sizeof hash, "%08x", (unsigned)TieHash(original.c_str()));
    return std::string(kTempPrefix) + start + "~" + hash + kTempSuffix +
           (backup ? kReplaceBackupSuffix : "");
}

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

TEST(SwapTempPath, NamesTheOriginalBesideIt) {
    TempDir dir;
    EXPECT_EQ(dir.Path(kTemp), SwapTempPath(dir.Path(kSong).c_str()));
    const std::string name = NameOf(SwapTempPath("x/Track 01.mp3"));
    for (int backup : {0, 1}) {
        LeftoverTie tie;
        ASSERT_EQ(1, ReadLeftoverName((name + (backup ? kReplaceBackupSuffix : "")).c_str(), &tie));
        EXPECT_EQ("Track 01.mp3", tie.original);
        EXPECT_EQ(backup, tie.backup);
        EXPECT_TRUE(TiedTo(tie, "Track 01.mp3"));
        EXPECT_FALSE(TiedTo(tie, "track 01.mp3"));
    }
}

// Where the whole name would pass the system's limits (a path of 259 UTF-16 units, a name of
// 255) with the backup suffix, or the original has no extension, the name is the short form:
// the name's first characters and a hash of all of it, still tied to exactly that original.
TEST(SwapTempPath, TiedEvenWhereTheWholeNameWouldNotFit) {
    struct Case {
        const char* what;
        std::string path;
        bool whole;  // the whole-name form
    };
    // 204 units of folder and 17 that the tie adds with its backup suffix: a name of 38.
    const std::string folder = "C:\\" + std::string(200, 'f') + "\\";
    const std::string cyrillic = "\xD0\x96";  // one UTF-16 unit in two bytes
    std::string russian;
    for (int i = 0; i < 120; ++i) russian += cyrillic;
    const Case cases[] = {
        {"a path that fits", folder + std::string(34, 'n') + ".mp3", true},
        {"one unit too long with its backup name", folder + std::string(35, 'n') + ".mp3", false},
        {"a path of 259 units", folder + std::string(51, 'n') + ".mp3", false},
        // 120 letters of two bytes each: 240 bytes, yet far below the limit in UTF-16 units.
        {"counted in UTF-16 units, not bytes", "C:\\m\\" + russian + ".mp3", true},
        {"cut between whole characters", "C:\\" + std::string(180, 'f') + "\\" + russian + ".mp3",
         false},
        {"a name past 255 units", "/" + std::string(240, 'n') + ".mp3", false},
        {"no extension", "/music/track", false},
    };
    for (const Case& c : cases) {
        const std::string temp = SwapTempPath(c.path.c_str());
        const std::string name = NameOf(temp), original = NameOf(c.path);
        EXPECT_EQ(0u, name.find(kTempPrefix)) << c.what;
        EXPECT_LE(Utf16Length((temp + kReplaceBackupSuffix).c_str()), 259u) << c.what;
        EXPECT_TRUE(Utf8Valid(temp.c_str(), temp.size())) << c.what;
        LeftoverTie tie;
        ASSERT_EQ(1, ReadLeftoverName((name + kReplaceBackupSuffix).c_str(), &tie)) << c.what;
        EXPECT_EQ(1, tie.backup) << c.what;
        EXPECT_EQ(c.whole ? original : "", tie.original) << c.what;
        EXPECT_TRUE(TiedTo(tie, original.c_str())) << c.what;
        std::string sibling = original;
        sibling[0] = 'N';
        EXPECT_FALSE(TiedTo(tie, sibling.c_str())) << c.what << ": a case sibling";
    }
    // A folder so long that not even the short form fits: no name, and so no write.
    EXPECT_EQ("", SwapTempPath(("C:\\" + std::string(240, 'f') + "\\a.mp3").c_str()));
}

TEST(ReadLeftoverName, ReadsOnlyTiedNames) {
    struct Case {
        std::string name;
        const char* original;  // nullptr: not a tied leftover; "": the short form
        int backup;
    };
    const Case cases[] = {
        {"~velmora-a.mp3.tmp", "a.mp3", 0},
        {"~velmora-a.mp3.tmp.old", "a.mp3", 1},
        {"~velmora-a.b.mp3.tmp.old", "a.b.mp3", 1},
        {ShortForm("Long_name_mp3", "Long.name.mp3", true), "", 1},
        {ShortForm("", "track", false), "", 0},
        {"~velmora-2da24ef6.tmp", nullptr, 0},  // the untied form older versions left
        {"~velmora-2da24ef6.tmp.old", nullptr, 0},
        {"~velmora-undo-996198a5.tmp", nullptr, 0},
        {"~velmora-x~2DA24EF6.tmp", nullptr, 0},
        {"~velmora-x~2da24ef.tmp", nullptr, 0},
        {"~velmora-.tmp", nullptr, 0},
        {"~velmora-a.mp3.old", nullptr, 0},
        {"velmora-a.mp3.tmp", nullptr, 0},
        {"a.mp3", nullptr, 0},
    };
    for (const Case& c : cases) {
        LeftoverTie tie;
        EXPECT_EQ(c.original ? 1 : 0, ReadLeftoverName(c.name.c_str(), &tie)) << c.name;
        if (c.original) {
            EXPECT_EQ(c.original, tie.original) << c.name;
            EXPECT_EQ(c.backup, tie.backup) << c.name;
        }
    }
    LeftoverTie tie;
    ASSERT_EQ(1, ReadLeftoverName(ShortForm("Long_na", "Long.name.mp3", true).c_str(), &tie));
    EXPECT_TRUE(TiedTo(tie, "Long.name.mp3"));
    EXPECT_FALSE(TiedTo(tie, "Long.name.mp2"));
    EXPECT_FALSE(TiedTo(tie, "long.name.mp3"));
}

// ---- the cleanup ------------------------------------------------------------------------------

const Bytes kSongAudio = Cat({MpegFrames(kMp3Header128, 12), Id3v1Block("v1")});
const Bytes kOld = Cat({Tag(3, 0, Frame23("TIT2", TextBody("old")), 40), kSongAudio});
const Bytes kNew = Cat({Tag(3, 0, Frame23("TIT2", TextBody("new song")), 300), kSongAudio});

// Every state a kill or a failed swap can leave one song in, and what must be in the folder
// after the cleanup. A backup is always the state before (the original, moved aside); a
// temporary file the state after, or a part of it. Only what the bytes show a spare copy goes.
TEST(CleanLeftovers, EveryLeftoverState) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> before;
        std::vector<std::pair<std::string, Bytes>> after;
        LeftoverCleanup counts;
        size_t alone;  // of the kept ones, those reported
    };
    const Bytes part = Slice(kNew, 0, 1000);
    const Bytes other = Cat({Tag(3, 0, Frame23("TIT2", TextBody("new song")), 300), Noise(900, 5)});
    const std::string shortNew = ShortForm("Song_mp3", kSong, false);
    const std::string shortBackup = ShortForm("Song_mp3", kSong, true);
    const Case cases[] = {
        {"unfinished new file, original whole",
         {{kSong, kOld}, {kTemp, part}},
         {{kSong, kOld}},
         {1, 0, 0}, 0},
        {"new file killed before its first byte", {{kSong, kOld}, {kTemp, {}}}, {{kSong, kOld}},
         {1, 0, 0}, 0},
        {"backup of a swap that went through",
         {{kSong, kNew}, {kBackup, kOld}},
         {{kSong, kNew}},
         {1, 0, 0}, 0},
        {"swap stopped half way: original only under the backup name",
         {{kBackup, kOld}},
         {{kSong, kOld}},
         {0, 1, 0}, 0},
        {"swap stopped half way with the new file beside it",
         {{kBackup, kOld}, {kTemp, kNew}},
         {{kSong, kOld}},
         {1, 1, 0}, 0},
        {"new file whose original is missing: perhaps all there is",
         {{kTemp, kNew}},
         {{kTemp, kNew}},
         {0, 0, 1}, 1},
        {"a file under our name that is no copy of the original",
         {{kSong, kOld}, {kTemp, other}, {kBackup, Str("notes")}},
         {{kSong, kOld}, {kTemp, other}, {kBackup, Str("notes")}},
         {0, 0, 2}, 0},
        {"a copy longer than the original's audio",
         {{kSong, kOld}, {kTemp, Cat({kNew, Str("x")})}},
         {{kSong, kOld}, {kTemp, Cat({kNew, Str("x")})}},
         {0, 0, 1}, 0},
        {"short form: spare copies of a long-named original",
         {{kSong, kNew}, {shortBackup, kOld}, {shortNew, part}},
         {{kSong, kNew}},
         {2, 0, 0}, 0},
        {"short form: a backup alone is reported, its name being unknown",
         {{shortBackup, kOld}},
         {{shortBackup, kOld}},
         {0, 0, 1}, 1},
        {"short form: a case sibling is not the original",
         {{"song.mp3", kNew}, {shortBackup, kOld}},
         {{"song.mp3", kNew}, {shortBackup, kOld}},
         {0, 0, 1}, 1},
        {"untied backups of older versions are reported, their new files left alone",
         {{kSong, kOld}, {"~velmora-2da24ef6.tmp", part}, {"~velmora-996198a5.tmp.old", kOld}},
         {{kSong, kOld}, {"~velmora-2da24ef6.tmp", part}, {"~velmora-996198a5.tmp.old", kOld}},
         {0, 0, 1}, 1},
        {"other files are not leftovers",
         {{kSong, kOld}, {"Song.mp3.tmp", part}, {"velmora-Song.mp3.tmp", part}},
         {{kSong, kOld}, {"Song.mp3.tmp", part}, {"velmora-Song.mp3.tmp", part}},
         {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const auto& file : c.before) WriteBytes(dir.Path(file.first), file.second);
        LeftoverCleanup done = CleanLeftovers(dir.Dir().u8string().c_str());
        EXPECT_EQ(c.counts.removed, done.removed) << c.what;
        EXPECT_EQ(c.counts.restored, done.restored) << c.what;
        EXPECT_EQ(c.counts.kept, done.kept) << c.what;
        // A leftover kept without its original: the user is told where each is.
        EXPECT_EQ(c.alone, done.alone.size()) << c.what;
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
    bool keepsTheAudio;  // the new file holds the original's audio as it was (MakeRoom inserts)
};

void SetTitle(AudioFile* a, const char* text) {
    SetTextFrame(a, FindFrame(a, kFrameTIT2, 1), kFrameTIT2, text);
}

std::vector<MovingWrite> MovingWrites() {
    const Bytes audio = Cat({MpegFrames(kMp3Header128, 40), Id3v1Block("v1")});
    const Bytes tagged = Cat({Tag(3, 0, Frame23("TIT2", TextBody("t")), 100), audio});
    return {
        {"first tag", audio, [](AudioFile* a) { SetTitle(a, "First"); }, WriteId3v2, true},
        {"rewrite", tagged, [](AudioFile* a) { SetTitle(a, "Again"); }, RewriteId3v2, true},
        {"removal", tagged, [](AudioFile*) {}, RemoveId3v2, true},
        {"make room", audio, [](AudioFile*) {}, [](AudioFile* a) { return MakeRoom(a, 100, 50); },
         false},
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
    // The new file goes as a spare copy of the original put back; one whose bytes do not show
    // it so stays (not reported: its original is there).
    EXPECT_EQ(w.keepsTheAudio ? 1 : 0, done.removed);
    EXPECT_TRUE(done.alone.empty());
    const std::vector<std::string> left =
        w.keepsTheAudio ? std::vector<std::string>{kSong} : std::vector<std::string>{kSong, kTemp};
    EXPECT_EQ(left, dir.Names());
    EXPECT_EQ(w.original, ReadBytes(dir.Path(kSong)));
}

// A name near the limit gets the short form: the swap left half way keeps both files and says
// where the original is, and the next cleanup, which cannot know the whole name from the short
// form, reports the backup instead of leaving it unseen (or, put back at once, nothing stays).
TEST(HalfWaySwapLongName, TheBackupComesBackOrIsReported) {
    const MovingWrite w = MovingWrites()[0];
    for (int moveBackFails : {0, 1}) {
        TempDir dir;
        const size_t folderUnits = Utf16Length(dir.Path("").c_str());
        ASSERT_LT(folderUnits, 200u);
        // A whole path of 250 units: the whole-name form would pass the limit.
        const std::string long_name = std::string(250 - folderUnits - 4, 'n') + ".mp3";
        const std::string path = dir.Path(long_name);
        WriteBytes(path, w.original);
        Audio f;
        ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
        ReadId3v2(f.get());
        w.prepare(f.get());
        FileReplaceHalfWayArm(1, moveBackFails);
        EXPECT_EQ(0, w.run(f.get()));
        FileReplaceHalfWayArm(0, 0);
        if (!moveBackFails) {
            EXPECT_EQ(std::vector<std::string>{long_name}, dir.Names());
            EXPECT_EQ(w.original, ReadBytes(path));
            continue;
        }
        ASSERT_TRUE(f->movedAside);
        const std::string backup = f->movedAside;
        EXPECT_EQ(w.original, ReadBytes(backup));
        LeftoverTie tie;
        ASSERT_EQ(1, ReadLeftoverName(NameOf(backup).c_str(), &tie)) << backup;
        EXPECT_TRUE(TiedTo(tie, long_name.c_str()));
        LeftoverCleanup done = CleanLeftovers(dir.Dir().u8string().c_str());
        EXPECT_EQ(0, done.removed);
        EXPECT_EQ(2, done.kept);
        EXPECT_NE(done.alone.end(), std::find(done.alone.begin(), done.alone.end(), backup));
        EXPECT_EQ(w.original, ReadBytes(backup));
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, HalfWaySwap, ::testing::ValuesIn(MovingWrites()),
                         [](const ::testing::TestParamInfo<MovingWrite>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

// A temporary file or backup an earlier, killed write of the same song left does not stop the
// next one when its bytes show it a spare copy; one that is not (a file of someone else's under
// our name) is never deleted, and the write then fails with everything as it was.
TEST(SwapTempPath, ALeftoverOfTheSameNameIsClearedOnlyWhenItIsASpareCopy) {
    const Bytes audio = MpegFrames(kMp3Header128, 10);
    const Bytes olderForm = Cat({Tag(3, 0, Frame23("TIT2", TextBody("older")), 20), audio});
    struct Case {
        const char* what;
        Bytes temp, backup;
        bool written;
        std::vector<std::string> left;  // when not written
    };
    const Case cases[] = {
        {"half a new file and an older form", Slice(audio, 0, 700), olderForm, true, {}},
        {"a stranger under the new file's name", Str("half a file"), olderForm, false,
         {kSong, kTemp, kBackup}},
        {"a stranger under the backup name", Slice(audio, 0, 700), Str("an older form"), false,
         {kSong, kBackup}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteBytes(dir.Path(kSong), audio);
        WriteBytes(dir.Path(kTemp), c.temp);
        WriteBytes(dir.Path(kBackup), c.backup);
        Audio f;
        ASSERT_EQ(1, Open(f.get(), dir.Path(kSong).c_str(), 1));
        ReadId3v2(f.get());
        SetTitle(f.get(), "Fresh");
        EXPECT_EQ(c.written ? 1 : 0, WriteId3v2(f.get())) << c.what;
        if (c.written) {
            EXPECT_EQ(std::vector<std::string>{kSong}, dir.Names()) << c.what;
            EXPECT_EQ(audio, Slice(ReadBytes(dir.Path(kSong)), 10 + f->id3v2.tagSize)) << c.what;
            continue;
        }
        EXPECT_EQ(audio, ReadBytes(dir.Path(kSong))) << c.what;
        EXPECT_EQ(c.backup, ReadBytes(dir.Path(kBackup))) << c.what;
        EXPECT_EQ(c.left, dir.Names()) << c.what;
    }
}

}  // namespace
