// The journal's folder and entry files: opening and checking them, the bounds, recording a
// change. Undo and redo are in journal_undo.cpp.
#include "journal/journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "journal/journal_internal.h"
#include "tags/audio_file.h"
#include "tags/id3v2_format.h"
#include "tags/text_convert.h"

namespace {

const char kLockName[] = "journal.lock";
const char kEntryPrefix[] = "entry-";
const char kEntrySuffix[] = ".vjr";
const size_t kEntryDigits = 10;
const char kAsideSuffix[] = ".damaged";
const int kAsideTries = 100;  // ".damaged", ".damaged-2", ...
const int kCreateTries = 100;  // sequence numbers tried when a name is taken

// What one file adds to an entry beyond its regions: its records' heads, bodies and checks,
// and a few undo and redo records later.
const uint64_t kFileOverhead = 512;
// Room kept for a tag that grows in the change (a first tag, longer texts, new padding).
const uint64_t kGrowthAllowance = 4096;
// The head and the first record of an entry with a label of ordinary length.
const uint64_t kEntryOverhead = 256;
const size_t kMaxLabel = 1024;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The sequence number in an entry file's name (also one set aside); 0 for other names.
uint64_t SequenceOf(const std::string& name, bool* exact) {
    size_t prefix = sizeof kEntryPrefix - 1;
    *exact = false;
    if (name.compare(0, prefix, kEntryPrefix) != 0 || name.size() < prefix + kEntryDigits) return 0;
    uint64_t value = 0;
    for (size_t i = prefix; i < prefix + kEntryDigits; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        value = value * 10 + (uint64_t)(name[i] - '0');
    }
    *exact = name.compare(prefix + kEntryDigits, std::string::npos, kEntrySuffix) == 0;
    return value;
}

std::string EntryName(uint64_t sequence) {
    char name[64];
    snprintf(name, sizeof name, "%s%010llu%s", kEntryPrefix, (unsigned long long)sequence,
             kEntrySuffix);
    return name;
}

// FileListFolder's routine: adds name to the vector at context.
void AddName(const char* name, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(name);
}

// Makes folder and its missing parents.
int MakeFolders(const std::string& folder) {
    PathStat st;
    if (JournalStatPath(folder.c_str(), &st) && st.exists) return st.isFolder;
    if (JournalMakeFolder(folder.c_str())) return 1;
    size_t cut = folder.find_last_of("/\\");
    if (cut == std::string::npos || cut == 0) return 0;
    std::string parent = folder.substr(0, cut);
    if (parent.back() == ':') return 0;  // a drive's root is not made
    return MakeFolders(parent) && JournalMakeFolder(folder.c_str());
}

uint64_t TotalBytes(const Journal* journal) {
    uint64_t total = 0;
    for (const JournalEntry& entry : journal->entries) total += entry.bytes;
    return total;
}

// Removes the entry's file and the entry. A file that cannot be removed now is left for the
// next start, which finds it past the bounds again.
void DropEntry(Journal* journal, size_t index) {
    FileDelete(EntryPath(journal, journal->entries[index].name).c_str());
    journal->entries.erase(journal->entries.begin() + (ptrdiff_t)index);
}

// The entry being recorded is never dropped by the bounds, nor the newest entry: the change
// just made stays undoable even when it alone passes a bound.
size_t Protected(const Journal* journal) { return journal->entries.empty() ? 0 : 1; }

void KeepCount(Journal* journal, int reserve) {
    while (journal->entries.size() > Protected(journal) &&
           (int)journal->entries.size() + reserve > journal->limits.maxChanges)
        DropEntry(journal, 0);
}

// Drops the oldest entries until need more bytes fit; 1 when they do.
int KeepBytes(Journal* journal, uint64_t need) {
    while (journal->entries.size() > Protected(journal) &&
           TotalBytes(journal) + need > journal->limits.maxBytes)
        DropEntry(journal, 0);
    return TotalBytes(journal) + need <= journal->limits.maxBytes;
}

// 1 when the record at offset of an entry file of fileSize bytes, which did not read as whole
// (status), is the torn tail of an append a crash cut short: it runs past the end of the file
// (an append is one write, so a crash leaves a prefix of it), or every byte from it to the end
// is zero (a file whose new length reached the disk before its bytes did). Damage anywhere
// else is no tear.
bool TornTail(FileHandle file, uint64_t offset, uint32_t fileSize, RecordReadStatus status) {
    if (status == kReadTruncated) return true;
    if (status != kReadDamaged) return false;
    uint8_t block[4096];
    for (uint64_t at = offset; at < fileSize;) {
        uint32_t want = (uint32_t)std::min<uint64_t>(sizeof block, fileSize - at);
        uint32_t got = 0;
        if (!FileSeek(file, (uint32_t)at) || !FileRead(file, block, want, &got) || got != want)
            return false;
        for (uint32_t i = 0; i < got; ++i)
            if (block[i] != 0) return false;
        at += got;
    }
    return true;
}

// Reads an entry file into entry, a torn last record cut off (entry->torn); 1 when every
// record before it holds, else 0 and *damage.
int LoadEntry(const std::string& path, uint64_t sequence, JournalEntry* entry,
              JournalDamage* damage) {
    *damage = kJournalDamaged;
    FileHandle file = FileOpenExisting(path.c_str(), 0);
    uint32_t size = 0;
    if (!file) return 0;
    int ok = 0;
    uint8_t head[kEntryHeadSize];
    uint32_t got = 0;
    if (!FileGetSize(file, &size) || !FileSeek(file, 0) ||
        !FileRead(file, head, kEntryHeadSize, &got)) {
        // Unreadable now (another program holds it): not trusted, and reported like damage.
    } else if (got < kEntryHeadSize) {
        *damage = kJournalTruncated;
    } else if (int known = DecodeEntryHead(head); known <= 0) {
        *damage = known < 0 ? kJournalUnknownVersion : kJournalDamaged;
    } else {
        uint64_t at = kEntryHeadSize;
        JournalRecord record;
        for (;;) {
            uint64_t next = at;
            RecordReadStatus status = ReadRecord(file, at, size, &record, &next);
            if (status == kReadEnd) {
                // A file that ends before its start record is what a crash while making it
                // leaves; it holds nothing and is set aside like any cut-short entry.
                ok = entry->begun;
                if (!ok) *damage = kJournalTruncated;
                break;
            }
            if (status != kReadGood) {
                if (entry->begun && TornTail(file, at, size, status)) {
                    // What a crash inside the last append leaves: that record never was, and
                    // the next append cuts it off before it writes.
                    ok = 1;
                    entry->torn = 1;
                    size = (uint32_t)at;
                    break;
                }
                *damage = status == kReadTruncated ? kJournalTruncated : kJournalDamaged;
                break;
            }
            if ((!entry->begun && (record.kind != kRecordBegin || record.sequence != sequence)) ||
                !ApplyRecord(entry, record))
                break;
            at = next;
        }
    }
    FileClose(file);
    entry->sequence = sequence;
    entry->bytes = size;
    return ok;
}

void NoteSetAside(Journal* journal, const std::string& name, JournalDamage damage,
                  const std::string& label) {
    std::string aside = name;
    for (int attempt = 1; attempt <= kAsideTries; ++attempt) {
        std::string candidate = name + kAsideSuffix;
        if (attempt > 1) candidate += "-" + std::to_string(attempt);
        if (JournalRenamePath(EntryPath(journal, name).c_str(),
                              EntryPath(journal, candidate).c_str())) {
            aside = candidate;
            break;
        }
        PathStat st;
        // Only a name that is taken is worth another try.
        if (!JournalStatPath(EntryPath(journal, candidate).c_str(), &st) || !st.exists) break;
    }
    journal->setAside.push_back({aside, damage, label});
}

// Makes the entry of the change being recorded, at its first file.
int MakeEntry(Journal* journal) {
    if (journal->entryMade) return 1;
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        JournalEntry entry{};
        entry.sequence = journal->nextSequence++;
        entry.name = EntryName(entry.sequence);
        std::string path = EntryPath(journal, entry.name);
        FileHandle file = FileCreateNew(path.c_str());
        if (!file) {
            PathStat st;
            if (JournalStatPath(path.c_str(), &st) && st.exists) continue;  // taken: the next
            return 0;
        }
        JournalRecord begin{};
        begin.kind = kRecordBegin;
        begin.sequence = entry.sequence;
        begin.changeKind = journal->changeKind;
        begin.label = journal->label;
        std::string bytes = EncodeEntryHead() + EncodeRecord(begin);
        int ok = FileWrite(file, bytes.data(), (uint32_t)bytes.size()) && FileFlush(file);
        FileClose(file);
        if (!ok || !ApplyRecord(&entry, begin)) {
            FileDelete(path.c_str());
            return 0;
        }
        entry.bytes = bytes.size();
        journal->entries.push_back(entry);
        journal->entryMade = 1;
        return 1;
    }
    return 0;
}

