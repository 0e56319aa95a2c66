// Temporary names tied to their originals, and the cleanup of what writes leave behind.
//
// A write that moves the audio builds the new file under the tied name and swaps it in; the
// system's swap keeps the original under the tied name plus ".old" for a moment. A kill, a
// power cut or a swap that fails half way can leave either. What each one is follows from
// the original's name alone:
// - the original is there: the leftover is a spare copy (an unfinished new file, or the old
//   form of a file whose swap went through) and goes;
// - a backup whose original is missing is the original itself: it goes back under its name;
// - a new file whose original is missing is kept: it may be all that is left of the song.
#include "tags/leftovers.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tags/file_io.h"
#include "tags/text_convert.h"

namespace {

// The system's limits (Windows without long-path support): a path of 259 UTF-16 units, a
// name of 255. A tied name must fit with the backup suffix too.
const size_t kMaxPathUnits = 259;
const size_t kMaxNameUnits = 255;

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

// A name the program writes has an extension; the untied form ("~velmora-" and hex digits,
// as older versions named every temporary file) has none, so it never passes for a tie.
bool CanBeTied(const std::string& name) {
    return !name.empty() && name.find('.') != std::string::npos &&
           name.find_first_of("/\\") == std::string::npos;
}

std::string UntiedName() {
    static uint32_t counter = 0;
    uint64_t salt = (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count();
    salt ^= (uint64_t)(uintptr_t)&counter;
    ++counter;
    uint32_t tag = (uint32_t)(salt ^ salt >> 32) * 2654435761u + counter;
    char name[40];
    snprintf(name, sizeof name, "%s%08x%s", kTempPrefix, (unsigned)tag, kTempSuffix);
    return name;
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

}  // namespace

std::string SwapTempPath(const char* path) {
    const std::string whole = path ? path : "";
    const size_t start = NameStart(whole);
    const std::string folder = whole.substr(0, start), name = whole.substr(start);
    const std::string tied = std::string(kTempPrefix) + name + kTempSuffix;
    const std::string longest = tied + kReplaceBackupSuffix;
    if (CanBeTied(name) && Utf16Length(longest.c_str()) <= kMaxNameUnits &&
        Utf16Length((folder + longest).c_str()) <= kMaxPathUnits)
        return folder + tied;
    return folder + UntiedName();
}

FileHandle CreateSwapTemp(const std::string& temp) {
    FileHandle out = FileCreateNew(temp.c_str());
    if (!out && FileExists(temp.c_str()) && FileDelete(temp.c_str()))
        out = FileCreateNew(temp.c_str());
    return out;
}

int LeftoverOriginal(const char* name, std::string* original, int* backup) {
    std::string rest = name ? name : "";
    const std::string backupTail = std::string(kTempSuffix) + kReplaceBackupSuffix;
    if (rest.compare(0, Length(kTempPrefix), kTempPrefix) != 0) return 0;
    rest.erase(0, Length(kTempPrefix));
    int isBackup = 0;
    if (EndsWith(rest, backupTail.c_str())) {
        isBackup = 1;
        rest.resize(rest.size() - backupTail.size());
    } else if (EndsWith(rest, kTempSuffix)) {
        rest.resize(rest.size() - Length(kTempSuffix));
    } else {
        return 0;
    }
    if (!CanBeTied(rest)) return 0;
    if (original) *original = rest;
    if (backup) *backup = isBackup;
    return 1;
}

LeftoverCleanup CleanLeftovers(const char* folder) {
    LeftoverCleanup done = {};
    if (!folder || !*folder) return done;
    std::vector<std::string> names;
    if (!FileListFolder(folder, kTempPrefix, CollectName, &names)) return done;
    // Backups first: one put back makes its original whole, and its new file then goes too.
    for (int pass = 1; pass >= 0; --pass) {
        for (const std::string& name : names) {
            std::string original;
            int backup = 0;
            if (!LeftoverOriginal(name.c_str(), &original, &backup) || backup != pass) continue;
            const std::string leftover = JoinName(folder, name);
            const std::string originalPath = JoinName(folder, original);
            // Checked on the disk, not taken from a list: a file that is not there (or cannot
            // be seen) is never taken for whole, so nothing is deleted on a guess. The move
            // never replaces a file that has the name.
            if (FileExists(originalPath.c_str())) {
                if (FileDelete(leftover.c_str())) done.removed++;
                else done.kept++;
            } else if (backup && FileMove(leftover.c_str(), originalPath.c_str())) {
                done.restored++;
            } else {
                done.kept++;
                // Unless the move failed because a file took the name meanwhile.
                if (!FileExists(originalPath.c_str())) done.alone.push_back(leftover);
            }
        }
    }
    return done;
}
