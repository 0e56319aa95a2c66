// A run over every .mp3 file of a folder, doing one kind of write per file in name order, for
// the kill test: it is killed at some moment and the test then checks that every file is
// whole. It says on standard output when it starts each file, so the test can time its kill.
//   kill_target <kind> <folder>     kind: one of kKinds below
// grow: writes an ID3v2 tag larger than the one the file has (the audio moves, through a new
// file swapped in); rewrite: writes the tag afresh in place of the old one, as the ID3v2
// page's ReWrite box does; v1: writes the ID3v1 block; rename: renames "x.mp3" to
// "x (renamed).mp3"; undo: takes back, file by file through the undo journal, the change that
// "change" recorded (a grow of every file). Exit code 0 when every file was done.
//   kill_target change <folder>
// grows every file as "grow" does, recording the change in the undo journal kept beside the
// folder (its name followed by kJournalSuffix), for an undo run to take back; it announces
// each file too, for a kill in the middle of the recording.
// With kStopVariable set to a number n, the run stops inside its nth journal append, half of
// the record written and flushed, says "stopped" and waits to be killed there.
//   kill_target clean <folder>
// tidies what a killed run left in the folder, as the next scan of it does, and prints what
// it did: "cleaned <removed> <restored> <kept>".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "tags/audio_file.h"
#include "tags/leftovers.h"
#include "tags/text_convert.h"