JournalAfterResult FinishPending(Journal* journal);

// 1 when need more bytes could be kept in the entry being recorded: every other entry may be
// dropped for them, but only once a file really changes (MakeRoom).
int RoomFor(const Journal* journal, uint64_t need) {
    uint64_t recording = journal->entryMade ? journal->entries.back().bytes : kEntryOverhead;
    return recording + need <= journal->limits.maxBytes;
}

// A file of the change being recorded really changed: that ends what Redo could do, and the
// oldest entries make way for the new one and need more bytes (its After).
void MakeRoom(Journal* journal, uint64_t need) {
    for (size_t i = journal->entries.size() - 1; i-- > 0;)
        if (journal->entries[i].state == kEntryUndone) DropEntry(journal, i);
    KeepCount(journal, 0);
    KeepBytes(journal, need);
}

// The file of the last Before, while its After is still to come; nullptr when there is none.
JournalEntryFile* PendingFile(Journal* journal) {
    if (!journal || !journal->recording || !journal->entryMade) return nullptr;
    JournalEntry& entry = journal->entries.back();
    if (entry.files.empty() || entry.files.back().result != 0) return nullptr;
    return &entry.files.back();
}

}  // namespace

// ---- shared inside the journal -----------------------------------------------------------

bool SamePrint(const FilePrint& a, const FilePrint& b) {
    return a.size == b.size && a.headLength == b.headLength && a.tailLength == b.tailLength &&
           a.headHash == b.headHash && a.tailHash == b.tailHash && a.hasTime == b.hasTime &&
           (!a.hasTime || a.time == b.time);
}

