// Temporary names tied to their originals, and the cleanup of what writes leave behind.
//
// A write that moves the audio builds the new file under the tied name and swaps it in; the
// system's swap keeps the original under the tied name plus ".old" for a moment. A kill, a
// power cut or a swap that fails half way can leave either. What each one is follows from its
// original (found by exact name: in a folder that tells letter case apart, "Track.mp3" is not
// the original of "~velmora-track.mp3.tmp") and from its bytes:
// - the original is there and the leftover's bytes are a spare copy of it (an unfinished new
//   file, or the old form of a file whose swap went through): it goes;
// - a backup whose original is missing is the original itself: it goes back under its name;
// - anything else stays, and what stays without its original is reported: it may be all that is
//   left of the song, and a file of someone else's under our name is never ours to delete.
#include "tags/leftovers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tags/file_io.h"
#include "tags/id3v2_format.h"
#include "tags/text_convert.h"

namespace {

// The system's limits (Windows without long-path support): a path of 259 UTF-16 units, a
// name of 255. A tied name must fit with the backup suffix too.
const size_t kMaxPathUnits = 259;
const size_t kMaxNameUnits = 255;
// The short form: the name's first characters (at most this many units), this mark, the hash.
const size_t kTieStartUnits = 40;
const char kTieMark = '~';
const size_t kTieHashDigits = 8;
// Its dots become this, so that a short form never reads as a whole name (which has a dot).
const char kTieDotStandIn = '_';
const char kDot = '.';
// FNV-1a, 32 bits.
const uint32_t kHashBasis = 2166136261u;
const uint32_t kHashPrime = 16777619u;
// The bytes of an ID3v1 block at a file's end, and how it starts.
const uint32_t kId3v1Bytes = 128;
const char kId3v1Marker[] = "TAG";
// Files are compared through buffers this large.
const uint32_t kCompareBlock = 64 * 1024;

size_t Length(const char* text) { return strlen(text); }

bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = Length(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Where the folder part of a path ends (after its separator); 0 when it has none.
size_t NameStart(const std::string& path) {
    size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? 0 : cut + 1;
}

// A name the program ties whole has an extension; neither the short form nor the untied form
// of older versions ("~velmora-" and hex digits) has a dot, so they never pass for one.
bool CanBeTiedWhole(const std::string& name) {
    return !name.empty() && name.find(kDot) != std::string::npos &&
           name.find_first_of("/\\") == std::string::npos;
}

std::string Dotless(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == kDot) c = kTieDotStandIn;
    return out;
}

// The first characters of name, whole, in at most units UTF-16 units.
std::string StartOf(const std::string& name, size_t units) {
    size_t at = 0, used = 0;
    while (at < name.size()) {
        const size_t next = Utf8Next(name.c_str(), name.size(), at);
        const size_t cost = Utf16Length(name.substr(at, next - at).c_str());
        if (used + cost > units) break;
        used += cost;
        at = next;
    }
    return name.substr(0, at);
}

// folder joined with name by the separator folder uses.
std::string JoinName(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
    const char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
    return folder + separator + name;
}

void CollectName(const char* name, void* context) {
    ((std::vector<std::string>*)context)->push_back(name);
}

// 1 when a file called exactly name is in folder. A lookup by name would not do: a folder that
// tells letter case apart may answer for a sibling whose name differs only in case.
int HasExactName(const std::string& folder, const std::string& name) {
    std::vector<std::string> names;
    if (!FileListFolder(folder.c_str(), name.c_str(), CollectName, &names)) return 0;
    for (const std::string& found : names)
        if (found == name) return 1;
    return 0;
}

// Where the bytes past a file's ID3v2 tag start: past the tag its header describes, or the
// file's end when the file ends inside it; 0 without a tag.
uint32_t PastTag(FileHandle file, uint32_t size) {
    uint8_t bytes[kId3HeaderSize];
    uint32_t got = 0;
    if (!FileReadAt(file, 0, bytes, sizeof bytes, &got)) return size + 1;  // unreadable
    TagHead head;
    DecodeTagHead(bytes, got, &head);
    if (head.cut) return size;
    if (!head.present || !head.sizeValid) return 0;
    return head.audioStart < size ? (uint32_t)head.audioStart : size;
}

// 1 when length bytes at from of a equal those at to of b.
int SameBytes(FileHandle a, uint32_t from, FileHandle b, uint32_t to, uint32_t length) {
    std::vector<uint8_t> left(kCompareBlock), right(kCompareBlock);
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = length - done < kCompareBlock ? length - done : kCompareBlock;
        uint32_t gotLeft = 0, gotRight = 0;
        if (!FileReadAt(a, from + done, left.data(), n, &gotLeft) || gotLeft != n ||
            !FileReadAt(b, to + done, right.data(), n, &gotRight) || gotRight != n ||
            memcmp(left.data(), right.data(), n) != 0)
            return 0;
        done += n;
    }
    return 1;
}

