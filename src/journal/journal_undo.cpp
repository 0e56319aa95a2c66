// Undo and redo: one entry at a time, one file per step. A step checks the file against the
// fingerprint of the state the journal has it in, restores the other state's regions (or
// name), and records that it did.
//
// Tag regions are put back in place when only one region changes and it keeps its length: a
// single write (or a cut, or an append, for the ID3v1 block), with the old bytes written back
// if it fails. Anything else builds the file beside the original from the stored regions and
// the audio as it is, flushes it and swaps it in, so the original stays as it was until the
// swap.
#include <cstdio>

#include "journal/journal.h"
#include "journal/journal_internal.h"
#include "tags/leftovers.h"

namespace {

const uint32_t kCopyBlock = 256 * 1024;  // the audio moves through a buffer this large

JournalStepResult Outcome(JournalOutcome outcome, JournalFailure failure = kJournalNoFailure) {
    return {outcome, failure, std::string()};
}

uint32_t StateAfter(JournalDirection direction) {
    return direction == kJournalUndo ? kStateUndone : kStateDone;
}

uint32_t StateBefore(JournalDirection direction) {
    return direction == kJournalUndo ? kStateDone : kStateUndone;
}

// The fingerprint of a file in one state: the change's before or after, with the time the
// last undo or redo left it when it left it in that state.
FilePrint PrintOf(const JournalEntryFile& file, uint32_t state) {
    FilePrint print = state == kStateUndone ? file.before : file.after;
    if (file.hasState && file.state == state) {
        print.time = file.stateTime;
        print.hasTime = file.stateHasTime;
    }
    return print;
}

// The stored regions of a file in one state; 1 when read and matching their hashes, 0 when
// they could not be read, -1 when they do not match.
int LoadStoredRegions(const Journal* journal, const JournalEntry& entry,
                      const JournalEntryFile& file, uint32_t state, std::vector<uint8_t>* head,
                      std::vector<uint8_t>* tail) {
    const FilePrint& print = state == kStateUndone ? file.before : file.after;
    uint64_t at = state == kStateUndone ? file.beforeData : file.afterData;
    OpenFile stored(FileOpenExisting(EntryPath(journal, entry.name).c_str(), 0));
    if (!stored) return 0;
    if (!ReadRange(stored.get(), at, print.headLength, head) ||
        !ReadRange(stored.get(), at + print.headLength, print.tailLength, tail))
        return 0;
    return HashBytes(kHashStart, head->data(), head->size()) == print.headHash &&
                   HashBytes(kHashStart, tail->data(), tail->size()) == print.tailHash
               ? 1
               : -1;
}

bool TimeDiffers(const PathStat& st, uint64_t time, uint32_t hasTime) {
    return hasTime && st.hasTime && st.writeTime != time;
}

// Records that file index is now in state, with the time it has now. The journal in memory
// follows even when the record cannot be written: the next step that meets the file tells
// its state from its bytes.
void NoteState(Journal* journal, JournalEntry* entry, uint32_t index, uint32_t state,
               const std::string& path) {
    PathStat st;
    if (!JournalStatPath(path.c_str(), &st)) st = PathStat{};
    JournalRecord record{};
    record.kind = kRecordFileState;
    record.index = index;
    record.state = state;
    record.time = st.hasTime ? st.writeTime : 0;
    record.hasTime = st.hasTime ? 1 : 0;
    if (AppendRecord(journal, entry, record, nullptr, 0, nullptr, 0)) return;
    JournalEntryFile& file = entry->files[index];
    file.state = state;
    file.hasState = 1;
    file.stateTime = record.time;
    file.stateHasTime = record.hasTime;
}

// Reads the regions a fingerprint names from the open file (size bytes) into head and tail;
// 1 when they hash as the fingerprint says, 0 when not, -1 when reading failed.
int RegionsMatch(FileHandle file, uint32_t size, const FilePrint& print, std::vector<uint8_t>* head,
                 std::vector<uint8_t>* tail) {
    if (size != print.size) return 0;
    if (!ReadRange(file, 0, print.headLength, head) ||
        !ReadRange(file, size - print.tailLength, print.tailLength, tail))
        return -1;
    return HashBytes(kHashStart, head->data(), head->size()) == print.headHash &&
                   HashBytes(kHashStart, tail->data(), tail->size()) == print.tailHash
               ? 1
               : 0;
}

// 1 when the open file (size bytes) holds exactly head at its start and tail at its end, 0
// when not, -1 when reading failed.
int RegionsEqual(FileHandle file, uint32_t size, const std::vector<uint8_t>& head,
                 const std::vector<uint8_t>& tail) {
    if ((uint64_t)head.size() + tail.size() > size) return 0;
    std::vector<uint8_t> read;
    if (!ReadRange(file, 0, (uint32_t)head.size(), &read)) return -1;
    if (read != head) return 0;
    if (!ReadRange(file, size - tail.size(), (uint32_t)tail.size(), &read)) return -1;
    return read == tail ? 1 : 0;
}

// Writes bytes over old at offset of the open file, whose end was oldEnd; a region at the end
// may shrink (the file is cut) or grow. On failure the old bytes are written back.
int WriteInPlace(FileHandle file, uint32_t offset, const std::vector<uint8_t>& bytes,
                 const std::vector<uint8_t>& old, uint32_t oldEnd) {
    bool atEnd = (uint64_t)offset + old.size() == oldEnd;
    int ok = FileSeek(file, offset) &&
             (bytes.empty() || FileWrite(file, bytes.data(), (uint32_t)bytes.size())) &&
             (!atEnd || bytes.size() >= old.size() || FileTruncate(file)) && FileFlush(file);
    if (!ok) {
        // As far as the system lets us: the old bytes at their place, the file at its length.
        if (FileSeek(file, offset) &&
            (old.empty() || FileWrite(file, old.data(), (uint32_t)old.size())) &&
            (!atEnd || FileTruncate(file)))
            FileFlush(file);
    }
    return ok;
}


// Builds head + the audio of source (between from's regions) + tail beside path, flushes it
// and swaps it in. Closes source. 1 when swapped; 0 with path as it was, or, when the system's
// swap failed half way and could not be undone, with the original at *aside and the file
// built kept beside it.
int WriteReplaced(OpenFile* source, const std::string& path, uint32_t size, const FilePrint& from,
                  const std::vector<uint8_t>& head, const std::vector<uint8_t>& tail,
                  std::string* aside) {
    // Named after path, so that what a kill leaves is tidied up at the next scan of the folder.
    std::string temp = SwapTempPath(path.c_str());
    OpenFile out(CreateSwapTemp(temp, path.c_str()));
    if (!out) return 0;
    uint32_t start = from.headLength;
    uint32_t middle = size - from.headLength - from.tailLength;
    int ok = head.empty() || FileWrite(out.get(), head.data(), (uint32_t)head.size());
    std::vector<uint8_t> buffer(middle < kCopyBlock ? middle : kCopyBlock);
    ok = ok && FileSeek(source->get(), start);
    for (uint32_t left = middle; ok && left > 0;) {
        uint32_t n = left < kCopyBlock ? left : kCopyBlock;
        uint32_t got = 0;
        // A short read means the file changed under us: not the copy it must be.
        ok = FileRead(source->get(), buffer.data(), n, &got) && got == n &&
             FileWrite(out.get(), buffer.data(), n);
        left -= n;
    }
    ok = ok && (tail.empty() || FileWrite(out.get(), tail.data(), (uint32_t)tail.size()));
    ok = ok && FileFlush(out.get());
    int closed = out.Close();
    source->Close();  // no handle of ours may stay open on the file for the swap (Win32)
    int originalAside = 0;
    ok = ok && closed && SwapIn(path.c_str(), temp, &originalAside);
    if (originalAside) {
        // Both stay: the original is all there is of the song under any name.
        *aside = temp + kReplaceBackupSuffix;
        return 0;
    }
    if (!ok) FileDelete(temp.c_str());
    return ok;
}

JournalStepResult TagsStep(Journal* journal, JournalEntry* entry, uint32_t index,
                           JournalDirection direction) {
    JournalEntryFile& file = entry->files[index];
    const std::string path = file.path;
    if (file.result == kResultUnchanged) return Outcome(kJournalAlready);
    if (file.result == kResultNotUndoable) return Outcome(kJournalNotRecorded);
    if (file.result == 0) {
        // Pending: only a file still as it was before is known; it was never changed.
        FileRegions now;
        if (ReadRegions(path.c_str(), &now) && SamePrint(now.print, file.before))
            return Outcome(kJournalAlready);
        return Outcome(kJournalNotRecorded);
    }

    uint32_t toState = StateAfter(direction);
    FilePrint from = PrintOf(file, StateBefore(direction));
    FilePrint to = PrintOf(file, toState);
    std::vector<uint8_t> toHead, toTail;
    if (LoadStoredRegions(journal, *entry, file, toState, &toHead, &toTail) != 1)
        return Outcome(kJournalStepFailed, kJournalFailJournal);

    PathStat st;
    if (!JournalStatPath(path.c_str(), &st)) return Outcome(kJournalStepFailed, kJournalFailRead);
    if (!st.exists || st.isFolder) return Outcome(kJournalMissing);
    OpenFile source(FileOpenExisting(path.c_str(), 0));
    uint32_t size = 0;
    if (!source || !FileGetSize(source.get(), &size))
        return Outcome(kJournalStepFailed, kJournalFailRead);
    std::vector<uint8_t> nowHead, nowTail;
    int fromMatch = TimeDiffers(st, from.time, from.hasTime)
                        ? 0
                        : RegionsMatch(source.get(), size, from, &nowHead, &nowTail);
    if (fromMatch != 1) {
        // Not as the journal has it: already as this step would leave it (an earlier run that
        // stopped between the write and its record), or changed by something else.
        int toMatch = fromMatch < 0     ? -1
                      : size == to.size ? RegionsEqual(source.get(), size, toHead, toTail)
                                        : 0;
        source.Close();
        if (toMatch < 0) return Outcome(kJournalStepFailed, kJournalFailRead);
        if (toMatch == 0) return Outcome(kJournalChangedSince);
        // A file the journal still has in the other state was restored by a run that stopped
        // before recording it: its time and its state are settled now. Otherwise it is left
        // alone, time and all.
        if (file.state != toState) {
            if (TimeDiffers(st, to.time, to.hasTime)) JournalSetWriteTime(path.c_str(), to.time);
            NoteState(journal, entry, index, toState, path);
        }
        return Outcome(kJournalAlready);
    }

    bool sameHeadLength = from.headLength == to.headLength;
    bool headSame = sameHeadLength && nowHead == toHead;
    bool tailSame = nowTail == toTail;
    int ok = 1;
    std::string aside;
    if (!headSame || !tailSame) {
        // Opened for writing first whichever way it goes, so that a file the user made
        // read-only is refused alike in place and by the swap.
        OpenFile writer(FileOpenExisting(path.c_str(), 1));
        if (!writer) return Outcome(kJournalStepFailed, kJournalFailOpen);
        if (sameHeadLength && (headSame || tailSame)) {
            source.Close();
            ok = headSame
                     ? WriteInPlace(writer.get(), size - from.tailLength, toTail, nowTail, size)
                     : WriteInPlace(writer.get(), 0, toHead, nowHead, size);
        } else {
            writer.Close();
            ok = WriteReplaced(&source, path, size, from, toHead, toTail, &aside);
        }
    }
    source.Close();
    if (!aside.empty()) {
        JournalStepResult result = Outcome(kJournalStepFailed, kJournalFailWrite);
        result.aside = aside;
        return result;
    }
    if (!ok) {
        // The bytes are back as they were; so is the time, or the next try would take the
        // file for one changed since.
        if (st.hasTime) JournalSetWriteTime(path.c_str(), st.writeTime);
        return Outcome(kJournalStepFailed, kJournalFailWrite);
    }
    if (to.hasTime) JournalSetWriteTime(path.c_str(), to.time);
    NoteState(journal, entry, index, toState, path);
    return Outcome(kJournalApplied);
}

// A file at st fits a rename's fingerprint: for a folder, the very folder the entry recorded
// (its identity: any other folder under that name, or an entry that names none, is never
// renamed); for a file, its size and time.
bool Fits(const PathStat& st, const JournalEntryFile& file, const FilePrint& print) {
    if (file.isFolder) return st.isFolder && print.headHash != 0 && st.identity == print.headHash;
    return !st.isFolder && st.size == print.size && !TimeDiffers(st, print.time, print.hasTime);
}

JournalStepResult RenameStep(Journal* journal, JournalEntry* entry, uint32_t index,
                             JournalDirection direction) {
    JournalEntryFile& file = entry->files[index];
    const std::string at = direction == kJournalUndo ? file.newPath : file.path;
    const std::string to = direction == kJournalUndo ? file.path : file.newPath;
    if (file.result == kResultUnchanged) return Outcome(kJournalAlready);
    if (file.result == 0) {
        // Pending: known only when the rename plainly did not happen.
        PathStat atOld, atNew;
        if (JournalStatPath(file.path.c_str(), &atOld) && atOld.exists &&
            JournalStatPath(file.newPath.c_str(), &atNew) && !atNew.exists)
            return Outcome(kJournalAlready);
        return Outcome(kJournalNotRecorded);
    }
    uint32_t toState = StateAfter(direction);
    FilePrint from = PrintOf(file, StateBefore(direction));
    FilePrint toPrint = PrintOf(file, toState);
    PathStat atNow, toNow;
    if (!JournalStatPath(at.c_str(), &atNow) || !JournalStatPath(to.c_str(), &toNow))
        return Outcome(kJournalStepFailed, kJournalFailRead);
    if (atNow.exists && toNow.exists && JournalSameFile(at.c_str(), to.c_str())) {
        // Two spellings of one name where case does not count: the listing tells which it has.
        if (NameListed(to)) {
            if (file.state != toState) NoteState(journal, entry, index, toState, to);
            return Outcome(kJournalAlready);
        }
    } else if (toNow.exists) {
        if (!atNow.exists && Fits(toNow, file, toPrint)) {
            if (file.state != toState) NoteState(journal, entry, index, toState, to);
            return Outcome(kJournalAlready);
        }
        return Outcome(kJournalMissing);  // the name to go back to is taken
    }
    if (!atNow.exists) return Outcome(kJournalMissing);
    if (!Fits(atNow, file, from)) return Outcome(kJournalChangedSince);
    if (!JournalRenamePath(at.c_str(), to.c_str()))
        return Outcome(kJournalStepFailed, kJournalFailRename);
    NoteState(journal, entry, index, toState, to);
    return Outcome(kJournalApplied);
}

}  // namespace

