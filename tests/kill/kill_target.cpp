// A run over every .mp3 file of a folder, doing one kind of write per file in name order, for
// the kill test: it is killed at some moment and the test then checks that every file is
// whole. It says on standard output when it starts each file, so the test can time its kill.
//   kill_target <kind> <folder>             kind: grow | v1 | rename
//   kill_target <kind> <folder> <journal>   kind: record | undo
// grow: writes an ID3v2 tag larger than the one the file has (the audio moves, through a new
// file swapped in); v1: writes the ID3v1 block; rename: renames "x.mp3" to "x (renamed).mp3".
// record: the grow run recorded as one change in the undo journal kept in the folder journal;
// undo: the undo of the journal's newest change, file by file (a second undo after a kill
// finishes what the first left).
// Exit code 0 when every file was done.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "tags/audio_file.h"
#include "tags/text_convert.h"

namespace {

const char kRenameSuffix[] = " (renamed).mp3";
const size_t kExtensionLength = 4;  // ".mp3"
// Large enough that no tag of the test's files can take it in place.
const size_t kGrownTitleLength = 6000;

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

int Rename(const std::string& folder, const std::string& name) {
    std::string target = folder + "\\" + name.substr(0, name.size() - kExtensionLength) + kRenameSuffix;
    return MoveFileExW(Utf8ToWide(folder + "\\" + name).c_str(), Utf8ToWide(target).c_str(),
                       MOVEFILE_WRITE_THROUGH)
               ? 1
               : 0;
}

const uint32_t kGrowChange = 1;  // the change's kind in the journal
// A killed run's hold on the journal goes with its process, which the system may take a moment
// to end: a busy journal is tried again for this long.
const DWORD kJournalWaitMs = 10000;
const DWORD kJournalRetryMs = 50;

Journal* OpenJournal(const std::string& folder) {
    Journal* journal = nullptr;
    const DWORD start = GetTickCount();
    for (;;) {
        JournalOpenResult result = JournalOpen(folder.c_str(), JournalDefaultLimits(), &journal);
        if (result == kJournalOpened) return journal;
        if (result != kJournalBusy || GetTickCount() - start > kJournalWaitMs) return nullptr;
        Sleep(kJournalRetryMs);
    }
}

// The grow run recorded in the journal as one change, as the program's runs record theirs.
int Record(const std::string& folder, const std::vector<std::string>& names,
           const std::string& journalFolder) {
    Journal* journal = OpenJournal(journalFolder);
    if (!journal || !JournalBeginChange(journal, kGrowChange, "grow")) return 2;
    int failed = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        printf("file %u\n", (unsigned)i);
        fflush(stdout);
        std::string path = folder + "\\" + names[i];
        if (JournalTagsBefore(journal, path.c_str()) != kJournalRecorded || !Grow(path, names[i]) ||
            JournalTagsAfter(journal) != kJournalAfterChanged) {
            fprintf(stderr, "kill_target: %s not recorded and grown\n", names[i].c_str());
            ++failed;
        }
    }
    if (!JournalEndChange(journal)) ++failed;
    JournalClose(journal);
    printf("done\n");
    fflush(stdout);
    return failed ? 1 : 0;
}

// The undo of the journal's newest change; every step must take its file back, or find it
// taken back already by an undo that was killed.
int Undo(const std::string& journalFolder) {
    Journal* journal = OpenJournal(journalFolder);
    JournalRun run;
    if (!journal || JournalBeginRun(journal, kJournalUndo, &run) != kJournalRunReady) {
        fprintf(stderr, "kill_target: no undo to run\n");
        return 2;
    }
    int failed = 0;
    for (int step = 0; step < JournalRunSteps(&run); ++step) {
        printf("file %d\n", step);
        fflush(stdout);
        JournalStepResult result = JournalRunStep(journal, &run, step);
        if (result.outcome != kJournalApplied && result.outcome != kJournalAlready) {
            fprintf(stderr, "kill_target: step %d: outcome %d\n", step, (int)result.outcome);
            ++failed;
        }
    }
    if (!JournalEndRun(journal, &run)) ++failed;
    JournalClose(journal);
    printf("done\n");
    fflush(stdout);
    return failed ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr,
                "usage: kill_target grow|v1|rename folder\n"
                "       kill_target record|undo folder journal\n");
        return 2;
    }
    std::string kind = WideToUtf8(argv[1]), folder = WideToUtf8(argv[2]);
    std::vector<std::string> names = AudioFiles(folder);
    if (argc == 4) {
        std::string journalFolder = WideToUtf8(argv[3]);
        if (kind == "record") return Record(folder, names, journalFolder);
        if (kind == "undo") return Undo(journalFolder);
        fprintf(stderr, "kill_target: unknown kind %s\n", kind.c_str());
        return 2;
    }
    int failed = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        printf("file %u\n", (unsigned)i);
        fflush(stdout);
        std::string path = folder + "\\" + names[i];
        int ok = kind == "grow"     ? Grow(path, names[i])
                 : kind == "v1"     ? WriteV1(path, names[i])
                 : kind == "rename" ? Rename(folder, names[i])
                                    : -1;
        if (ok < 0) {
            fprintf(stderr, "kill_target: unknown kind %s\n", kind.c_str());
            return 2;
        }
        if (!ok) {
            fprintf(stderr, "kill_target: %s failed\n", names[i].c_str());
            ++failed;
        }
    }
    printf("done\n");
    fflush(stdout);
    return failed ? 1 : 0;
}