int NameListed(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return 0;
    std::vector<std::string> names;
    if (!JournalListFolder(path.substr(0, cut == 0 ? 1 : cut).c_str(), &names)) return 0;
    return std::find(names.begin(), names.end(), path.substr(cut + 1)) != names.end() ? 1 : 0;
}

std::string EntryPath(const Journal* journal, const std::string& name) {
    return journal->folder + kJournalSeparator + name;
}

bool RecordFollows(const JournalEntry& entry, const JournalRecord& record) {
    const JournalEntryFile* last = entry.files.empty() ? nullptr : &entry.files.back();
    bool pending = last && last->result == 0;
    switch (record.kind) {
        case kRecordBegin: return !entry.begun;
        case kRecordTagsBefore:
        case kRecordRenameBefore:
            return entry.begun && !entry.closed && !entry.ran && !pending &&
                   record.index == entry.files.size();
        case kRecordTagsAfter:
        case kRecordRenameAfter: {
            uint32_t kind =
                record.kind == kRecordTagsAfter ? kRecordTagsBefore : kRecordRenameBefore;
            if (!entry.begun || entry.closed || entry.ran || !pending || last->kind != kind ||
                record.index != entry.files.size() - 1)
                return false;
            // Regions around the same audio: a change that left it a different length is
            // never recorded as one the journal can take back.
            return !(kind == kRecordTagsBefore && record.result == kResultChanged &&
                     MiddleLength(record.print) != MiddleLength(last->before));
        }
        case kRecordClose:
            return entry.begun && !entry.closed && !entry.ran && !pending &&
                   record.fileCount == entry.files.size();
        case kRecordRunBegin: return entry.begun != 0;
        case kRecordFileState:
            return entry.runOpen && record.index < entry.files.size() &&
                   entry.files[record.index].result == kResultChanged;
        case kRecordRunEnd: return entry.runOpen && record.direction == entry.runDirection;
    }
    return false;
}