JournalRunStart JournalBeginRun(Journal* journal, JournalDirection direction, JournalRun* run) {
    *run = JournalRun{};
    if (!journal || journal->recording || journal->running) return kJournalRunNothing;
    int index = direction == kJournalUndo ? UndoTarget(journal) : RedoTarget(journal);
    if (index < 0) return kJournalRunNothing;
    JournalEntry& entry = journal->entries[(size_t)index];
    // Every stored region of the entry is read back first, those this run writes and those a
    // later run would: a damaged entry is set aside whole before any file is touched.
    for (const JournalEntryFile& file : entry.files) {
        if (file.kind != kRecordTagsBefore || file.result != kResultChanged) continue;
        for (uint32_t state : {kStateUndone, kStateDone}) {
            std::vector<uint8_t> head, tail;
            int loaded = LoadStoredRegions(journal, entry, file, state, &head, &tail);
            if (loaded == 0) return kJournalRunFailed;
            if (loaded < 0) {
                SetEntryAside(journal, (size_t)index, kJournalDataDamaged);
                return kJournalRunDamaged;
            }
        }
    }
    JournalRecord begin{};
    begin.kind = kRecordRunBegin;
    begin.direction = direction == kJournalUndo ? kDirectionUndo : kDirectionRedo;
    if (!AppendRecord(journal, &entry, begin, nullptr, 0, nullptr, 0)) return kJournalRunFailed;
    run->direction = direction;
    run->sequence = entry.sequence;
    uint32_t count = (uint32_t)entry.files.size();
    // Undo goes back over the files from the last one changed, so that a file the change
    // touched twice (or renamed twice) passes its states in reverse; redo goes forward.
    for (uint32_t i = 0; i < count; ++i)
        run->files.push_back(direction == kJournalUndo ? count - 1 - i : i);
    run->tried.assign(count, 0);
    journal->running = 1;
    return kJournalRunReady;
}