namespace {

const char kRenameSuffix[] = " (renamed).mp3";
const size_t kExtensionLength = 4;  // ".mp3"
// Large enough that no tag of the test's files can take it in place.
const size_t kGrownTitleLength = 6000;
// The undo journal of a folder is the folder's path followed by this.
const char kJournalSuffix[] = "-journal";
const uint32_t kChangeKind = 1;  // the journal's kind of change: the caller's own number
// The environment variable that arms the stop inside a journal append (the append's number).
const wchar_t kStopVariable[] = L"VELMORA_KILL_APPEND";
const DWORD kStopVariableSize = 32;

// Inside an append, its first half on disk: the test kills the run here.
void StopForKill() {
    printf("stopped\n");
    fflush(stdout);
    Sleep(INFINITE);
}

// Arms the stop when the test asked for it.
void ArmStop() {
    wchar_t value[kStopVariableSize];
    DWORD length = GetEnvironmentVariableW(kStopVariable, value, kStopVariableSize);
    if (length == 0 || length >= kStopVariableSize) return;
    int nth = _wtoi(value);
    if (nth > 0) JournalAppendStopArm(nth, StopForKill);
}

std::vector<std::string> AudioFiles(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Utf8ToWide(folder + "\\*.mp3").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(WideToUtf8(entry.cFileName));
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

int Grow(const std::string& path, const std::string& name) {
    AudioFile audio;
    Reset(&audio);
    if (!Open(&audio, path.c_str(), 1)) return 0;
    ReadId3v1(&audio);
    ReadId3v2(&audio);
    std::string title = name + std::string(kGrownTitleLength, '.');
    SetFrameText(&audio, FindFrame(&audio, kFrameTIT2, 1), kFrameTIT2, title.c_str());
    int ok = WriteId3v2(&audio);
    Release(&audio);
    return ok;
}

int Rewrite(const std::string& path, const std::string& name) {
    AudioFile audio;
    Reset(&audio);
    if (!Open(&audio, path.c_str(), 1)) return 0;
    ReadId3v2(&audio);
    std::string title = name + " (rewritten)";
    SetFrameText(&audio, FindFrame(&audio, kFrameTIT2, 1), kFrameTIT2, title.c_str());
    int ok = RewriteId3v2(&audio);
    Release(&audio);
    return ok;
}

int WriteV1(const std::string& path, const std::string& name) {
    AudioFile audio;
    Reset(&audio);
    if (!Open(&audio, path.c_str(), 1)) return 0;
    ReadId3v1(&audio);
    SetId3v1Text(&audio, kFieldTitle, name.c_str());
    int ok = WriteId3v1(&audio);
    Release(&audio);
    return ok;
}

int Rename(const std::string& path, const std::string& name) {
    std::string folder = path.substr(0, path.size() - name.size());
    std::string target = folder + name.substr(0, name.size() - kExtensionLength) + kRenameSuffix;
    return MoveFileExW(Utf8ToWide(path).c_str(), Utf8ToWide(target).c_str(),
                       MOVEFILE_WRITE_THROUGH)
               ? 1
               : 0;
}

// One kind of write: its name on the command line and what it does to one file (its path
// and its name); 1 when done.
struct Kind {
    const char* name;
    int (*write)(const std::string& path, const std::string& name);
};
const Kind kKinds[] = {
    {"grow", Grow},
    {"rewrite", Rewrite},
    {"v1", WriteV1},
    {"rename", Rename},
};

// The journal kept beside folder, opened; nullptr (and a message) when it cannot be.
Journal* OpenJournal(const std::string& folder) {
    Journal* journal = nullptr;
    const std::string place = folder + kJournalSuffix;
    if (JournalOpen(place.c_str(), JournalDefaultLimits(), &journal) != kJournalOpened) {
        fprintf(stderr, "kill_target: cannot open the journal %s\n", place.c_str());
        return nullptr;
    }
    return journal;
}

int Change(const std::string& folder) {
    Journal* journal = OpenJournal(folder);
    if (!journal) return 2;
    ArmStop();
    int failed = !JournalBeginChange(journal, kChangeKind, "grow");
    const std::vector<std::string> names = AudioFiles(folder);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::string path = folder + "\\" + name;
        printf("file %u\n", (unsigned)i);  // a run killed while it records times its kill by it
        fflush(stdout);
        if (failed || JournalTagsBefore(journal, path.c_str()) != kJournalRecorded) {
            failed = 1;
            break;
        }
        failed = !Grow(path, name);
        failed = JournalTagsAfter(journal) != kJournalAfterChanged || failed;
    }
    failed = !JournalEndChange(journal) || failed;
    JournalClose(journal);
    printf("%s\n", failed ? "failed" : "done");
    fflush(stdout);
    return failed ? 1 : 0;
}

// The undo of the change Change recorded, step by step as the program's undo runs it; each
// step announced as a file is. Run again after a killed undo, it finishes what that one left.
int Undo(const std::string& folder) {
    Journal* journal = OpenJournal(folder);
    if (!journal) return 2;
    JournalRun run;
    int failed = JournalBeginRun(journal, kJournalUndo, &run) != kJournalRunReady;
    const int steps = failed ? 0 : JournalRunSteps(&run);
    for (int step = 0; step < steps; ++step) {
        printf("file %d\n", step);
        fflush(stdout);
        // A step an earlier, killed undo already took is found so; any other outcome fails.
        const JournalOutcome outcome = JournalRunStep(journal, &run, step).outcome;
        if (outcome != kJournalApplied && outcome != kJournalAlready) {
            fprintf(stderr, "kill_target: undo of %s failed\n",
                    JournalStepPath(journal, &run, step).c_str());
            failed = 1;
        }
    }
    if (steps > 0) failed = !JournalEndRun(journal, &run) || failed;
    JournalClose(journal);
    printf("done\n");
    fflush(stdout);
    return failed ? 1 : 0;
}

int Clean(const std::string& folder) {
    LeftoverCleanup done = CleanLeftovers(folder.c_str());
    printf("cleaned %d %d %d\n", done.removed, done.restored, done.kept);
    fflush(stdout);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: kill_target <kind>|change|undo|clean folder\n");
        return 2;
    }
    std::string kindName = WideToUtf8(argv[1]), folder = WideToUtf8(argv[2]);
    if (kindName == "clean") return Clean(folder);
    if (kindName == "change") return Change(folder);
    if (kindName == "undo") return Undo(folder);
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
        if (kindName == k.name) kind = &k;
    if (!kind) {
        fprintf(stderr, "kill_target: unknown kind %s\n", kindName.c_str());
        return 2;
    }
    std::vector<std::string> names = AudioFiles(folder);
    int failed = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        printf("file %u\n", (unsigned)i);
        fflush(stdout);
        if (!kind->write(folder + "\\" + names[i], names[i])) {
            fprintf(stderr, "kill_target: %s failed\n", names[i].c_str());
            ++failed;
        }
    }
    printf("done\n");
    fflush(stdout);
    return failed ? 1 : 0;
}