bool ApplyRecord(JournalEntry* entry, const JournalRecord& record) {
    if (!RecordFollows(*entry, record)) return false;
    switch (record.kind) {
        case kRecordBegin:
            entry->begun = 1;
            entry->changeKind = record.changeKind;
            entry->label = record.label;
            break;
        case kRecordTagsBefore:
        case kRecordRenameBefore: {
            JournalEntryFile file{};
            file.kind = record.kind;
            file.path = record.path;
            file.newPath = record.newPath;
            file.isFolder = record.isFolder;
            file.before = record.print;
            file.beforeData = record.dataOffset;
            entry->files.push_back(file);
            break;
        }
        case kRecordTagsAfter:
        case kRecordRenameAfter: {
            JournalEntryFile& last = entry->files.back();
            last.after = record.print;
            last.afterData = record.dataOffset;
            last.result = record.result;
            last.state = kStateDone;
            break;
        }
        case kRecordClose: entry->closed = 1; break;
        case kRecordRunBegin:
            entry->ran = 1;
            entry->runOpen = 1;
            entry->runDirection = record.direction;
            entry->state = record.direction == kDirectionUndo ? kEntryUndoing : kEntryRedoing;
            break;
        case kRecordFileState: {
            JournalEntryFile& file = entry->files[record.index];
            file.state = record.state;
            file.hasState = 1;
            file.stateTime = record.time;
            file.stateHasTime = record.hasTime;
            break;
        }
        case kRecordRunEnd:
            entry->runOpen = 0;
            entry->state = record.direction == kDirectionUndo ? kEntryUndone : kEntryDone;
            break;
    }
    return true;
}

namespace {

// The kill test's hook inside an append (JournalAppendStopArm).
int g_stopAt = 0;
void (*g_stop)() = nullptr;

// Writes bytes at the open file's position in one call; with the kill test's hook armed for
// this append, in two, its first part flushed and the hook called between them.
int WriteRecordBytes(FileHandle file, const std::string& bytes) {
    if (g_stopAt > 0 && --g_stopAt == 0 && g_stop) {
        uint32_t first = (uint32_t)bytes.size() / 2;
        if (!FileWrite(file, bytes.data(), first) || !FileFlush(file)) return 0;
        g_stop();
        return FileWrite(file, bytes.data() + first, (uint32_t)bytes.size() - first);
    }
    return FileWrite(file, bytes.data(), (uint32_t)bytes.size());
}

}  // namespace

void JournalAppendStopArm(int nth, void (*stop)()) {
    g_stopAt = nth > 0 ? nth : 0;
    g_stop = stop;
}

