// The undo journal: changes made through the tag engine and renames are recorded, undone and
// redone byte for byte (last write time included), across restarts; files changed since are
// skipped and the rest go on; damaged entry files are set aside; the bounds hold; a crash
// during a change or an undo leaves nothing wrongly undone; a failed write in an undo leaves
// the file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "journal/journal.h"
#include "journal/journal_format.h"
#include "journal/journal_platform.h"
#include "tags/audio_file.h"
#include "tags/leftovers.h"
#include "test_support.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

using Edit = std::function<void(AudioFile*)>;

void SetTitle(AudioFile* a, const std::string& text) {
    SetTextFrame(a, FindFrame(a, kFrameTIT2, 1), kFrameTIT2, text.c_str());
}

// Opens path with the tag engine, reads both tags, runs edit (which writes), releases.
void EngineEdit(const std::string& path, const Edit& edit) {
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 1)) << path;
    ReadId3v1(f.get());
    ReadId3v2(f.get());
    edit(f.get());
}

Edit WriteTitle(const std::string& text) {
    return [text](AudioFile* a) {
        SetTitle(a, text);
        EXPECT_EQ(1, WriteId3v2(a));
    };
}

fs::file_time_type TimeOf(const std::string& path) { return fs::last_write_time(fs::path(path)); }

// A file with its bytes and last write time.
struct Snapshot {
    Bytes bytes;
    fs::file_time_type time;
};
Snapshot Take(const std::string& path) { return {ReadBytes(path), TimeOf(path)}; }
void ExpectSame(const Snapshot& want, const std::string& path, const std::string& what) {
    EXPECT_EQ(want.bytes, ReadBytes(path)) << what;
    EXPECT_TRUE(want.time == TimeOf(path)) << what << ": last write time";
}

class JournalTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string folder = dir.Path("journal");
    Journal* j = nullptr;

    void SetUp() override { Open(); }
    void TearDown() override { JournalClose(j); }

    void Open(JournalLimits limits = JournalDefaultLimits()) {
        ASSERT_EQ(kJournalOpened, JournalOpen(folder.c_str(), limits, &j));
    }
    // As after a restart (or a crash: nothing is finished on the way out).
    void Reopen(JournalLimits limits = JournalDefaultLimits()) {
        JournalClose(j);
        j = nullptr;
        Open(limits);
    }

    // One change over paths: Before, the engine's edit, After for each.
    void Change(const std::vector<std::string>& paths, const Edit& edit) {
        ASSERT_EQ(1, JournalBeginChange(j, 7, "Save"));
        for (const std::string& path : paths) {
            ASSERT_EQ(kJournalRecorded, JournalTagsBefore(j, path.c_str())) << path;
            EngineEdit(path, edit);
            EXPECT_EQ(kJournalAfterChanged, JournalTagsAfter(j)) << path;
        }
        ASSERT_EQ(1, JournalEndChange(j));
    }

    // One undo or redo; its outcome per step, in step order. steps < 0: every step.
    std::vector<JournalOutcome> Run(JournalDirection direction, int steps = -1) {
        JournalRun run;
        EXPECT_EQ(kJournalRunReady, JournalBeginRun(j, direction, &run));
        std::vector<JournalOutcome> outcomes;
        int count = JournalRunSteps(&run);
        for (int k = 0; k < count && (steps < 0 || k < steps); ++k)
            outcomes.push_back(JournalRunStep(j, &run, k).outcome);
        EXPECT_EQ(1, JournalEndRun(j, &run));
        return outcomes;
    }

    std::vector<std::string> EntryNames() {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(fs::path(folder)))
            if (e.path().filename().string().rfind("entry-", 0) == 0)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Names (UTF-8) in the audio folder other than the journal's, sorted: no temporary file
    // left behind.
    std::vector<std::string> AudioNames() {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir.Dir()))
            if (e.path().filename() != "journal") names.push_back(e.path().filename().u8string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

Bytes Audio(int frames) { return MpegFrames(kMp3Header128, frames); }

const char kSep = (char)fs::path::preferred_separator;

Bytes TitleTag(const std::string& title, int64_t tagSize) {
    return Tag(3, 0, Frame23("TIT2", TextBody(title)), tagSize);
}

const std::vector<JournalOutcome> kAllApplied1 = {kJournalApplied};

// ---- every kind of change, undone and redone byte for byte ---------------------------------

struct TagCase {
    const char* name;
    Bytes original;
    Edit edit;
};

std::vector<TagCase> TagCases() {
    Bytes audio = Audio(30);
    Bytes v1 = Id3v1Block("Old v1", "Artist");
    return {
        {"ID3v2 written in place", Cat({TitleTag("Old", 200), audio, v1}), WriteTitle("New")},
        {"ID3v2 grown, the audio moved", Cat({TitleTag("Old", 20), audio}),
         WriteTitle(std::string(300, 'g'))},
        {"first ID3v2 tag", Cat({audio, v1}), WriteTitle("First")},
        {"ID3v2 removed", Cat({TitleTag("Old", 200), audio, v1}),
         [](AudioFile* a) { EXPECT_EQ(1, RemoveId3v2(a)); }},
        {"ID3v1 appended", Cat({TitleTag("Old", 100), audio}),
         [](AudioFile* a) {
             SetId3v1Text(a, kFieldTitle, "New v1");
             EXPECT_EQ(1, WriteId3v1(a));
         }},
        {"ID3v1 written over", Cat({audio, v1}),
         [](AudioFile* a) {
             SetId3v1Text(a, kFieldArtist, "Someone else");
             EXPECT_EQ(1, WriteId3v1(a));
         }},
        {"ID3v1 removed", Cat({TitleTag("Old", 100), audio, v1}),
         [](AudioFile* a) { EXPECT_EQ(1, RemoveId3v1(a)); }},
        {"both, in place and written over", Cat({TitleTag("Old", 200), audio, v1}),
         [](AudioFile* a) {
             SetTitle(a, "New");
             EXPECT_EQ(1, WriteId3v2(a));
             SetId3v1Text(a, kFieldTitle, "New v1");
             EXPECT_EQ(1, WriteId3v1(a));
         }},
        {"both, ID3v2 grown and ID3v1 removed", Cat({TitleTag("Old", 20), audio, v1}),
         [](AudioFile* a) {
             SetTitle(a, std::string(400, 'x'));
             EXPECT_EQ(1, WriteId3v2(a));
             EXPECT_EQ(1, RemoveId3v1(a));
         }},
        {"a tag claiming more than the file holds gets an ID3v1 block",
         Cat({TagHeader(3, 0, 5000), Frame23("TIT2", TextBody("Cut"))}),
         [](AudioFile* a) {
             SetId3v1Text(a, kFieldTitle, "v1");
             EXPECT_EQ(1, WriteId3v1(a));
         }},
    };
}

TEST_F(JournalTest, EveryKindOfTagChangeIsUndoneAndRedoneByteForByte) {
    for (const TagCase& c : TagCases()) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Path(std::string(c.name).substr(0, 10) + ".mp3");
        WriteBytes(path, c.original);
        Snapshot before = Take(path);
        Change({path}, c.edit);
        Snapshot after = Take(path);
        ASSERT_NE(before.bytes, after.bytes);
        Reopen();  // the journal outlives the program
        ASSERT_EQ(1, JournalCanUndo(j));
        EXPECT_EQ(kAllApplied1, Run(kJournalUndo));
        ExpectSame(before, path, "undone");
        EXPECT_EQ(0, JournalCanUndo(j));
        EXPECT_EQ(kAllApplied1, Run(kJournalRedo));
        ExpectSame(after, path, "redone");
        EXPECT_EQ(kAllApplied1, Run(kJournalUndo));
        ExpectSame(before, path, "undone again");
        EXPECT_EQ(std::vector<std::string>{fs::path(path).filename().string()}, AudioNames());
        fs::remove(fs::path(path));
    }
}

