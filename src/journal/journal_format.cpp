// Encoding and decoding of the entry file's head and records, side by side.
#include "journal/journal_format.h"

#include <cstring>

// Every entry file starts with these bytes, and DecodeEntryHead rejects a head whose first bytes
// differ before it looks at anything else.
const uint8_t kEntryMagic[kEntryMagicSize] = {'V', 'e', 'l', 'm', 'J', 'r', 'n', 'l'};

namespace {

const uint64_t kHashPrime = 0x100000001B3ull;

// Lowest byte first, so the file does not depend on the host's byte order; 0x01020304 goes out as
// 04 03 02 01, and GetU32 reads it back the same way.
void PutU32(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back((char)(uint8_t)(value >> (8 * i)));
}

void PutU64(std::string* out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out->push_back((char)(uint8_t)(value >> (8 * i)));
}

// A 4-byte length and then the bytes, with no terminator: "ab" takes 6 bytes, and
// BodyReader::String reads them back the same way.
void PutString(std::string* out, const std::string& text) {
    PutU32(out, (uint32_t)text.size());
    out->append(text);
}

// The field order must stay the same as in BodyReader::Print, or every field after a change would
// be read into the wrong member.
void PutFingerprint(std::string* out, const FilePrint& print) {
    PutU64(out, print.size);
    PutU64(out, print.time);
    PutU32(out, print.hasTime);
    PutU32(out, print.headLength);
    PutU32(out, print.tailLength);
    PutU64(out, print.headHash);
    PutU64(out, print.tailHash);
}

uint32_t GetU32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The low word comes first, matching PutU64.
uint64_t GetU64(const uint8_t* p) { return (uint64_t)GetU32(p) | (uint64_t)GetU32(p + 4) << 32; }

// Reads a body field by field; any read past its end marks the body bad.
struct BodyReader {
    const uint8_t* bytes;
    uint32_t length;
    // Bytes consumed so far; it never exceeds length.
    uint32_t at;
    // Once set it stays set, so every later read fails too.
    bool bad;

    // length - at cannot wrap because at never passes length, and it avoids overflow in at +
    // count. For example, with length 10 and at 8, a take of 4 fails because 2 < 4.
    bool Take(uint32_t count) {
        if (bad || length - at < count) {
            bad = true;
            return false;
        }
        at += count;
        return true;
    }
    // On failure this returns 0. DecodeBody discards the value anyway, because it checks bad once
    // after reading every field.
    uint32_t U32() { return Take(4) ? GetU32(bytes + at - 4) : 0; }
    uint64_t U64() { return Take(8) ? GetU64(bytes + at - 8) : 0; }
    std::string String() {
        // A length that claims more bytes than the body has left gives an empty string and marks
        // the body bad.
        uint32_t size = U32();
        if (!Take(size)) return std::string();
        return std::string((const char*)bytes + at - size, size);
    }
    FilePrint Print() {
        FilePrint print;
        print.size = U64();
        print.time = U64();
        print.hasTime = U32();
        print.headLength = U32();
        print.tailLength = U32();
        print.headHash = U64();
        print.tailHash = U64();
        return print;
    }
};

// A stored flag must be exactly 0 or 1; any other value counts as damage, not as true.
bool Flag(uint32_t value) { return value == 0 || value == 1; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// 1 for a part of a path that climbs to the parent or names the folder itself: "." and "..",
// and as Windows reads them, any part of dots and spaces only.
bool ClimbingPart(const std::string& part) {
    // The empty part is not a climbing part here; GoodPath rejects empty parts on its own.
    if (part.empty()) return false;
    for (char c : part)
        if (c != '.' && c != ' ') return false;
    return true;
}

// Where the parts of a full path start: past "X:\", "\\server\share\" or "/"; npos for a
// path that is not full.
size_t RootLength(const std::string& path) {
    // "C:\a" gives 3. "C:" alone falls through every branch and gives npos.
    if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return 3;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        size_t server = path.find_first_of("/\\", 2);
        // "\\\x" has no server name (the separator sits at index 2), so it is not a full path.
        if (server == std::string::npos || server == 2) return std::string::npos;
        size_t share = path.find_first_of("/\\", server + 1);
        if (share == std::string::npos || share == server + 1) return std::string::npos;
        // For "\\srv\sh\x" this gives 8, the index of 'x'.
        return share + 1;
    }
    // path[0] is only safe because GoodPath rejects an empty path before calling this.
    if (IsSeparator(path[0])) return 1;
    return std::string::npos;
}

// A path the journal may act on: a full path to a file or folder, its parts named (none
// empty, none that climbs), no zero byte inside. The journal only ever records such paths; an
// entry holding another was not written by it.
bool GoodPath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    size_t at = RootLength(path);
    // A root alone, such as "C:\" or "/", names no file or folder.
    if (at == std::string::npos || at >= path.size()) return false;
    for (;;) {
        size_t cut = path.find_first_of("/\\", at);
        std::string part = path.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
        // This catches doubled separators ("C:\a\\b") and a trailing one ("C:\a\"), since both
        // leave an empty part.
        if (part.empty() || ClimbingPart(part)) return false;
        if (cut == std::string::npos) return true;
        at = cut + 1;
    }
}

