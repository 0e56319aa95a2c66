// A rename checked on the disk. Some systems report a move that changes only the letter case of
// a name as done without doing it (Wine in a Linux folder), so the result is read back, and such
// a move goes through a name of our own in between.
#pragma once
#include <windows.h>

// Moves from to to (MoveFileExW with flags): 1 only when a file or folder is then under to's name
// exactly, letter case included; 0 with the system's last error otherwise. A move that changes
// only the case of the name passes through the tied backup name of to (tags/leftovers.h), so
// that a kill in between leaves what the next scan of the folder puts back under the new name.
int MoveCheckedOnDisk(const char* from, const char* to, DWORD flags);