TEST_F(JournalTest, RealWorldFilesAreUndoneByteForByte) {
    int undone = 0;
    for (auto& e : fs::directory_iterator(fs::path(TestDataDir()))) {
        std::string name = e.path().filename().string();
        if (name == "README.md") continue;
        SCOPED_TRACE(name);
        std::string path = dir.Path(name);
        WriteBytes(path, ReadBytes(e.path().string()));
        Snapshot before = Take(path);
        ASSERT_EQ(1, JournalBeginChange(j, 1, "Save"));
        ASSERT_EQ(kJournalRecorded, JournalTagsBefore(j, path.c_str()));
        EngineEdit(path, [](AudioFile* a) {
            SetTitle(a, "A title of some length, longer than most");
            SetId3v1Text(a, kFieldTitle, "Title");
            // A tag the engine refuses to rewrite (cut short) still gets its ID3v1 block.
            int wrote = WriteId3v2(a);
            EXPECT_EQ(1, WriteId3v1(a) | wrote);
        });
        ASSERT_EQ(kJournalAfterChanged, JournalTagsAfter(j));
        ASSERT_EQ(1, JournalEndChange(j));
        Snapshot after = Take(path);
        EXPECT_EQ(kAllApplied1, Run(kJournalUndo));
        ExpectSame(before, path, "undone");
        EXPECT_EQ(kAllApplied1, Run(kJournalRedo));
        ExpectSame(after, path, "redone");
        ++undone;
        fs::remove(fs::path(path));
    }
    EXPECT_GE(undone, 40);
}

TEST_F(JournalTest, RenamesOfFilesAndFoldersAreUndoneAndRedone) {
    // One entry: a file renamed twice (through a name in between), a file with a name outside
    // ASCII, and a folder.
    // Paths are UTF-8 (fs::u8path, as the system's narrow form is the ANSI code page on Win32).
    auto at = [&](const std::string& name) { return dir.Dir().u8string() + kSep + name; };
    fs::create_directory(fs::u8path(at("Album")));
    std::string a = at("a.mp3"), b = at("b.mp3"), c = at("c.mp3");
    std::string accented = at("Bj\xC3\xB6rk.mp3"), plain = at("Bjork.mp3");
    WriteBytes(a, Audio(2));
    {
        std::ofstream out(fs::u8path(accented), std::ios::binary);
        out << "not audio";
    }
    Snapshot aBefore = Take(a);
    struct Move {
        std::string from, to;
    };
    std::vector<Move> moves = {{a, b}, {b, c}, {accented, plain}, {at("Album"), at("Disc")}};
    ASSERT_EQ(1, JournalBeginChange(j, 2, "Rename Files"));
    for (const Move& m : moves) {
        ASSERT_EQ(kJournalRecorded, JournalRenameBefore(j, m.from.c_str(), m.to.c_str()));
        fs::rename(fs::u8path(m.from), fs::u8path(m.to));
        EXPECT_EQ(kJournalAfterChanged, JournalRenameAfter(j));
    }
    ASSERT_EQ(1, JournalEndChange(j));
    std::vector<std::string> renamed = {"Bjork.mp3", "Disc", "c.mp3"};
    std::vector<std::string> original = {"Album", "Bj\xC3\xB6rk.mp3", "a.mp3"};
    ASSERT_EQ(renamed, AudioNames());
    Reopen();
    // The undo goes back from the last rename, each step shown under the name it has now and
    // the name it goes to; the redo goes forward the other way.
    JournalRun run;
    ASSERT_EQ(kJournalRunReady, JournalBeginRun(j, kJournalUndo, &run));
    ASSERT_EQ(4, JournalRunSteps(&run));
    std::vector<std::string> shown = {at("Disc"), plain, c, b};
    std::vector<std::string> goesTo = {at("Album"), accented, b, a};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(shown[(size_t)k], JournalStepPath(j, &run, k));
        EXPECT_EQ(goesTo[(size_t)k], JournalStepTarget(j, &run, k));
        EXPECT_EQ(kJournalApplied, JournalRunStep(j, &run, k).outcome);
    }
    EXPECT_EQ("", JournalStepTarget(j, &run, 4));
    EXPECT_EQ(1, JournalEndRun(j, &run));
    EXPECT_EQ(original, AudioNames());
    ExpectSame(aBefore, a, "the renamed file");
    ASSERT_EQ(kJournalRunReady, JournalBeginRun(j, kJournalRedo, &run));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(moves[(size_t)k].from, JournalStepPath(j, &run, k));
        EXPECT_EQ(moves[(size_t)k].to, JournalStepTarget(j, &run, k));
        EXPECT_EQ(kJournalApplied, JournalRunStep(j, &run, k).outcome);
    }
    EXPECT_EQ(1, JournalEndRun(j, &run));
    EXPECT_EQ(renamed, AudioNames());
}

TEST_F(JournalTest, AFileChangedSinceIsSkippedAndTheRestAreUndone) {
    std::vector<std::string> paths = {dir.Path("a.mp3"), dir.Path("b.mp3"), dir.Path("c.mp3"),
                                      dir.Path("d.mp3")};
    std::vector<Snapshot> before;
    for (const std::string& p : paths) {
        WriteBytes(p, Cat({TitleTag("Old", 200), Audio(10), Id3v1Block("v1")}));
        before.push_back(Take(p));
    }
    Change(paths, WriteTitle("New"));
    // b: its tag rewritten by another program; c: its audio, same size, a later time;
    // d: deleted.
    EngineEdit(paths[1], WriteTitle("Other program"));
    Bytes changed = ReadBytes(paths[2]);
    changed[changed.size() / 2] ^= 0x55;
    auto time = TimeOf(paths[2]);
    WriteBytes(paths[2], changed);
    fs::last_write_time(fs::path(paths[2]), time + std::chrono::hours(1));
    fs::remove(fs::path(paths[3]));
    Snapshot b = Take(paths[1]), c = Take(paths[2]);

    std::vector<JournalOutcome> want = {kJournalMissing, kJournalChangedSince, kJournalChangedSince,
                                        kJournalApplied};
    EXPECT_EQ(want, Run(kJournalUndo));  // last file first
    ExpectSame(before[0], paths[0], "a undone");
    ExpectSame(b, paths[1], "b left alone");
    ExpectSame(c, paths[2], "c left alone");

    // Redo checks the same way: a, changed by hand since its undo, stays as it is now; c's
    // tags are still as the change left them, so there is nothing to redo there.
    EngineEdit(paths[0], WriteTitle("By hand"));
    Snapshot a = Take(paths[0]);
    want = {kJournalChangedSince, kJournalChangedSince, kJournalAlready, kJournalMissing};
    EXPECT_EQ(want, Run(kJournalRedo));
    ExpectSame(a, paths[0], "a left alone");
    ExpectSame(b, paths[1], "b left alone");
    ExpectSame(c, paths[2], "c left alone");
}