// The folder a path's last part is in, with its separator.
std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    // "C:\m\a.mp3" gives "C:\m\", and a path with no separator gives "".
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A rename the program makes: a file keeps its folder or goes into a folder inside it (a
// rename's name may name subfolders), a folder keeps its parent; never the same name.
bool GoodRename(const std::string& from, const std::string& to, uint32_t isFolder) {
    const std::string folder = FolderOf(from);
    // The comparison is a prefix check. "C:\m\a.mp3" to "C:\m\sub\a.mp3" passes here for a file.
    if (folder.empty() || to == from || to.compare(0, folder.size(), folder) != 0) return false;
    // A folder must stay in exactly the same parent, so "C:\m\x" to "C:\m\y" passes but "C:\m\x"
    // to "C:\m\s\y" does not.
    return !isFolder || FolderOf(to) == folder;
}

bool GoodPrint(const FilePrint& print) {
    // The sum is taken in 64 bits so that two 32-bit lengths cannot wrap. For example, head 10 and
    // tail 128 with size 100 fails.
    return Flag(print.hasTime) && (uint64_t)print.headLength + print.tailLength <= print.size;
}

// Decodes the body of a record whose kind is set; false when it does not hold what that kind
// holds, exactly.
bool DecodeBody(const uint8_t* body, uint32_t length, JournalRecord* record) {
    // record->kind must already be set; ReadRecord sets it from the record head.
    BodyReader in = {body, length, 0, false};
    switch (record->kind) {
        case kRecordBegin:
            record->sequence = in.U64();
            record->changeKind = in.U32();
            record->label = in.String();
            break;
        case kRecordTagsBefore:
            record->index = in.U32();
            record->path = in.String();
            record->print = in.Print();
            break;
        case kRecordTagsAfter:
        case kRecordRenameAfter:
            record->index = in.U32();
            record->result = in.U32();
            record->print = in.Print();
            break;
        case kRecordRenameBefore:
            record->index = in.U32();
            record->path = in.String();
            record->newPath = in.String();
            record->isFolder = in.U32();
            record->print = in.Print();
            break;
        case kRecordClose: record->fileCount = in.U32(); break;
        case kRecordRunBegin:
        case kRecordRunEnd: record->direction = in.U32(); break;
        case kRecordFileState:
            record->index = in.U32();
            record->state = in.U32();
            record->time = in.U64();
            record->hasTime = in.U32();
            break;
        // An unknown kind makes ReadRecord report the record as damaged.
        default: return false;
    }
    // at == length rejects trailing bytes the kind does not use, and RecordHolds then applies the
    // rules for each kind.
    return !in.bad && in.at == length && RecordHolds(*record);
}

}  // namespace

bool RecordHolds(const JournalRecord& record) {
    switch (record.kind) {
        // A Begin's sequence, kind and label come from the caller, so there is nothing here to
        // check them against.
        case kRecordBegin: return true;
        case kRecordTagsBefore:
            // A Before stores the old head and tail regions as its data, so the data must be
            // exactly their two lengths.
            return GoodPath(record.path) && GoodPrint(record.print) &&
                   record.dataLength ==
                       (uint64_t)record.print.headLength + record.print.tailLength;
        case kRecordTagsAfter:
            // The result must fall between kResultChanged and kResultNotUndoable. Only a changed
            // file stores its new regions for a redo; any other result stores no data.
            return record.result >= kResultChanged && record.result <= kResultNotUndoable &&
                   GoodPrint(record.print) &&
                   record.dataLength ==
                       (record.result == kResultChanged
                            ? (uint64_t)record.print.headLength + record.print.tailLength
                            : 0);
        case kRecordRenameBefore:
            return GoodPath(record.path) && GoodPath(record.newPath) && Flag(record.isFolder) &&
                   GoodRename(record.path, record.newPath, record.isFolder) &&
                   GoodPrint(record.print) && record.dataLength == 0;
        case kRecordRenameAfter:
            // A rename either happened or did not, so only those two results hold.
            return (record.result == kResultChanged || record.result == kResultUnchanged) &&
                   GoodPrint(record.print) && record.dataLength == 0;
        case kRecordClose: return record.dataLength == 0;
        case kRecordRunBegin:
        case kRecordRunEnd:
            return (record.direction == kDirectionUndo || record.direction == kDirectionRedo) &&
                   record.dataLength == 0;
        case kRecordFileState:
            return (record.state == kStateDone || record.state == kStateUndone) &&
                   Flag(record.hasTime) && record.dataLength == 0;
    }
    return false;
}

// The hash runs on from a given value, so callers can chain it over several pieces. Each byte is
// XORed in and then multiplied, with wrap modulo 2^64. A length of 0 returns hash unchanged.
uint64_t HashBytes(uint64_t hash, const void* bytes, size_t length) {
    const uint8_t* p = (const uint8_t*)bytes;
    for (size_t i = 0; i < length; ++i) {
        hash ^= p[i];
        hash *= kHashPrime;
    }
    return hash;
}

