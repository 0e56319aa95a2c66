// Path operations shared by the scan, the batch runs and the rows' full paths.
// Paths are UTF-8 in buffers of kPathSize bytes; the folder separator is the backslash.
#pragma once
#include "tags/audio_file.h"

// out (kPathSize bytes) = folder, a backslash unless folder ends in one (or is empty), name. 0 and
// the empty text when the result would not fit, so that a cut path never names some other file. out
// may be the same buffer as folder or name.
int JoinPath(char* out, const char* folder, const char* name);
// Shortens path in place to its folder; a drive root keeps its backslash (C:\a.mp3 gives C:\).
// A path without any backslash becomes the empty text.
void FolderOfPath(char* path);
// Shortens path in place to the part after its last backslash; without a backslash it stays.
void NameOfPath(char* path);
// Shortens a path below some folder ("CD\a.mp3") in place to its folder part ("CD"); without a
// backslash it becomes the empty text. Unlike FolderOfPath there is no drive root to keep: a
// short first component ("CD", "01") is a folder's name.
void FolderOfRelativePath(char* path);
// For messages: folder and name joined as JoinPath does, however long they are; a result that
// does not fit out (kPathSize bytes) is cut and ends in "...".
void JoinPathShown(char* out, const char* folder, const char* name);