TEST_F(JournalTest, ARenamedFileMovedAwayOrWhoseNameIsTakenIsSkipped) {
    std::string a = dir.Path("a.mp3"), b = dir.Path("b.mp3");
    std::string x = dir.Path("x.mp3"), y = dir.Path("y.mp3");
    WriteBytes(a, Audio(2));
    WriteBytes(x, Audio(3));
    ASSERT_EQ(1, JournalBeginChange(j, 2, "Rename Files"));
    for (auto [from, to] : {std::pair{a, b}, std::pair{x, y}}) {
        ASSERT_EQ(kJournalRecorded, JournalRenameBefore(j, from.c_str(), to.c_str()));
        fs::rename(fs::path(from), fs::path(to));
        ASSERT_EQ(kJournalAfterChanged, JournalRenameAfter(j));
    }
    ASSERT_EQ(1, JournalEndChange(j));
    fs::create_directory(fs::path(dir.Path("elsewhere")));
    fs::rename(fs::path(b), fs::path(dir.Path("elsewhere")) / "b.mp3");  // moved away
    WriteBytes(x, Str("a new file under the old name"));  // the old name taken
    EXPECT_EQ((std::vector<JournalOutcome>{kJournalMissing, kJournalMissing}), Run(kJournalUndo));
    EXPECT_EQ(Str("a new file under the old name"), ReadBytes(x));
    EXPECT_TRUE(PathExists(y));
    EXPECT_FALSE(PathExists(a));
}

TEST_F(JournalTest, UndoAndRedoFollowTheOrderOfTheChanges) {
    std::string path = dir.Path("a.mp3");
    WriteBytes(path, Cat({TitleTag("0", 100), Audio(5)}));
    std::vector<Snapshot> states = {Take(path)};
    for (const char* title : {"1", "2", "3"}) {
        Change({path}, WriteTitle(title));
        states.push_back(Take(path));
    }
    std::string label;
    ASSERT_EQ(1, JournalNextLabel(j, kJournalUndo, nullptr, &label));
    EXPECT_EQ("Save", label);
    EXPECT_EQ(0, JournalCanRedo(j));
    Run(kJournalUndo);
    Run(kJournalUndo);
    ExpectSame(states[1], path, "two undone");
    Run(kJournalRedo);
    ExpectSame(states[2], path, "one redone");
    // A new change ends the redo history; undo goes back through it and the older changes.
    Change({path}, WriteTitle("4"));
    EXPECT_EQ(0, JournalCanRedo(j));
    EXPECT_EQ(3, JournalEntryCount(j));
    for (int i = 2; i >= 0; --i) {
        EXPECT_EQ(kAllApplied1, Run(kJournalUndo));
        ExpectSame(states[(size_t)i], path, "undo " + std::to_string(i));
    }
    EXPECT_EQ(0, JournalCanUndo(j));
}

// ---- damaged entry files ----------------------------------------------------------------

uint32_t Le32(const Bytes& b, size_t at) {
    return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 |
           (uint32_t)b[at + 3] << 24;
}

// Where the records of an entry file lie: start, body, check, data, end.
struct Span {
    size_t start, body, check, data, end;
};
std::vector<Span> Spans(const Bytes& b) {
    std::vector<Span> spans;
    for (size_t at = 16; at + 16 <= b.size();) {
        Span s;
        s.start = at;
        s.body = at + 16;
        s.check = s.body + Le32(b, at + 4);
        s.data = s.check + 8;
        s.end = s.data + Le32(b, at + 8);
        spans.push_back(s);
        at = s.end;
    }
    return spans;
}

enum Expect { kSetAsideOnOpen, kSetAsideOnUndo, kKeptNotUndone, kKeptUndone, kNothingKept };
struct Damage {
    const char* name;
    std::function<void(Bytes*, const std::vector<Span>&)> spoil;
    Expect expect;
    JournalDamage damage;
};

std::function<void(Bytes*, const std::vector<Span>&)> CutAt(
    std::function<size_t(const Bytes&, const std::vector<Span>&)> where) {
    return [where](Bytes* b, const std::vector<Span>& s) { b->resize(where(*b, s)); };
}
std::function<void(Bytes*, const std::vector<Span>&)> FlipAt(
    std::function<size_t(const std::vector<Span>&)> where) {
    return [where](Bytes* b, const std::vector<Span>& s) { (*b)[where(s)] ^= 0x10; };
}

