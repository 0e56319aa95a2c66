// Path operations shared by the scan, the batch runs and the rows' full paths.
// Paths are UTF-8 in buffers of kPathSize bytes; the folder separator is the backslash.
#pragma once
#include "tags/audio_file.h"

// The folder separator of Windows paths.
const char kPathSeparator = '\\';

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
// Why Windows refuses a text as the name of a file or folder, one component of a path.
enum NameRefusal {
    kNameAccepted,
    kNameEmpty,
    kNameReservedCharacter,  // one of < > : " | ? * / and the backslash
    kNameControlCharacter,  // a character below 32
    kNameDevice,  // CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, alone or before an extension
    kNameTrailingSpaceOrDot,  // the system would drop them and give the file another name
};
// Whether Windows refuses name (UTF-8, one component) for a file or folder, and why; the first
// reason in the order above. Wine takes some of these names; Windows does not, so neither do
// we: a rename or label edit with such a name fails as one the system refused.
NameRefusal FileNameRefusal(const char* name);

// For messages: folder and name joined as JoinPath does, however long they are; a result that
// does not fit out (kPathSize bytes) is cut and ends in "...".
void JoinPathShown(char* out, const char* folder, const char* name);