int JournalRunSteps(const JournalRun* run) { return run ? (int)run->files.size() : 0; }

std::string JournalStepPath(const Journal* journal, const JournalRun* run, int step) {
    if (!journal || !run || step < 0 || (size_t)step >= run->files.size()) return std::string();
    for (const JournalEntry& entry : journal->entries) {
        if (entry.sequence != run->sequence) continue;
        const JournalEntryFile& file = entry.files[run->files[(size_t)step]];
        if (file.kind == kRecordRenameBefore && run->direction == kJournalUndo) return file.newPath;
        return file.path;
    }
    return std::string();
}

std::string JournalStepTarget(const Journal* journal, const JournalRun* run, int step) {
    if (!journal || !run || step < 0 || (size_t)step >= run->files.size()) return std::string();
    for (const JournalEntry& entry : journal->entries) {
        if (entry.sequence != run->sequence) continue;
        const JournalEntryFile& file = entry.files[run->files[(size_t)step]];
        if (file.kind == kRecordRenameBefore && run->direction == kJournalRedo) return file.newPath;
        return file.path;
    }
    return std::string();
}

JournalStepResult JournalRunStep(Journal* journal, JournalRun* run, int step) {
    if (!journal || !run || !journal->running || step < 0 || (size_t)step >= run->files.size())
        return Outcome(kJournalStepFailed, kJournalFailJournal);
    JournalEntry* entry = FindEntry(journal, run->sequence);
    if (!entry) return Outcome(kJournalStepFailed, kJournalFailJournal);
    run->tried[(size_t)step] = 1;
    uint32_t index = run->files[(size_t)step];
    return entry->files[index].kind == kRecordTagsBefore
               ? TagsStep(journal, entry, index, run->direction)
               : RenameStep(journal, entry, index, run->direction);
}

int JournalEndRun(Journal* journal, JournalRun* run) {
    if (!journal || !run || !journal->running) return 0;
    journal->running = 0;
    JournalEntry* entry = FindEntry(journal, run->sequence);
    if (!entry) return 0;
    for (uint8_t tried : run->tried)
        if (!tried) return 1;  // stopped half way: the next run takes it up
    JournalRecord end{};
    end.kind = kRecordRunEnd;
    end.direction = run->direction == kJournalUndo ? kDirectionUndo : kDirectionRedo;
    return AppendRecord(journal, entry, end, nullptr, 0, nullptr, 0);
}