TEST_F(JournalTest, ADamagedOrCutEntryIsSetAsideAndATornLastRecordIsCutOff) {
    // The entry: head, Begin, TagsBefore (data: the old tag), TagsAfter (data: the new tag),
    // Close. A cut inside a record after the Begin is the torn tail a crash inside an append
    // leaves: that record is cut off and the ones before it replay. A cut before the Begin
    // ends is set aside; damage that is no tear, anywhere, sets the entry aside.
    using S = const std::vector<Span>&;
    using B = const Bytes&;
    std::vector<Damage> cases = {
        {"empty", CutAt([](B, S) { return 0; }), kSetAsideOnOpen, kJournalTruncated},
        {"cut in the head", CutAt([](B, S) { return 9; }), kSetAsideOnOpen, kJournalTruncated},
        {"head alone", CutAt([](B, S) { return 16; }), kSetAsideOnOpen, kJournalTruncated},
        {"cut in a record's head", CutAt([](B, S s) { return s[0].start + 10; }), kSetAsideOnOpen,
         kJournalTruncated},
        {"cut in the Before's head", CutAt([](B, S s) { return s[1].start + 5; }), kNothingKept,
         kJournalDamaged},
        {"cut in a body", CutAt([](B, S s) { return s[1].body + 3; }), kNothingKept,
         kJournalDamaged},
        {"cut in a check", CutAt([](B, S s) { return s[1].check + 5; }), kNothingKept,
         kJournalDamaged},
        {"cut in the old tag", CutAt([](B, S s) { return s[1].data + 7; }), kNothingKept,
         kJournalDamaged},
        {"cut in the new tag", CutAt([](B, S s) { return s[2].end - 1; }), kKeptNotUndone,
         kJournalDamaged},
        {"cut in the After's head", CutAt([](B, S s) { return s[2].start + 1; }),
         kKeptNotUndone, kJournalDamaged},
        {"last byte missing", CutAt([](B b, S) { return b.size() - 1; }), kKeptUndone,
         kJournalDamaged},
        // A file whose new length reached the disk before the bytes of its last record did.
        {"the Close zeroed",
         [](Bytes* b, S s) { std::fill(b->begin() + (ptrdiff_t)s[3].start, b->end(), 0); },
         kKeptUndone, kJournalDamaged},
        {"the After zeroed",
         [](Bytes* b, S s) {
             b->resize(s[3].start);
             std::fill(b->begin() + (ptrdiff_t)s[2].start, b->end(), 0);
         },
         kKeptNotUndone, kJournalDamaged},
        // Zeros after a record that is not the last one are damage.
        {"the After zeroed before the Close",
         [](Bytes* b, S s) {
             std::fill(b->begin() + (ptrdiff_t)s[2].start, b->begin() + (ptrdiff_t)s[3].start, 0);
         },
         kSetAsideOnOpen, kJournalDamaged},
        {"magic", FlipAt([](S) { return 0; }), kSetAsideOnOpen, kJournalDamaged},
        {"version", FlipAt([](S) { return 8; }), kSetAsideOnOpen, kJournalDamaged},
        {"head check", FlipAt([](S) { return 13; }), kSetAsideOnOpen, kJournalDamaged},
        {"record kind", FlipAt([](S s) { return s[1].start; }), kSetAsideOnOpen, kJournalDamaged},
        {"body length", FlipAt([](S s) { return s[1].start + 4; }), kSetAsideOnOpen,
         kJournalDamaged},
        {"data length", FlipAt([](S s) { return s[2].start + 8; }), kSetAsideOnOpen,
         kJournalDamaged},
        {"label", FlipAt([](S s) { return s[0].body + 16; }), kSetAsideOnOpen, kJournalDamaged},
        {"path", FlipAt([](S s) { return s[1].check - 50; }), kSetAsideOnOpen, kJournalDamaged},
        {"a fingerprint", FlipAt([](S s) { return s[2].check - 3; }), kSetAsideOnOpen,
         kJournalDamaged},
        {"a check", FlipAt([](S s) { return s[3].check + 7; }), kSetAsideOnOpen, kJournalDamaged},
        {"the Before's check", FlipAt([](S s) { return s[1].check + 2; }), kSetAsideOnOpen,
         kJournalDamaged},
        {"the old tag", FlipAt([](S s) { return s[1].data + 20; }), kSetAsideOnUndo,
         kJournalDataDamaged},
        {"the new tag", FlipAt([](S s) { return s[2].data + 20; }), kSetAsideOnUndo,
         kJournalDataDamaged},
        // Cut where a record ends: what a crash leaves, read as far as it goes. Without the
        // After, the written file cannot be told from one changed by hand and is left alone;
        // without the Close, the change is whole and is undone.
        {"cut after the Before", CutAt([](B, S s) { return s[2].start; }), kKeptNotUndone,
         kJournalDamaged},
        {"cut after the After", CutAt([](B, S s) { return s[3].start; }), kKeptUndone,
         kJournalDamaged},
    };
    // A head of a version this program does not know, otherwise sound.
    cases.push_back({"newer version",
                     [](Bytes* b, S) {
                         (*b)[8] = 2;
                         uint64_t hash = 0xCBF29CE484222325ull;
                         for (int i = 0; i < 12; ++i) hash = (hash ^ (*b)[i]) * 0x100000001B3ull;
                         for (int i = 0; i < 4; ++i) (*b)[12 + i] = (uint8_t)(hash >> (8 * i));
                     },
                     kSetAsideOnOpen, kJournalUnknownVersion});

    std::string path = dir.Path("a.mp3");
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        JournalClose(j);  // the folder is held while open
        j = nullptr;
        fs::remove_all(fs::path(folder));
        Open();
        WriteBytes(path, Cat({TitleTag("Old", 300), Audio(8), Id3v1Block("v1")}));
        Snapshot original = Take(path);
        Change({path}, WriteTitle("New"));
        Snapshot changed = Take(path);
        JournalClose(j);
        j = nullptr;
        ASSERT_EQ(1u, EntryNames().size());
        std::string entryPath = (fs::path(folder) / EntryNames()[0]).string();
        Bytes entry = ReadBytes(entryPath);
        std::vector<Span> spans = Spans(entry);
        ASSERT_EQ(4u, spans.size());
        ASSERT_EQ(entry.size(), spans[3].end);
        c.spoil(&entry, spans);
        WriteBytes(entryPath, entry);

        Open();
        std::vector<JournalSetAside> aside = JournalTakeSetAside(j);
        if (c.expect == kSetAsideOnUndo) {
            ASSERT_TRUE(aside.empty());
            JournalRun run;
            EXPECT_EQ(kJournalRunDamaged, JournalBeginRun(j, kJournalUndo, &run));
            aside = JournalTakeSetAside(j);
        }
        if (c.expect == kSetAsideOnOpen || c.expect == kSetAsideOnUndo) {
            ASSERT_EQ(1u, aside.size());
            EXPECT_EQ(c.damage, aside[0].damage);
            EXPECT_EQ(std::vector<std::string>{aside[0].name}, EntryNames());
            EXPECT_EQ(entry, ReadBytes((fs::path(folder) / aside[0].name).string()));
            EXPECT_EQ(0, JournalCanUndo(j));
            EXPECT_EQ(0, JournalEntryCount(j));
            ExpectSame(changed, path, "left as the change left it");
        } else if (c.expect == kNothingKept) {
            // Nothing of the change was recorded but its start: no entry, nothing set aside.
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(0, JournalCanUndo(j));
            EXPECT_TRUE(EntryNames().empty());
            ExpectSame(changed, path, "left as the change left it");
        } else {
            EXPECT_TRUE(aside.empty());
            std::vector<JournalOutcome> want = {c.expect == kKeptUndone ? kJournalApplied
                                                                        : kJournalNotRecorded};
            EXPECT_EQ(want, Run(kJournalUndo));
            ExpectSame(c.expect == kKeptUndone ? original : changed, path, "after the undo");
        }
    }
}

// ---- bounds -------------------------------------------------------------------------------

TEST_F(JournalTest, FiftyOneChangesKeepTheLastFifty) {
    std::string path = dir.Path("a.mp3");
    WriteBytes(path, Cat({TitleTag("0", 100), Audio(3)}));
    Snapshot first;
    for (int i = 1; i <= kJournalMaxChanges + 1; ++i) {
        Change({path}, WriteTitle(std::to_string(i)));
        if (i == 1) first = Take(path);
    }
    EXPECT_EQ(kJournalMaxChanges, JournalEntryCount(j));
    EXPECT_EQ((size_t)kJournalMaxChanges, EntryNames().size());
    Reopen();
    int undone = 0;
    while (JournalCanUndo(j)) {
        ASSERT_EQ(kAllApplied1, Run(kJournalUndo));
        ++undone;
    }
    EXPECT_EQ(kJournalMaxChanges, undone);
    ExpectSame(first, path, "back to the first change, which is no longer undoable");
}

TEST_F(JournalTest, TheSizeBoundDropsTheOldestEntries) {
    const uint64_t limit = 100 * 1024;
    Reopen({kJournalMaxChanges, limit});
    // Each change records a tag of about 20 KB twice: two entries fit, a third does not.
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(dir.Path("f" + std::to_string(i) + ".mp3"));
        WriteBytes(paths.back(), Cat({TitleTag("Old", 20000), Audio(3)}));
        Change({paths.back()}, WriteTitle("New"));
        EXPECT_LE(JournalBytes(j), limit);
    }
    EXPECT_EQ(2, JournalEntryCount(j));
    EXPECT_EQ(2u, EntryNames().size());
    EXPECT_EQ(kAllApplied1, Run(kJournalUndo));
    EXPECT_EQ(kAllApplied1, Run(kJournalUndo));
    EXPECT_EQ(0, JournalCanUndo(j));
}