int AppendRecord(Journal* journal, JournalEntry* entry, JournalRecord record, const uint8_t* data1,
                 uint32_t length1, const uint8_t* data2, uint32_t length2) {
    if (entry->broken) return 0;
    record.dataLength = (uint64_t)length1 + length2;
    // Only what replay takes goes to disk: a record the entry's next start would refuse would
    // turn the whole entry unreadable, and say a file is recorded when it is not.
    if (!RecordHolds(record) || !RecordFollows(*entry, record)) return 0;
    std::string bytes = EncodeRecord(record);
    if (bytes.size() > (uint64_t)kRecordHeadSize + kMaxRecordBody + kRecordCheckSize) return 0;
    const uint64_t recordLength = bytes.size();
    // One write for the record and its data, so that a crash inside it tears this record
    // alone, which the next start cuts off.
    if (entry->bytes + recordLength + record.dataLength > 0xFFFFFFFFull) return 0;
    bytes.append((const char*)data1, length1);
    bytes.append((const char*)data2, length2);
    FileHandle file = FileOpenExisting(EntryPath(journal, entry->name).c_str(), 1);
    if (!file) return 0;
    uint32_t size = 0;
    int ok = 0;
    // Only this process writes the entry (it holds the folder); a length that is not ours
    // means the file is no longer the one we know, and nothing more goes into it. The one
    // exception is the torn tail the entry was read with, cut off here first.
    if (!FileGetSize(file, &size)) {
        // Not known now: nothing written.
    } else if (size != entry->bytes && !(entry->torn && size > entry->bytes)) {
        entry->broken = 1;
    } else if (size != entry->bytes &&
               !(FileSeek(file, (uint32_t)entry->bytes) && FileTruncate(file) && FileFlush(file))) {
        // The torn tail is still there: nothing written.
    } else {
        entry->torn = 0;
        ok = FileSeek(file, (uint32_t)entry->bytes) && WriteRecordBytes(file, bytes) &&
             FileFlush(file);
        // A record cut short is a torn tail the next start cuts off; cut it now all the same,
        // so that the next record follows the last whole one.
        if (!ok &&
            !(FileSeek(file, (uint32_t)entry->bytes) && FileTruncate(file) && FileFlush(file)))
            entry->torn = 1;
    }
    FileClose(file);  // after the flush the record is on disk whatever the close says
    if (!ok) return 0;
    record.dataOffset = entry->bytes + recordLength;
    entry->bytes += recordLength + record.dataLength;
    ApplyRecord(entry, record);
    return 1;
}

void SetEntryAside(Journal* journal, size_t index, JournalDamage damage) {
    JournalEntry& entry = journal->entries[index];
    NoteSetAside(journal, entry.name, damage, entry.label);
    journal->entries.erase(journal->entries.begin() + (ptrdiff_t)index);
}

JournalEntry* FindEntry(Journal* journal, uint64_t sequence) {
    for (JournalEntry& entry : journal->entries)
        if (entry.sequence == sequence) return &entry;
    return nullptr;
}

int ReadRange(FileHandle file, uint64_t offset, uint32_t length, std::vector<uint8_t>* out) {
    out->assign(length, 0);
    if (length == 0) return 1;
    if (offset > 0xFFFFFFFFull) return 0;
    uint32_t got = 0;
    return FileSeek(file, (uint32_t)offset) && FileRead(file, out->data(), length, &got) &&
                   got == length
               ? 1
               : 0;
}

int ReadRegions(const char* path, FileRegions* out) {
    *out = FileRegions{};
    PathStat st;
    if (!JournalStatPath(path, &st) || !st.exists || st.isFolder) return 0;
    FileHandle file = FileOpenExisting(path, 0);
    if (!file) return 0;
    uint32_t size = 0, head = 0, tail = 0;
    int ok = FileGetSize(file, &size) && TagRegions(file, size, &head, &tail) &&
             ReadRange(file, 0, head, &out->head) && ReadRange(file, size - tail, tail, &out->tail);
    FileClose(file);
    if (!ok) return 0;
    FilePrint& print = out->print;
    print.size = size;
    print.time = st.writeTime;
    print.hasTime = (uint32_t)st.hasTime;
    print.headLength = head;
    print.tailLength = tail;
    print.headHash = HashBytes(kHashStart, out->head.data(), head);
    print.tailHash = HashBytes(kHashStart, out->tail.data(), tail);
    return 1;
}

// ---- opening ------------------------------------------------------------------------------

JournalLimits JournalDefaultLimits() { return {kJournalMaxChanges, kJournalMaxBytes}; }

