// Building a file's new name from a rename mask such as ">R. >A - >T". The window code (the
// Rename Files page) moves the file and reports failures; this part decides the name.
#pragma once
#include <cstddef>
#include <string>

#include "tags/audio_file.h"

// A new name, the mask's part plus the old extension, is held in this many bytes: the 255 UTF-16
// units of the longest name the system takes, in UTF-8 (three bytes a unit at most), and a
// terminator.
const int kRenameNameSize = 255 * 3 + 1;
// The longest new full path, in UTF-16 units as Windows counts it: files are opened by paths of
// at most 259 (the system's path limit with its terminator), so a longer one would leave a file
// the program cannot open.
const int kRenameMaxPath = 259;

enum RenameStatus {
    kRenameReady,  // the new full path is ready for the move
    kRenameTooLong,  // the name does not fit its buffer, or the full path is too long
    kRenameOutsideFolder,  // the name would put the file outside the folder it is shown in
    kRenameSlashInTag,  // a code's text holds a '/', which would act as a folder separator
    kRenameRefusedName,  // a part of the name is one Windows refuses (FileNameRefusal)
};

// 1 when name, relative to a folder, stays in that folder or below it: no drive or colon, no
// leading backslash or slash, no component of dots (and spaces) such as "..".
int NameStaysInFolder(const char* name);

// What ExpandRenameMask met in the texts of the codes.
enum ExpandFound {
    kExpandTextCut = 1,  // a text too long to be taken whole (the name holds it cut)
    kExpandSlashInTag = 2,  // a '/' in a text
};
// New name of a file however long: every marker of mask replaced by its column text for audio,
// every other character kept, then the extension of oldPath (from the last '.' of its last
// component). Returns the ExpandFound flags of what it met.
int ExpandRenameMask(const char* mask, const AudioFile* audio, const char* oldPath,
                     std::string* out);

// The new name of ExpandRenameMask written to out (cap bytes); kRenameTooLong, never a cut
// name, when it does not fit. A '/' in a code's text gives kRenameSlashInTag with the whole
// name in out: a tag text may not make folders the way a backslash does (a '/' typed into the
// mask itself is kept like a backslash).
RenameStatus BuildRenameName(const char* mask, const AudioFile* audio, const char* oldPath,
                             char* out, size_t cap);

// Full new path (kPathSize bytes): folder (the shown folder), then subfolder (the row's folder
// below it, nullptr or empty for none), then the name built from mask. The file never leaves
// the shown folder: a name that would is refused with kRenameOutsideFolder. A part of the name
// between separators that Windows refuses (reserved or control characters, a device, a
// trailing space or dot, an empty part) gives kRenameRefusedName: nothing in it is replaced or
// dropped. A path longer than kRenameMaxPath gives kRenameTooLong. newPath holds the refused
// path for kRenameSlashInTag, kRenameRefusedName and a path that is only too long to open, and
// is empty for the other refusals.
RenameStatus BuildRenamePath(const char* mask, const AudioFile* audio, const char* oldPath,
                             const char* folder, const char* subfolder, char* newPath);

// For the failure prompt: the full path the rename would have given (folder, subfolder, the
// name built from mask), also when it was refused; cut with "..." when it does not fit out
// (kPathSize bytes).
void RenameTargetShown(const char* mask, const AudioFile* audio, const char* oldPath,
                       const char* folder, const char* subfolder, char* out);