TEST_F(JournalTest, AnEntryTooLargeIsRefusedUpFrontAndWhileRecording) {
    const uint64_t limit = 64 * 1024;
    Reopen({kJournalMaxChanges, limit});
    std::string small = dir.Path("small.mp3"), large = dir.Path("large.mp3");
    WriteBytes(small, Cat({TitleTag("Old", 1000), Audio(3)}));
    WriteBytes(large, Cat({TitleTag("Old", 40000), Audio(3)}));
    EXPECT_EQ(1, JournalHasRoomFor(j, JournalEstimateTags(small.c_str())));
    // Its tag twice (before and after) passes the bound.
    EXPECT_EQ(0, JournalHasRoomFor(j, JournalEstimateTags(large.c_str())));
    EXPECT_EQ(1, JournalHasRoomFor(j, JournalEstimateRename(small.c_str(), large.c_str())));
    JournalClose(j);
    j = nullptr;
    Open();
    EXPECT_EQ(0, JournalHasRoomFor(j, 300ull << 20));
    EXPECT_EQ(1, JournalHasRoomFor(j, JournalEstimateTags(large.c_str())));
    Reopen({kJournalMaxChanges, limit});

    // Recorded anyway, the entry stops taking files when the next would pass the bound: the
    // large file is not recorded, the small one before it is undone.
    Snapshot smallBefore = Take(small);
    ASSERT_EQ(1, JournalBeginChange(j, 1, "Save"));
    ASSERT_EQ(kJournalRecorded, JournalTagsBefore(j, small.c_str()));
    EngineEdit(small, WriteTitle("New"));
    EXPECT_EQ(kJournalAfterChanged, JournalTagsAfter(j));
    EXPECT_EQ(kJournalFull, JournalTagsBefore(j, large.c_str()));
    EXPECT_EQ(kJournalAfterFailed, JournalTagsAfter(j));  // nothing pending
    ASSERT_EQ(1, JournalEndChange(j));
    EXPECT_LE(JournalBytes(j), limit);
    EXPECT_EQ(kAllApplied1, Run(kJournalUndo));
    ExpectSame(smallBefore, small, "undone");
}

// ---- crashes ------------------------------------------------------------------------------

TEST_F(JournalTest, ACrashBetweenTheEntryAndTheWriteIsNotUndoneWrongly) {
    std::string done = dir.Path("done.mp3"), untouched = dir.Path("untouched.mp3"),
                written = dir.Path("written.mp3");
    for (const std::string& p : {done, untouched, written})
        WriteBytes(p, Cat({TitleTag("Old", 100), Audio(4)}));
    Snapshot doneBefore = Take(done), untouchedBefore = Take(untouched);

    // Three runs that crash: the first after its first file, with the second recorded but
    // never written; the second after its file was written but before the journal heard.
    ASSERT_EQ(1, JournalBeginChange(j, 1, "Save"));
    ASSERT_EQ(kJournalRecorded, JournalTagsBefore(j, done.c_str()));
    EngineEdit(done, WriteTitle("New"));
    ASSERT_EQ(kJournalAfterChanged, JournalTagsAfter(j));
    ASSERT_EQ(kJournalRecorded, JournalTagsBefore(j, untouched.c_str()));
    Reopen();
    EXPECT_EQ((std::vector<JournalOutcome>{kJournalAlready, kJournalApplied}), Run(kJournalUndo));
    ExpectSame(untouchedBefore, untouched, "never written");
    ExpectSame(doneBefore, done, "undone");

    ASSERT_EQ(1, JournalBeginChange(j, 1, "Save"));
    ASSERT_EQ(kJournalRecorded, JournalTagsBefore(j, written.c_str()));
    EngineEdit(written, WriteTitle(std::string(200, 'w')));
    Snapshot writtenAfter = Take(written);
    Reopen();
    EXPECT_EQ(std::vector<JournalOutcome>{kJournalNotRecorded}, Run(kJournalUndo));
    ExpectSame(writtenAfter, written, "left as it is");
}

TEST_F(JournalTest, AnUndoKilledHalfWayIsFinishedByTheNextUndo) {
    std::vector<std::string> paths;
    std::vector<Snapshot> before;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(dir.Path("f" + std::to_string(i) + ".mp3"));
        // Half of them move their audio when written, half are written in place.
        WriteBytes(paths.back(), Cat({TitleTag("Old", i % 2 ? 20 : 300), Audio(6)}));
        before.push_back(Take(paths.back()));
    }
    Change(paths, WriteTitle(std::string(100, 'n')));
    JournalRun run;
    ASSERT_EQ(kJournalRunReady, JournalBeginRun(j, kJournalUndo, &run));
    EXPECT_EQ(kJournalApplied, JournalRunStep(j, &run, 0).outcome);
    EXPECT_EQ(kJournalApplied, JournalRunStep(j, &run, 1).outcome);
    Reopen();  // killed: no end of the run
    EXPECT_EQ(1, JournalCanUndo(j));
    EXPECT_EQ((std::vector<JournalOutcome>{kJournalAlready, kJournalAlready, kJournalApplied,
                                           kJournalApplied}),
              Run(kJournalUndo));
    for (int i = 0; i < 4; ++i) ExpectSame(before[(size_t)i], paths[(size_t)i], paths[(size_t)i]);
    EXPECT_EQ(0, JournalCanUndo(j));
    EXPECT_EQ(1, JournalCanRedo(j));
}

// ---- failures -----------------------------------------------------------------------------

TEST_F(JournalTest, AFailedWriteInAnUndoLeavesTheFileAsItWas) {
    struct Scenario {
        const char* name;
        Bytes original;
        Edit edit;
    };
    std::vector<Scenario> scenarios = {
        {"in place", Cat({TitleTag("Old", 300), Audio(20)}), WriteTitle("New")},
        // The audio is larger than the copy buffer, so the copy loops.
        {"swapped in", Cat({TitleTag("Old", 20), Audio(700)}), WriteTitle(std::string(100, 'n'))},
        {"ID3v1 appended back", Cat({Audio(20), Id3v1Block("v1")}),
         [](AudioFile* a) { EXPECT_EQ(1, RemoveId3v1(a)); }},
        {"ID3v1 cut back", Audio(20),
         [](AudioFile* a) {
             SetId3v1Text(a, kFieldTitle, "v1");
             EXPECT_EQ(1, WriteId3v1(a));
         }},
    };
    std::string path = dir.Path("a.mp3");
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        WriteBytes(path, s.original);
        Snapshot original = Take(path);
        Change({path}, s.edit);
        Snapshot changed = Take(path);
        int failed = 0;
        for (int fault = 1;; ++fault) {
            SCOPED_TRACE("call " + std::to_string(fault));
            JournalRun run;
            ASSERT_EQ(kJournalRunReady, JournalBeginRun(j, kJournalUndo, &run));
            FileFaultArm(fault);
            JournalStepResult result = JournalRunStep(j, &run, 0);
            int calls = FileFaultCalls();
            FileFaultArm(0);
            if (result.outcome == kJournalStepFailed) {
                ++failed;
                ExpectSame(changed, path, "as it was");
            } else {
                EXPECT_EQ(kJournalApplied, result.outcome);
                ExpectSame(original, path, "undone");
            }
            EXPECT_EQ(std::vector<std::string>{"a.mp3"}, AudioNames());
            // Tried again, the step finishes the undo whichever way the first one went.
            JournalOutcome again = JournalRunStep(j, &run, 0).outcome;
            EXPECT_TRUE(again == kJournalApplied || again == kJournalAlready) << again;
            ExpectSame(original, path, "undone at the second try");
            EXPECT_EQ(1, JournalEndRun(j, &run));
            // Past the last call of the step the fault was never met.
            if (calls < fault) break;
            // Redone for the next call to fail.
            ASSERT_EQ(kAllApplied1, Run(kJournalRedo));
            ExpectSame(changed, path, "redone");
        }
        EXPECT_GT(failed, 3);
    }

    // A file made read-only is refused before anything is written, and kept as it is.
    ASSERT_EQ(kAllApplied1, Run(kJournalRedo));
    Snapshot changed = Take(path);
    SetReadOnly(path, true);
    JournalRun run;
    ASSERT_EQ(kJournalRunReady, JournalBeginRun(j, kJournalUndo, &run));
    JournalStepResult result = JournalRunStep(j, &run, 0);
    EXPECT_EQ(kJournalStepFailed, result.outcome);
    EXPECT_EQ(kJournalFailOpen, result.failure);
    JournalEndRun(j, &run);
    SetReadOnly(path, false);
    ExpectSame(changed, path, "read-only");
}