// 1 when the ID3v1 block of a file of size bytes starts at size - kId3v1Bytes.
int EndsWithId3v1(FileHandle file, uint32_t start, uint32_t size) {
    if (size < start + kId3v1Bytes) return 0;
    char marker[sizeof kId3v1Marker - 1];
    uint32_t got = 0;
    return FileReadAt(file, size - kId3v1Bytes, marker, sizeof marker, &got) &&
           got == sizeof marker && memcmp(marker, kId3v1Marker, sizeof marker) == 0;
}

int CompareAsCopy(FileHandle leftover, FileHandle original) {
    uint32_t leftSize = 0, origSize = 0;
    if (!FileGetSize(leftover, &leftSize) || !FileGetSize(original, &origSize)) return 0;
    const uint32_t leftStart = PastTag(leftover, leftSize);
    const uint32_t origStart = PastTag(original, origSize);
    if (leftStart > leftSize || origStart > origSize) return 0;
    // The original's audio, without its ID3v1 block, which a write may have changed.
    const uint32_t origAudio =
        origSize - origStart - (EndsWithId3v1(original, origStart, origSize) ? kId3v1Bytes : 0);
    const uint32_t leftBytes = leftSize - leftStart;
    if (leftBytes <= origAudio)
        return SameBytes(leftover, leftStart, original, origStart, leftBytes);
    // Longer: the whole audio, then (a part of) an ID3v1 block.
    const uint32_t rest = leftBytes - origAudio;
    if (rest > kId3v1Bytes || !SameBytes(leftover, leftStart, original, origStart, origAudio))
        return 0;
    char marker[sizeof kId3v1Marker - 1];
    const uint32_t markerBytes = rest < sizeof marker ? rest : (uint32_t)sizeof marker;
    uint32_t got = 0;
    return FileReadAt(leftover, leftStart + origAudio, marker, markerBytes, &got) &&
           got == markerBytes && memcmp(marker, kId3v1Marker, markerBytes) == 0;
}

// The name of the file in folder that tie belongs to; "" when there is none. names: every file
// name of folder, listed when first needed.
std::string FindOriginal(const std::string& folder, const LeftoverTie& tie,
                         std::vector<std::string>* names, bool* listed) {
    if (!tie.original.empty()) return HasExactName(folder, tie.original) ? tie.original : "";
    if (!*listed) {
        names->clear();
        *listed = FileListFolder(folder.c_str(), "", CollectName, names) != 0;
    }
    for (const std::string& name : *names) {
        LeftoverTie other;
        if (!ReadLeftoverName(name.c_str(), &other) && TiedTo(tie, name.c_str())) return name;
    }
    return "";
}

// 1 for the backup of an untied name of older versions ("~velmora-", eight hex digits,
// ".tmp.old"): an original moved aside whose name nothing tells.
int IsUntiedBackup(const std::string& name) {
    const std::string tail = std::string(kTempSuffix) + kReplaceBackupSuffix;
    const size_t prefix = Length(kTempPrefix);
    return name.size() == prefix + kTieHashDigits + tail.size() &&
           name.compare(0, prefix, kTempPrefix) == 0 && EndsWith(name, tail.c_str()) &&
           name.find_first_not_of("0123456789abcdef", prefix) == prefix + kTieHashDigits;
}

// 1 when a file at path was there and, its bytes showing it a spare copy of original, is gone.
int RemoveSpareCopy(const std::string& path, const std::string& original) {
    return !original.empty() && FileExists(path.c_str()) &&
           SpareCopyOf(path.c_str(), original.c_str()) && FileDelete(path.c_str());
}

}  // namespace

uint32_t TieHash(const char* name) {
    uint32_t hash = kHashBasis;
    for (const char* c = name; c && *c; ++c) hash = (hash ^ (uint8_t)*c) * kHashPrime;
    return hash;
}

std::string SwapTempPath(const char* path) {
    const std::string whole = path ? path : "";
    const size_t start = NameStart(whole);
    const std::string folder = whole.substr(0, start), name = whole.substr(start);
    if (name.empty()) return "";
    const std::string tied = std::string(kTempPrefix) + name + kTempSuffix;
    const std::string longest = tied + kReplaceBackupSuffix;
    const size_t folderUnits = Utf16Length(folder.c_str());
    if (CanBeTiedWhole(name) && Utf16Length(longest.c_str()) <= kMaxNameUnits &&
        folderUnits + Utf16Length(longest.c_str()) <= kMaxPathUnits)
        return folder + tied;
    // The short form: what it adds around the name's start.
    const size_t fixed = Length(kTempPrefix) + 1 + kTieHashDigits + Length(kTempSuffix) +
                         Length(kReplaceBackupSuffix);
    if (folderUnits + fixed > kMaxPathUnits) return "";
    size_t room = kMaxPathUnits - folderUnits - fixed;
    if (room > kMaxNameUnits - fixed) room = kMaxNameUnits - fixed;
    if (room > kTieStartUnits) room = kTieStartUnits;
    char hash[kTieHashDigits + 1];
    snprintf(hash, sizeof hash, "%08x", (unsigned)TieHash(name.c_str()));
    return folder + kTempPrefix + Dotless(StartOf(name, room)) + kTieMark + hash + kTempSuffix;
}