JournalOpenResult JournalOpen(const char* folder, const JournalLimits& limits, Journal** out) {
    *out = nullptr;
    if (!folder || !*folder) return kJournalNoFolder;
    std::string path = folder;
    while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
    if (!MakeFolders(path)) return kJournalNoFolder;
    Journal* journal = new Journal{};
    journal->folder = path;
    journal->limits = limits;
    journal->nextSequence = 1;
    journal->lock = JournalLockFolder(EntryPath(journal, kLockName).c_str());
    if (!journal->lock) {
        delete journal;
        return kJournalBusy;
    }
    std::vector<std::string> names;
    if (!FileListFolder(path.c_str(), kEntryPrefix, AddName, &names)) {
        JournalUnlockFolder(journal->lock);
        delete journal;
        return kJournalNoFolder;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        bool exact = false;
        uint64_t sequence = SequenceOf(name, &exact);
        if (sequence >= journal->nextSequence) journal->nextSequence = sequence + 1;
        if (!exact || sequence == 0) continue;
        JournalEntry entry{};
        entry.name = name;
        JournalDamage damage;
        if (LoadEntry(EntryPath(journal, name), sequence, &entry, &damage)) {
            // A change that crashed before its first file was recorded holds nothing to undo.
            if (entry.files.empty()) FileDelete(EntryPath(journal, name).c_str());
            else journal->entries.push_back(entry);
        }
        else NoteSetAside(journal, name, damage, entry.begun ? entry.label : std::string());
    }
    KeepCount(journal, 0);
    KeepBytes(journal, 0);
    *out = journal;
    return kJournalOpened;
}

void JournalClose(Journal* journal) {
    if (!journal) return;
    JournalUnlockFolder(journal->lock);
    delete journal;
}

std::vector<JournalSetAside> JournalTakeSetAside(Journal* journal) {
    std::vector<JournalSetAside> taken;
    if (journal) taken.swap(journal->setAside);
    return taken;
}

const char* JournalFolder(const Journal* journal) { return journal ? journal->folder.c_str() : ""; }

int JournalEntryCount(const Journal* journal) { return journal ? (int)journal->entries.size() : 0; }

uint64_t JournalBytes(const Journal* journal) { return journal ? TotalBytes(journal) : 0; }

// ---- recording ---------------------------------------------------------------------------

uint64_t JournalEstimateTags(const char* path) {
    // Asked of every file before a run, so only the tag header is read: the size it declares
    // bounds the tag (a size of bytes that are not seven-bit bounds nothing, and the frames are
    // measured), and an ID3v1 block is counted whether there is one or not.
    uint64_t estimate =
        kFileOverhead + kGrowthAllowance + 4 * (uint64_t)kId3v1Size + (path ? 2 * strlen(path) : 0);
    FileHandle file = path ? FileOpenExisting(path, 0) : nullptr;
    if (!file) return estimate;
    uint32_t size = 0, got = 0;
    uint8_t bytes[kId3HeaderSize];
    TagHead head;
    uint64_t start = 0;
    if (FileGetSize(file, &size) && FileSeek(file, 0) &&
        FileRead(file, bytes, kId3HeaderSize, &got)) {
        DecodeTagHead(bytes, got, &head);
        uint32_t measured = 0, tail = 0;
        if (head.present && !head.sizeValid && TagRegions(file, size, &measured, &tail)) {
            start = measured;
        } else if (head.cut || (head.present && !head.sizeValid)) {
            start = size;
        } else if (head.present) {
            start = head.audioStart < size ? head.audioStart : size;
        }
    }
    FileClose(file);
    // The old tag, and a new one of about its size (the allowance covers growth).
    return estimate + 2 * start;
}

uint64_t JournalEstimateRename(const char* oldPath, const char* newPath) {
    return kFileOverhead + (oldPath ? strlen(oldPath) : 0) + (newPath ? strlen(newPath) : 0);
}

int JournalHasRoomFor(const Journal* journal, uint64_t estimate) {
    if (!journal) return 0;
    return estimate + kEntryOverhead <= journal->limits.maxBytes ? 1 : 0;
}

int JournalBeginChange(Journal* journal, uint32_t kind, const char* label) {
    if (!journal || journal->recording || journal->running) return 0;
    journal->recording = 1;
    journal->entryMade = 0;
    journal->changeKind = kind;
    journal->label = label ? label : "";
    // A menu text; kept well inside what a record's body may hold.
    journal->label.resize(Utf8Fit(journal->label.data(), journal->label.size(), kMaxLabel));
    return 1;
}