// ---- a crash inside an append ----------------------------------------------------------

// What a kill inside an append leaves, taken while the append is stopped half way: the
// journal's entry files and the audio files, byte for byte with their times (in the journal's
// own unit, which the library's time type may round).
struct SceneFile {
    std::string path;
    Bytes bytes;
    uint64_t time;
};
struct KillScene {
    std::string folder, audio;
    std::vector<SceneFile> files;
    bool taken = false;
};
KillScene g_scene;

void TakeKillScene() {
    g_scene.files.clear();
    for (const std::string& where : {g_scene.folder, g_scene.audio})
        for (auto& e : fs::directory_iterator(fs::path(where)))
            if (e.is_regular_file() && e.path().filename() != "journal.lock") {
                PathStat st;
                ASSERT_EQ(1, JournalStatPath(e.path().string().c_str(), &st));
                g_scene.files.push_back(
                    {e.path().string(), ReadBytes(e.path().string()), st.writeTime});
            }
    g_scene.taken = true;
}

void PutBackKillScene() {
    for (auto& e : fs::directory_iterator(fs::path(g_scene.folder)))
        if (e.path().filename() != "journal.lock") fs::remove(e.path());
    for (const SceneFile& file : g_scene.files) {
        WriteBytes(file.path, file.bytes);
        ASSERT_EQ(1, JournalSetWriteTime(file.path.c_str(), file.time));
    }
}

TEST_F(JournalTest, AKillInsideAnyAppendLosesAtMostTheRecordBeingWritten) {
    // A change over three files (each grown, so its undo swaps), killed inside each of its
    // appends in turn: the Befores, the Afters and the Close. The records before the torn one
    // replay, so every file whose After was whole is undone; the file in hand is left alone
    // (its write may have happened) or found as it was.
    const int files = 3;
    std::vector<std::string> paths;
    std::vector<Snapshot> original;
    for (int i = 0; i < files; ++i) paths.push_back(dir.Path("f" + std::to_string(i) + ".mp3"));
    g_scene.folder = folder;
    g_scene.audio = dir.Dir().string();
    for (int kill = 1; kill <= 2 * files + 1; ++kill) {
        SCOPED_TRACE("killed inside append " + std::to_string(kill));
        JournalClose(j);
        j = nullptr;
        fs::remove_all(fs::path(folder));
        Open();
        original.clear();
        for (size_t i = 0; i < paths.size(); ++i) {
            WriteBytes(paths[i], Cat({TitleTag("Old " + std::to_string(i), 30), Audio(6),
                                      Id3v1Block("v1")}));
            original.push_back(Take(paths[i]));
        }
        g_scene.taken = false;
        JournalAppendStopArm(kill, TakeKillScene);
        Change(paths, WriteTitle(std::string(200, 'g')));
        JournalAppendStopArm(0, nullptr);
        ASSERT_TRUE(g_scene.taken);
        JournalClose(j);
        j = nullptr;
        PutBackKillScene();
        Open();
        EXPECT_TRUE(JournalTakeSetAside(j).empty());
        // Appends 1, 3, 5 are the Befores of files 0, 1, 2; 2, 4, 6 their Afters; 7 the Close.
        const int inHand = kill <= 2 * files ? (kill - 1) / 2 : files;
        if (inHand == 0 && kill == 1) {
            EXPECT_EQ(0, JournalCanUndo(j));  // nothing but the change's start was recorded
        } else {
            std::vector<JournalOutcome> outcomes = Run(kJournalUndo);
            ASSERT_EQ((size_t)(kill % 2 ? inHand : inHand + 1), outcomes.size());
        }
        for (int i = 0; i < files; ++i) {
            if (i < inHand) ExpectSame(original[(size_t)i], paths[(size_t)i], "undone");
            if (i > inHand) ExpectSame(original[(size_t)i], paths[(size_t)i], "never written");
        }
        if (inHand < files && kill % 2 == 1)
            ExpectSame(original[(size_t)inHand], paths[(size_t)inHand], "killed before its write");
        // The journal goes on after the torn record: a new change is recorded and undone.
        Snapshot now = Take(paths[0]);
        Change({paths[0]}, WriteTitle("After the kill"));
        Reopen();
        EXPECT_TRUE(JournalTakeSetAside(j).empty());
        EXPECT_EQ(kAllApplied1, Run(kJournalUndo));
        ExpectSame(now, paths[0], "the change after the kill undone");
    }
}

// ---- a failed After -----------------------------------------------------------------------

