// The new file a write builds beside its original, and what a kill or a failed swap can leave
// of it. Its name ties it to its original, so that the next scan of the folder can tell what
// each leftover belongs to and tidy it up: "~velmora-Song.mp3.tmp" for Song.mp3 (and
// "~velmora-Song.mp3.tmp.old" for the original while the system swaps the two) or, where the
// whole name would pass the system's limits, the name's first characters and a hash of all of
// it ("~velmora-A very long na~1a2b3c4d.tmp"). Nothing is deleted for its name alone: only a
// leftover whose bytes show it a spare copy of its original, which is in its place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tags/file_io.h"

// Every temporary name starts with this.
const char kTempPrefix[] = "~velmora-";
// ... and ends with this (then kReplaceBackupSuffix for the original during a swap).
const char kTempSuffix[] = ".tmp";

// Path of the new file built beside the file at path, tied to it: the whole name where that fits
// the system's limits on a path and a name with the backup suffix, else the short form with the
// hash; "" when not even that fits (the write then fails before it touches anything).
std::string SwapTempPath(const char* path);
// Creates the new file at temp, the SwapTempPath of original: a file already under temp is
// removed first when its bytes show it a spare copy of original, and otherwise makes this fail.
// original nullptr: taken from the whole-name form of temp (the short form then never removes
// anything). nullptr on failure.
FileHandle CreateSwapTemp(const std::string& temp, const char* original = nullptr);
// FileReplace of original by the finished temp; when a file under the backup name refuses the
// swap, that file is removed if its bytes show it a spare copy of original, and the swap is
// tried once more. Results as FileReplace's.
int SwapIn(const char* original, const std::string& temp, int* originalAside);

// What a leftover's name says of its original.
struct LeftoverTie {
    int backup;  // 1: a swap's backup (the original itself, moved aside); 0: a new file
    std::string original;  // the original's whole name; "" for the short form
    std::string start;  // short form: the original name's first characters, its dots as '_'
    uint32_t hash;  // short form: TieHash of the original's whole name
};
// Reads a leftover's name (without folder) into *tie; 0 when it is not a tied leftover (the
// untied "~velmora-" and hex digits of older versions included).
int ReadLeftoverName(const char* name, LeftoverTie* tie);
// The hash the short form carries of a name (UTF-8 bytes as they are).
uint32_t TieHash(const char* name);
// 1 when the leftover of tie belongs to the file called name (exactly, letter case included).
int TiedTo(const LeftoverTie& tie, const char* name);

// 1 when the file at leftover holds nothing that the file at original lacks: past an ID3v2 tag
// of its own, its bytes are the start of the original's bytes past the original's tag (an
// ID3v1 block at the end may differ). What a write builds and what a swap moves aside are such
// copies; a file this cannot read is never one.
int SpareCopyOf(const char* leftover, const char* original);

// What CleanLeftovers did.
struct LeftoverCleanup {
    int removed;  // leftovers deleted: spare copies of their original, which is in its place
    int restored;  // backups put back under their original's name, which was missing
    int kept;  // tied leftovers left as they are: one whose original is missing (it may be all
               // there is of it), or one whose bytes do not show it a spare copy
    // The paths of the kept leftovers whose original is missing: each may be the only copy
    // of a song, and the user is told where it is.
    std::vector<std::string> alone;
};
// Tidies the leftovers of writes in folder (not below it): a spare copy of an original that is
// there is deleted; a backup whose original is missing is the original itself and goes back
// under its name when the name is known (the whole-name form); everything else stays, and what
// stays without its original is reported, as is every backup of the untied names older
// versions gave ("~velmora-1a2b3c4d.tmp.old"). Originals are matched by exact name.
LeftoverCleanup CleanLeftovers(const char* folder);