JournalRecordResult JournalTagsBefore(Journal* journal, const char* path) {
    if (!journal || !journal->recording || !path || !*path) return kJournalNotWritten;
    if (PendingFile(journal) && FinishPending(journal) == kJournalAfterFailed)
        return kJournalNotWritten;
    FileRegions regions;
    if (!ReadRegions(path, &regions)) return kJournalNotRead;
    const FilePrint& print = regions.print;
    uint64_t regionBytes = (uint64_t)print.headLength + print.tailLength;
    // The old regions now, and room for new ones of their size and a little more after the
    // write, so that the After is not the record that passes the bound.
    uint64_t need = kFileOverhead + strlen(path) + 2 * regionBytes + kGrowthAllowance;
    if (!RoomFor(journal, need)) return kJournalFull;
    if (!MakeEntry(journal)) return kJournalNotWritten;
    JournalEntry& entry = journal->entries.back();
    JournalRecord record{};
    record.kind = kRecordTagsBefore;
    record.index = (uint32_t)entry.files.size();
    record.path = path;
    record.print = print;
    if (!AppendRecord(journal, &entry, record, regions.head.data(), print.headLength,
                      regions.tail.data(), print.tailLength))
        return kJournalNotWritten;
    return kJournalRecorded;
}

JournalRecordResult JournalRenameBefore(Journal* journal, const char* oldPath,
                                        const char* newPath) {
    if (!journal || !journal->recording || !oldPath || !*oldPath || !newPath || !*newPath)
        return kJournalNotWritten;
    if (PendingFile(journal) && FinishPending(journal) == kJournalAfterFailed)
        return kJournalNotWritten;
    PathStat st;
    if (!JournalStatPath(oldPath, &st) || !st.exists) return kJournalNotRead;
    if (!RoomFor(journal, JournalEstimateRename(oldPath, newPath))) return kJournalFull;
    if (!MakeEntry(journal)) return kJournalNotWritten;
    JournalEntry& entry = journal->entries.back();
    JournalRecord record{};
    record.kind = kRecordRenameBefore;
    record.index = (uint32_t)entry.files.size();
    record.path = oldPath;
    record.newPath = newPath;
    record.isFolder = (uint32_t)st.isFolder;
    // A folder's time changes with what is in it, so only a file's is kept to check; a
    // folder is known by its identity, so that its undo renames that folder and no other.
    if (!st.isFolder) {
        record.print.size = st.size;
        record.print.time = st.writeTime;
        record.print.hasTime = (uint32_t)st.hasTime;
    } else {
        record.print.headHash = st.identity;
    }
    if (!AppendRecord(journal, &entry, record, nullptr, 0, nullptr, 0)) return kJournalNotWritten;
    return kJournalRecorded;
}

JournalAfterResult JournalTagsAfter(Journal* journal) {
    JournalEntryFile* file = PendingFile(journal);
    if (!file || file->kind != kRecordTagsBefore) return kJournalAfterFailed;
    FileRegions regions;
    JournalRecord record{};
    record.kind = kRecordTagsAfter;
    record.index = (uint32_t)journal->entries.back().files.size() - 1;
    const uint8_t* head = nullptr;
    const uint8_t* tail = nullptr;
    if (!ReadRegions(file->path.c_str(), &regions)) {
        record.result = kResultNotUndoable;  // gone, or unreadable: nothing to check it by
    } else if (SamePrint(regions.print, file->before)) {
        record.result = kResultUnchanged;
        record.print = regions.print;
    } else if (MiddleLength(regions.print) != MiddleLength(file->before)) {
        record.result = kResultNotUndoable;
        record.print = regions.print;
    } else {
        record.result = kResultChanged;
        record.print = regions.print;
        head = regions.head.data();
        tail = regions.tail.data();
    }
    if (record.result != kResultUnchanged)
        MakeRoom(journal, kFileOverhead + (head ? (uint64_t)record.print.headLength +
                                                      record.print.tailLength
                                                : 0));
    uint32_t headLength = head ? record.print.headLength : 0;
    uint32_t tailLength = tail ? record.print.tailLength : 0;
    if (!AppendRecord(journal, &journal->entries.back(), record, head, headLength, tail,
                      tailLength))
        return kJournalAfterFailed;
    return record.result == kResultChanged     ? kJournalAfterChanged
           : record.result == kResultUnchanged ? kJournalAfterUnchanged
                                               : kJournalAfterNotUndoable;
}