TEST_F(JournalTest, AFailedAfterRefusesTheNextBeforeAndKeepsWhatWasRecorded) {
    // x is recorded whole; then a's After fails at each of its file calls in turn (a full
    // disk): b's Before must not be taken while a is pending, and after a restart the entry
    // still undoes x.
    std::string x = dir.Path("x.mp3"), a = dir.Path("a.mp3"), b = dir.Path("b.mp3");
    int failedAfters = 0;
    for (int fault = 1;; ++fault) {
        SCOPED_TRACE("call " + std::to_string(fault));
        JournalClose(j);
        j = nullptr;
        fs::remove_all(fs::path(folder));
        Open();
        for (const std::string& p : {x, a, b}) WriteBytes(p, Cat({TitleTag("Old", 200), Audio(4)}));
        Snapshot xBefore = Take(x);
        ASSERT_EQ(1, JournalBeginChange(j, 7, "Save"));
        ASSERT_EQ(kJournalRecorded, JournalTagsBefore(j, x.c_str()));
        EngineEdit(x, WriteTitle("New x"));
        ASSERT_EQ(kJournalAfterChanged, JournalTagsAfter(j));
        ASSERT_EQ(kJournalRecorded, JournalTagsBefore(j, a.c_str()));
        EngineEdit(a, WriteTitle("New a"));
        FileFaultArm(fault);
        JournalAfterResult after = JournalTagsAfter(j);
        int calls = FileFaultCalls();
        FileFaultArm(0);
        if (calls < fault) break;  // past the After's last call
        if (after != kJournalAfterFailed) {
            // A read of a that failed records it as one the journal cannot take back.
            EXPECT_TRUE(after == kJournalAfterChanged || after == kJournalAfterNotUndoable);
            JournalEndChange(j);
            continue;
        }
        ++failedAfters;
        // The disk is still full at b's Before, which first tries a's After again: the same
        // call fails.
        FileFaultArm(fault);
        EXPECT_EQ(kJournalNotWritten, JournalTagsBefore(j, b.c_str()));
        FileFaultArm(0);
        JournalEndChange(j);
        Reopen();
        EXPECT_TRUE(JournalTakeSetAside(j).empty());
        ASSERT_EQ(1, JournalCanUndo(j));
        std::vector<JournalOutcome> outcomes = Run(kJournalUndo);
        ASSERT_EQ(2u, outcomes.size());
        EXPECT_EQ(kJournalApplied, outcomes[1]);  // x, the last step
        ExpectSame(xBefore, x, "x undone");
    }
    EXPECT_GT(failedAfters, 2);
}

// ---- what a change drops ------------------------------------------------------------------

TEST_F(JournalTest, AChangeThatWritesNothingKeepsRedoAndTheOldestEntry) {
    Reopen({2, kJournalMaxBytes});
    std::string x = dir.Path("x.mp3"), y = dir.Path("y.mp3"), z = dir.Path("z.mp3");
    for (const std::string& p : {x, y, z}) WriteBytes(p, Cat({TitleTag("Old", 200), Audio(4)}));
    Snapshot xBefore = Take(x);
    Change({x}, WriteTitle("New x"));
    Change({y}, WriteTitle("New y"));
    Snapshot yAfter = Take(y);
    ASSERT_EQ(kAllApplied1, Run(kJournalUndo));  // y undone: Redo has it

    // A Save of z that writes nothing (the write failed, or the tags were the same).
    ASSERT_EQ(1, JournalBeginChange(j, 7, "Save"));
    ASSERT_EQ(kJournalRecorded, JournalTagsBefore(j, z.c_str()));
    EXPECT_EQ(kJournalAfterUnchanged, JournalTagsAfter(j));
    ASSERT_EQ(1, JournalEndChange(j));
    EXPECT_EQ(2, JournalEntryCount(j));
    EXPECT_EQ(1, JournalCanRedo(j));
    EXPECT_EQ(kAllApplied1, Run(kJournalRedo));
    ExpectSame(yAfter, y, "redone");

    // The same at the count bound, with nothing to redo: the oldest change stays.
    ASSERT_EQ(1, JournalBeginChange(j, 7, "Save"));
    ASSERT_EQ(kJournalRecorded, JournalTagsBefore(j, z.c_str()));
    EXPECT_EQ(kJournalAfterUnchanged, JournalTagsAfter(j));
    ASSERT_EQ(1, JournalEndChange(j));
    EXPECT_EQ(2, JournalEntryCount(j));
    EXPECT_EQ(kAllApplied1, Run(kJournalUndo));
    EXPECT_EQ(kAllApplied1, Run(kJournalUndo));
    ExpectSame(xBefore, x, "the oldest change undone");

    // A change that does write ends what Redo could do.
    ASSERT_EQ(kAllApplied1, Run(kJournalRedo));
    ASSERT_EQ(kAllApplied1, Run(kJournalUndo));
    ASSERT_EQ(1, JournalCanRedo(j));
    Change({z}, WriteTitle("New z"));
    EXPECT_EQ(0, JournalCanRedo(j));

    // Its After's bytes count against the size bound: a tag grown far past the room kept at
    // its Before takes the older entry away, and the bound holds.
    const uint64_t limit = 60 * 1024;
    JournalClose(j);
    j = nullptr;
    fs::remove_all(fs::path(folder));
    Open({kJournalMaxChanges, limit});
    WriteBytes(x, Cat({TitleTag("Old", 10000), Audio(4)}));
    WriteBytes(z, Cat({TitleTag("Old", 200), Audio(4)}));
    Change({x}, WriteTitle("New x"));
    Change({z}, WriteTitle(std::string(40000, 'z')));
    EXPECT_EQ(1, JournalEntryCount(j));
    EXPECT_LE(JournalBytes(j), limit);
}

// ---- an undo's swap left half way ------------------------------------------------------

TEST_F(JournalTest, AnUndoSwapLeftHalfWayKeepsBothFilesAndSaysWhereTheOriginalIs) {
    std::string path = dir.Path("a.mp3");
    WriteBytes(path, Cat({TitleTag("Old", 20), Audio(10)}));
    Snapshot original = Take(path);
    Change({path}, WriteTitle(std::string(300, 'n')));  // grown: its undo swaps
    Bytes changed = ReadBytes(path);
    JournalRun run;
    ASSERT_EQ(kJournalRunReady, JournalBeginRun(j, kJournalUndo, &run));
    FileReplaceHalfWayArm(1, 1);
    JournalStepResult result = JournalRunStep(j, &run, 0);
    FileReplaceHalfWayArm(0, 0);
    EXPECT_EQ(kJournalStepFailed, result.outcome);
    EXPECT_EQ(kJournalFailWrite, result.failure);
    ASSERT_FALSE(result.aside.empty());
    // The song as the change left it under the swap's backup name, the undone file the step
    // built beside it.
    EXPECT_EQ(changed, ReadBytes(result.aside));
    const std::string built = result.aside.substr(0, result.aside.size() - 4);
    ASSERT_TRUE(PathExists(built));
    EXPECT_EQ(original.bytes, ReadBytes(built));
    JournalEndRun(j, &run);
}

// A backup an earlier swap of the file left under the name the undo's swap needs: a spare copy
// of the song is cleared and the undo goes through; anything else stays and the undo fails.
TEST_F(JournalTest, AnUndoSwapClearsOnlyASpareCopyUnderItsBackupName) {
    const std::string kept = dir.Path("a.mp3"), cleared = dir.Path("b.mp3");
    WriteBytes(kept, Cat({TitleTag("Old", 20), Audio(10)}));
    WriteBytes(cleared, Cat({TitleTag("Old", 20), Audio(10)}));
    const Snapshot original = Take(cleared);
    Change({kept, cleared}, WriteTitle(std::string(300, 'n')));  // grown: their undo swaps
    const std::string keptBackup = SwapTempPath(kept.c_str()) + kReplaceBackupSuffix;
    const std::string clearedBackup = SwapTempPath(cleared.c_str()) + kReplaceBackupSuffix;
    const Bytes stranger(5000, 0x55);  // no copy of the song: not ours to remove
    WriteBytes(keptBackup, stranger);
    WriteBytes(clearedBackup, ReadBytes(cleared));  // what a finished swap of it left behind
    JournalRun run;
    ASSERT_EQ(kJournalRunReady, JournalBeginRun(j, kJournalUndo, &run));
    // An undo takes the files last first.
    EXPECT_EQ(kJournalApplied, JournalRunStep(j, &run, 0).outcome);
    EXPECT_EQ(kJournalStepFailed, JournalRunStep(j, &run, 1).outcome);
    JournalEndRun(j, &run);
    EXPECT_EQ(stranger, ReadBytes(keptBackup));
    EXPECT_EQ(original.bytes, ReadBytes(cleared));
    EXPECT_FALSE(PathExists(clearedBackup));
}