std::string EncodeEntryHead() {
    std::string head((const char*)kEntryMagic, kEntryMagicSize);
    PutU32(&head, kEntryVersion);
    // A 32-bit check (the low half of the hash) over the magic and version. DecodeEntryHead reads
    // these fields at kHeadMagic, kHeadVersion and kHeadCheck, so those offsets must follow this
    // order.
    PutU32(&head, (uint32_t)HashBytes(kHashStart, head.data(), head.size()));
    return head;
}

// head must hold a full entry head, since its length is not checked here. The result is 1 for a
// good head, 0 for a damaged one and -1 for an intact head of another version. The check is tested
// before the version, so a torn version field reads as damage.
int DecodeEntryHead(const uint8_t* head) {
    if (memcmp(head + kHeadMagic, kEntryMagic, kEntryMagicSize) != 0) return 0;
    if (GetU32(head + kHeadCheck) != (uint32_t)HashBytes(kHashStart, head, kHeadCheck)) return 0;
    return GetU32(head + kHeadVersion) == kEntryVersion ? 1 : -1;
}

// The layout is kind, body length, data length, body, then a 64-bit hash of everything before it.
// The data of dataLength bytes is expected right after the hash (ReadRecord's dataOffset) and is
// not covered by this hash.
std::string EncodeRecord(const JournalRecord& record) {
    std::string body;
    switch (record.kind) {
        case kRecordBegin:
            PutU64(&body, record.sequence);
            PutU32(&body, record.changeKind);
            PutString(&body, record.label);
            break;
        case kRecordTagsBefore:
            PutU32(&body, record.index);
            PutString(&body, record.path);
            PutFingerprint(&body, record.print);
            break;
        case kRecordTagsAfter:
        case kRecordRenameAfter:
            PutU32(&body, record.index);
            PutU32(&body, record.result);
            PutFingerprint(&body, record.print);
            break;
        case kRecordRenameBefore:
            PutU32(&body, record.index);
            PutString(&body, record.path);
            PutString(&body, record.newPath);
            PutU32(&body, record.isFolder);
            PutFingerprint(&body, record.print);
            break;
        case kRecordClose: PutU32(&body, record.fileCount); break;
        case kRecordRunBegin:
        case kRecordRunEnd: PutU32(&body, record.direction); break;
        case kRecordFileState:
            PutU32(&body, record.index);
            PutU32(&body, record.state);
            PutU64(&body, record.time);
            PutU32(&body, record.hasTime);
            break;
    }
    std::string out;
    PutU32(&out, record.kind);
    PutU32(&out, (uint32_t)body.size());
    PutU64(&out, record.dataLength);
    out += body;
    PutU64(&out, HashBytes(kHashStart, out.data(), out.size()));
    return out;
}

// On kReadGood, *next is the offset of the following record; on any other result it is left
// untouched.
RecordReadStatus ReadRecord(FileHandle file, uint64_t offset, uint64_t fileSize,
                            JournalRecord* record, uint64_t* next) {
    *record = JournalRecord{};
    // Ending exactly on a record boundary is the clean end of the entry.
    if (offset == fileSize) return kReadEnd;
    if (offset > fileSize || fileSize - offset < kRecordHeadSize) return kReadTruncated;
    uint8_t head[kRecordHeadSize];
    uint32_t got = 0;
    if (!FileSeek(file, (uint32_t)offset) || !FileRead(file, head, kRecordHeadSize, &got))
        return kReadFailed;
    if (got != kRecordHeadSize) return kReadTruncated;
    uint32_t bodyLength = GetU32(head + kRecordBodyLength);
    // The body length is bounded before the buffer is sized, so a damaged length cannot ask for a
    // huge allocation.
    if (bodyLength > kMaxRecordBody) return kReadDamaged;
    uint64_t checked = (uint64_t)kRecordHeadSize + bodyLength;
    // A record that runs past the end of the file reads as truncated rather than damaged; this is
    // how a write cut short by a crash looks.
    if (fileSize - offset < checked + kRecordCheckSize) return kReadTruncated;
    std::string bytes((const char*)head, kRecordHeadSize);
    bytes.resize(checked + kRecordCheckSize);
    uint32_t rest = bodyLength + kRecordCheckSize;
    if (!FileRead(file, &bytes[kRecordHeadSize], rest, &got)) return kReadFailed;
    if (got != rest) return kReadTruncated;
    const uint8_t* all = (const uint8_t*)bytes.data();
    // The hash is checked before any field is trusted, including the kind.
    if (GetU64(all + checked) != HashBytes(kHashStart, all, checked)) return kReadDamaged;
    record->kind = (JournalRecordKind)GetU32(head + kRecordKind);
    record->dataLength = GetU64(head + kRecordDataLength);
    record->dataOffset = offset + checked + kRecordCheckSize;
    // The subtraction is safe because the check above puts dataOffset at or before fileSize;
    // stored data that runs past the end counts as truncation.
    if (record->dataLength > fileSize - record->dataOffset) return kReadTruncated;
    if (!DecodeBody(all + kRecordBody, bodyLength, record)) return kReadDamaged;
    *next = record->dataOffset + record->dataLength;
    return kReadGood;
}