JournalAfterResult JournalRenameAfter(Journal* journal) {
    JournalEntryFile* file = PendingFile(journal);
    if (!file || file->kind != kRecordRenameBefore) return kJournalAfterFailed;
    PathStat atOld, atNew;
    JournalRecord record{};
    record.kind = kRecordRenameAfter;
    record.index = (uint32_t)journal->entries.back().files.size() - 1;
    record.result = kResultUnchanged;
    if (JournalStatPath(file->path.c_str(), &atOld) &&
        JournalStatPath(file->newPath.c_str(), &atNew) && atNew.exists) {
        // Where the system ignores case, a rename of the case alone leaves both spellings
        // naming one file: the folder's listing tells which name it has.
        bool moved = !atOld.exists || (JournalSameFile(file->path.c_str(), file->newPath.c_str()) &&
                                       NameListed(file->newPath));
        if (moved) {
            record.result = kResultChanged;
            if (!file->isFolder) {
                record.print.size = atNew.size;
                record.print.time = atNew.writeTime;
                record.print.hasTime = (uint32_t)atNew.hasTime;
            } else {
                record.print.headHash = atNew.identity;
            }
        }
    }
    if (record.result == kResultChanged) MakeRoom(journal, kFileOverhead);
    if (!AppendRecord(journal, &journal->entries.back(), record, nullptr, 0, nullptr, 0))
        return kJournalAfterFailed;
    return record.result == kResultChanged ? kJournalAfterChanged : kJournalAfterUnchanged;
}

namespace {

JournalAfterResult FinishPending(Journal* journal) {
    JournalEntryFile* file = PendingFile(journal);
    if (!file) return kJournalAfterFailed;
    return file->kind == kRecordTagsBefore ? JournalTagsAfter(journal)
                                           : JournalRenameAfter(journal);
}

}  // namespace

int JournalEndChange(Journal* journal) {
    if (!journal || !journal->recording) return 0;
    if (PendingFile(journal)) FinishPending(journal);
    int ok = 1;
    if (journal->entryMade) {
        JournalEntry& entry = journal->entries.back();
        bool undoable = false;
        for (const JournalEntryFile& file : entry.files)
            if (file.result != kResultUnchanged) undoable = true;
        if (!undoable) {
            DropEntry(journal, journal->entries.size() - 1);
        } else {
            JournalRecord close{};
            close.kind = kRecordClose;
            close.fileCount = (uint32_t)entry.files.size();
            ok = AppendRecord(journal, &entry, close, nullptr, 0, nullptr, 0);
        }
    }
    journal->recording = 0;
    journal->entryMade = 0;
    KeepCount(journal, 0);
    KeepBytes(journal, 0);
    return ok;
}

// ---- what Undo and Redo act on -------------------------------------------------------------

int UndoTarget(const Journal* journal) {
    for (size_t i = journal->entries.size(); i-- > 0;)
        if (journal->entries[i].state != kEntryUndone) return (int)i;
    return -1;
}

int RedoTarget(const Journal* journal) {
    size_t first = 0;
    for (size_t i = journal->entries.size(); i-- > 0;)
        if (journal->entries[i].state == kEntryDone) {
            first = i + 1;
            break;
        }
    return first < journal->entries.size() ? (int)first : -1;
}

int JournalCanUndo(const Journal* journal) {
    return journal && !journal->recording && UndoTarget(journal) >= 0 ? 1 : 0;
}

int JournalCanRedo(const Journal* journal) {
    return journal && !journal->recording && RedoTarget(journal) >= 0 ? 1 : 0;
}

int JournalNextLabel(const Journal* journal, JournalDirection direction, uint32_t* kind,
                     std::string* label) {
    if (!journal) return 0;
    int index = direction == kJournalUndo ? UndoTarget(journal) : RedoTarget(journal);
    if (index < 0) return 0;
    if (kind) *kind = journal->entries[(size_t)index].changeKind;
    if (label) *label = journal->entries[(size_t)index].label;
    return 1;
}