// ---- entries trusted only as far as they must be ------------------------------------------

TEST_F(JournalTest, AnEntryNamingWhatNoChangeNamesIsSetAsideAndNothingIsRenamed) {
    // Entries as another program could plant them, each a rename the program never makes,
    // recorded as done: undoing them would rename the folder "Victim".
    const std::string base = dir.Dir().string() + kSep;
    fs::create_directory(fs::path(base + "Victim"));
    fs::create_directory(fs::path(base + "Other"));
    struct Planted {
        const char* name;
        std::string from, to;  // the undo renames to back to from
        uint32_t isFolder;
    };
    std::vector<Planted> cases = {
        {"a folder into another folder", base + "Other" + kSep + "Victim", base + "Victim", 1},
        {"a folder into a folder inside it", base + "Victim" + kSep + "x", base + "Victim", 1},
        {"a file's rename climbing up",
         base + "Other" + kSep + "a.mp3", base + "Other" + kSep + ".." + kSep + "Victim", 0},
        {"a relative path", "Victim2", base + "Victim", 1},
        {"a path with an empty part", base + kSep + "Victim2", base + "Victim", 1},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.name);
        JournalClose(j);
        j = nullptr;
        fs::remove_all(fs::path(folder));
        fs::create_directory(fs::path(folder));
        JournalRecord records[4] = {};
        records[0].kind = kRecordBegin;
        records[0].sequence = 1;
        records[0].label = "Rename";
        records[1].kind = kRecordRenameBefore;
        records[1].path = c.from;
        records[1].newPath = c.to;
        records[1].isFolder = c.isFolder;
        records[2].kind = kRecordRenameAfter;
        records[2].result = kResultChanged;
        records[3].kind = kRecordClose;
        records[3].fileCount = 1;
        std::string bytes = EncodeEntryHead();
        for (const JournalRecord& r : records) bytes += EncodeRecord(r);
        WriteBytes(folder + kSep + "entry-0000000001.vjr", Bytes(bytes.begin(), bytes.end()));
        Open();
        std::vector<JournalSetAside> aside = JournalTakeSetAside(j);
        ASSERT_EQ(1u, aside.size());
        EXPECT_EQ(kJournalDamaged, aside[0].damage);
        EXPECT_EQ(0, JournalCanUndo(j));
        EXPECT_TRUE(fs::is_directory(fs::path(base + "Victim")));
    }
    // A rename the program could make, of a folder the entry never recorded (another folder
    // now has the name): read, but the folder is left alone.
    {
        JournalClose(j);
        j = nullptr;
        fs::remove_all(fs::path(folder));
        fs::create_directory(fs::path(folder));
        JournalRecord records[4] = {};
        records[0].kind = kRecordBegin;
        records[0].sequence = 1;
        records[1].kind = kRecordRenameBefore;
        records[1].path = base + "Elsewhere";
        records[1].newPath = base + "Victim";
        records[1].isFolder = 1;
        records[2].kind = kRecordRenameAfter;
        records[2].result = kResultChanged;
        records[2].print.headHash = 0x1234;
        records[3].kind = kRecordClose;
        records[3].fileCount = 1;
        std::string bytes = EncodeEntryHead();
        for (const JournalRecord& r : records) bytes += EncodeRecord(r);
        WriteBytes(folder + kSep + "entry-0000000001.vjr", Bytes(bytes.begin(), bytes.end()));
        Open();
        EXPECT_EQ(std::vector<JournalOutcome>{kJournalChangedSince}, Run(kJournalUndo));
        EXPECT_TRUE(fs::is_directory(fs::path(base + "Victim")));
        EXPECT_FALSE(PathExists(base + "Elsewhere"));
    }
    // The same entry shape, as the program records it, is taken and undone.
    ASSERT_EQ(1, JournalBeginChange(j, 12, "Rename"));
    std::string renamed = base + "Renamed";
    ASSERT_EQ(kJournalRecorded, JournalRenameBefore(j, (base + "Victim").c_str(), renamed.c_str()));
    fs::rename(fs::path(base + "Victim"), fs::path(renamed));
    ASSERT_EQ(kJournalAfterChanged, JournalRenameAfter(j));
    ASSERT_EQ(1, JournalEndChange(j));
    // A rename the program would never record is refused up front as well.
    ASSERT_EQ(1, JournalBeginChange(j, 12, "Rename"));
    EXPECT_EQ(kJournalNotWritten,
              JournalRenameBefore(j, renamed.c_str(), (base + "Other" + kSep + "In").c_str()));
    ASSERT_EQ(1, JournalEndChange(j));
    Reopen();
    EXPECT_EQ(kAllApplied1, Run(kJournalUndo));
    EXPECT_TRUE(fs::is_directory(fs::path(base + "Victim")));
}

// ---- changed by another program -----------------------------------------------------------

TEST_F(JournalTest, AFileChangedInPlaceKeepingItsSizeAndItsTimeIsSkipped) {
    // Taggers offer to keep a file's time: a tag rewritten in place, same size, same time.
    std::string path = dir.Path("a.mp3");
    WriteBytes(path, Cat({TitleTag("Old", 200), Audio(6), Id3v1Block("v1")}));
    Change({path}, WriteTitle("New"));
    Bytes bytes = ReadBytes(path);
    PathStat st;
    ASSERT_EQ(1, JournalStatPath(path.c_str(), &st));
    const Bytes title = Str("New");
    auto at = std::search(bytes.begin(), bytes.end(), title.begin(), title.end());
    ASSERT_NE(bytes.end(), at);
    *at = 'M';  // "Mew": the other program's title, in the same bytes
    WriteBytes(path, bytes);
    ASSERT_EQ(1, JournalSetWriteTime(path.c_str(), st.writeTime));  // to the journal's unit
    Snapshot other = Take(path);
    EXPECT_EQ(std::vector<JournalOutcome>{kJournalChangedSince}, Run(kJournalUndo));
    ExpectSame(other, path, "left as the other program left it");
}

// ---- the folder ---------------------------------------------------------------------------

TEST_F(JournalTest, TheFolderIsMadeAndHeldByOneProcess) {
    std::string nested = dir.Path("a") + kSep + "b" + kSep + "journal";
    Journal* first = nullptr;
    Journal* second = nullptr;
    ASSERT_EQ(kJournalOpened, JournalOpen(nested.c_str(), JournalDefaultLimits(), &first));
    EXPECT_TRUE(fs::is_directory(fs::path(nested)));
    EXPECT_EQ(kJournalBusy, JournalOpen(nested.c_str(), JournalDefaultLimits(), &second));
    EXPECT_EQ(nullptr, second);
    JournalClose(first);
    ASSERT_EQ(kJournalOpened, JournalOpen(nested.c_str(), JournalDefaultLimits(), &second));
    JournalClose(second);
}

}  // namespace
