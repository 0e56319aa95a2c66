#include "batch/rename_logic.h"

#include <cstring>
#include <string>

#include "batch/field_codes.h"
#include "base/paths.h"
#include "tags/text_convert.h"

namespace {

const char kSlash = '/';
const char kColon = ':';
const char kDot = '.';
const char kSpace = ' ';

// Bytes of the longest character of UTF-8.
const int kLongestCharacter = 4;

int IsSeparator(char c) { return c == kPathSeparator || c == kSlash; }

// 1 when every part of name between separators is a name Windows takes. A part of one dot is
// the folder itself, which NameStaysInFolder lets through, and two separators in a row count as
// one, as Windows reads them; the name itself (the last part) may not be empty.
int PartsAccepted(const char* name) {
    std::string part;
    for (const char* c = name;; ++c) {
        if (*c == 0 || IsSeparator(*c)) {
            bool passed = part.empty()
                              ? *c != 0
                              : part == "." || FileNameRefusal(part.c_str()) == kNameAccepted;
            if (!passed) return 0;
            if (*c == 0) return 1;
            part.clear();
        } else {
            part.push_back(*c);
        }
    }
}

// Windows drops trailing dots and spaces from a component, so "..", "..." and ".. " all climb
// to the parent folder; a component of only dots and spaces with two dots or more is refused.
int ClimbsUp(const char* component, size_t length) {
    size_t dots = 0;
    for (size_t k = 0; k < length; ++k) {
        if (component[k] == kDot) ++dots;
        else if (component[k] != kSpace) return 0;
    }
    return dots >= 2;
}

}  // namespace

int NameStaysInFolder(const char* name) {
    if (IsSeparator(name[0]) || strchr(name, kColon)) return 0;
    const char* start = name;
    for (const char* c = name;; ++c) {
        if (*c == 0 || IsSeparator(*c)) {
            if (ClimbsUp(start, (size_t)(c - start))) return 0;
            if (*c == 0) return 1;
            start = c + 1;
        }
    }
}

int ExpandRenameMask(const char* mask, const AudioFile* audio, const char* oldPath,
                     std::string* out) {
    out->clear();
    int found = 0;
    // A text as long as this buffer may have been cut, and is too long for any name anyway.
    char text[kPathSize];
    for (size_t i = 0; mask[i]; ++i) {
        if (mask[i] == kMaskMarker && IsRenameCode(mask[i + 1])) {
            // Tag texts and the units of sizes and lengths are UTF-8, as names are.
            int length = ColumnText(nullptr, audio, mask[i + 1], text, sizeof text);
            // Cut short of the buffer's end by at most a character's bytes.
            if (length >= kPathSize - kLongestCharacter) found |= kExpandTextCut;
            if (memchr(text, kSlash, (size_t)length)) found |= kExpandSlashInTag;
            out->append(text, (size_t)length);
            ++i;
        } else {
            out->push_back(mask[i]);
        }
    }
    const char* name = oldPath;
    for (const char* c = oldPath; *c; ++c)
        if (IsSeparator(*c)) name = c + 1;
    const char* extension = strrchr(name, kDot);
    if (extension) out->append(extension);
    return found;
}

RenameStatus BuildRenameName(const char* mask, const AudioFile* audio, const char* oldPath,
                             char* out, size_t cap) {
    if (cap == 0) return kRenameTooLong;
    out[0] = 0;
    std::string name;
    int found = ExpandRenameMask(mask, audio, oldPath, &name);
    if ((found & kExpandTextCut) || name.size() >= cap) return kRenameTooLong;
    memcpy(out, name.c_str(), name.size() + 1);
    return (found & kExpandSlashInTag) ? kRenameSlashInTag : kRenameReady;
}

RenameStatus BuildRenamePath(const char* mask, const AudioFile* audio, const char* oldPath,
                             const char* folder, const char* subfolder, char* newPath) {
    newPath[0] = 0;
    char name[kRenameNameSize];
    RenameStatus status = BuildRenameName(mask, audio, oldPath, name, sizeof name);
    if (status == kRenameTooLong) return status;
    if (!NameStaysInFolder(name)) return kRenameOutsideFolder;
    char relative[kPathSize];
    if (subfolder && subfolder[0]) {
        if (!JoinPath(relative, subfolder, name)) return kRenameTooLong;
    } else {
        strcpy(relative, name);
    }
    if (!JoinPath(newPath, folder, relative)) return kRenameTooLong;
    if (Utf16Length(newPath) > (size_t)kRenameMaxPath) return kRenameTooLong;
    if (status == kRenameReady && !PartsAccepted(name)) return kRenameRefusedName;
    return status;
}

void RenameTargetShown(const char* mask, const AudioFile* audio, const char* oldPath,
                       const char* folder, const char* subfolder, char* out) {
    std::string name;
    ExpandRenameMask(mask, audio, oldPath, &name);
    char relative[kPathSize];
    JoinPathShown(relative, subfolder ? subfolder : "", name.c_str());
    JoinPathShown(out, folder, relative);
}