FileHandle CreateSwapTemp(const std::string& temp, const char* original) {
    std::string originalPath = original ? original : "";
    if (!original) {
        const size_t start = NameStart(temp);
        LeftoverTie tie;
        if (ReadLeftoverName(temp.substr(start).c_str(), &tie) && !tie.original.empty())
            originalPath = temp.substr(0, start) + tie.original;
    }
    if (temp.empty()) return nullptr;
    FileHandle out = FileCreateNew(temp.c_str());
    if (!out && RemoveSpareCopy(temp, originalPath)) out = FileCreateNew(temp.c_str());
    return out;
}

int SwapIn(const char* original, const std::string& temp, int* originalAside) {
    int aside = 0;
    if (FileReplace(original, temp.c_str(), &aside) || aside) {
        if (originalAside) *originalAside = aside;
        return !aside;
    }
    // Only a swap refused for its backup name is tried again, and only once that name is free.
    const std::string backup = temp + kReplaceBackupSuffix;
    if (!original || !RemoveSpareCopy(backup, original)) return 0;
    const int swapped = FileReplace(original, temp.c_str(), &aside);
    if (originalAside) *originalAside = aside;
    return swapped;
}

int ReadLeftoverName(const char* name, LeftoverTie* tie) {
    std::string rest = name ? name : "";
    const std::string backupTail = std::string(kTempSuffix) + kReplaceBackupSuffix;
    if (rest.compare(0, Length(kTempPrefix), kTempPrefix) != 0) return 0;
    rest.erase(0, Length(kTempPrefix));
    LeftoverTie read = {};
    if (EndsWith(rest, backupTail.c_str())) {
        read.backup = 1;
        rest.resize(rest.size() - backupTail.size());
    } else if (EndsWith(rest, kTempSuffix)) {
        rest.resize(rest.size() - Length(kTempSuffix));
    } else {
        return 0;
    }
    if (CanBeTiedWhole(rest)) {
        read.original = rest;
    } else {
        const size_t digits = rest.size() - kTieHashDigits;
        if (rest.size() < kTieHashDigits + 1 || rest[digits - 1] != kTieMark ||
            rest.find_first_of("/\\") != std::string::npos ||
            rest.find_first_not_of("0123456789abcdef", digits) != std::string::npos)
            return 0;
        read.start = rest.substr(0, digits - 1);
        read.hash = (uint32_t)strtoul(rest.c_str() + digits, nullptr, 16);
    }
    if (tie) *tie = read;
    return 1;
}

int TiedTo(const LeftoverTie& tie, const char* name) {
    const std::string whole = name ? name : "";
    if (!tie.original.empty()) return tie.original == whole;
    return !whole.empty() && TieHash(whole.c_str()) == tie.hash &&
           Dotless(whole).compare(0, tie.start.size(), tie.start) == 0;
}

int SpareCopyOf(const char* leftover, const char* original) {
    FileHandle left = FileOpenExisting(leftover, 0);
    if (!left) return 0;
    FileHandle right = FileOpenExisting(original, 0);
    const int spare = right && CompareAsCopy(left, right);
    if (right) FileClose(right);
    FileClose(left);
    return spare;
}

LeftoverCleanup CleanLeftovers(const char* folder) {
    LeftoverCleanup done = {};
    if (!folder || !*folder) return done;
    const std::string base = folder;
    std::vector<std::string> leftovers, names;
    bool listed = false;
    if (!FileListFolder(folder, kTempPrefix, CollectName, &leftovers)) return done;
    // Backups first: one put back makes its original whole, and its new file then goes too.
    for (int pass = 1; pass >= 0; --pass) {
        for (const std::string& name : leftovers) {
            LeftoverTie tie;
            if (pass && IsUntiedBackup(name)) {
                // Nothing says whose it is, so it is never deleted, and it is reported: it may
                // be a song whose own name is free.
                done.kept++;
                done.alone.push_back(JoinName(base, name));
                continue;
            }
            if (!ReadLeftoverName(name.c_str(), &tie) || tie.backup != pass) continue;
            const std::string leftover = JoinName(base, name);
            const std::string original = FindOriginal(base, tie, &names, &listed);
            if (!original.empty()) {
                // Checked by its bytes, not taken from its name: a file that only has our name
                // stays, as does one that cannot be read.
                if (SpareCopyOf(leftover.c_str(), JoinName(base, original).c_str()) &&
                    FileDelete(leftover.c_str()))
                    done.removed++;
                else
                    done.kept++;
                continue;
            }
            // The move never replaces a file that has the name; it counts only when the name
            // is there afterwards (a system may report a move it did not make).
            if (tie.backup && !tie.original.empty() &&
                FileMove(leftover.c_str(), JoinName(base, tie.original).c_str()) &&
                HasExactName(base, tie.original)) {
                done.restored++;
                listed = false;
                continue;
            }
            done.kept++;
            if (FindOriginal(base, tie, &names, &listed).empty()) done.alone.push_back(leftover);
        }
    }
    return done;
}
