// The new file a write builds beside its original, and what a kill or a failed swap can leave
// of it. Its name ties it to its original ("~velmora-Song.mp3.tmp" for Song.mp3, and
// "~velmora-Song.mp3.tmp.old" for the original while the system swaps the two), so that the
// next scan of the folder can tell what each leftover belongs to and tidy it up.
#pragma once
#include <string>
#include <vector>

#include "tags/file_io.h"

// Every temporary name starts with this.
const char kTempPrefix[] = "~velmora-";
// ... and ends with this (then kReplaceBackupSuffix for the original during a swap).
const char kTempSuffix[] = ".tmp";

// Path of the new file built beside the file at path: the tied name in path's folder, or, where
// that would pass the system's limits on a path or a name, an untied one ("~velmora-" and eight
// hex digits), which the cleanup never touches.
std::string SwapTempPath(const char* path);
// Creates the new file at temp, the SwapTempPath of an original that is there and whole: a
// file of that name is then a spare copy an earlier write left, and is replaced. nullptr on
// failure.
FileHandle CreateSwapTemp(const std::string& temp);

// The original a leftover's name (without folder) ties it to, into *original, and into
// *backup whether it is a swap's backup (1) or a new file (0); 0 when the name is not a tied
// leftover (the untied form included).
int LeftoverOriginal(const char* name, std::string* original, int* backup);

// What CleanLeftovers did.
struct LeftoverCleanup {
    int removed;  // leftovers deleted: their original is in its place
    int restored;  // backups put back under their original's name, which was missing
    int kept;  // tied leftovers left as they are: a new file whose original is missing (it may
               // be all there is of it), or a backup that could not be put back
    // The paths of the kept leftovers whose original is missing: each may be the only copy
    // of a song, and the user is told where it is.
    std::vector<std::string> alone;
};
// Tidies the leftovers of writes in folder (not below it): a new file or a backup whose
// original is there is deleted; a backup whose original is missing is the original itself and
// goes back under its name; nothing that may be the only copy of a song is ever deleted.
LeftoverCleanup CleanLeftovers(const char* folder);
