#include "base/paths.h"

#include <cstring>

namespace {

const char kSeparator = '\\';
// A separator at an index up to this one belongs to a drive root ("C:\") and stays.
const size_t kRootSeparatorIndex = 2;
const char kEllipsis[] = "...";

}  // namespace

int JoinPath(char* out, const char* folder, const char* name) {
    size_t folderLength = strlen(folder);
    size_t nameLength = strlen(name);
    int needsSeparator = folderLength > 0 && folder[folderLength - 1] != kSeparator;
    size_t total = folderLength + (needsSeparator ? 1 : 0) + nameLength;
    if (total >= (size_t)kPathSize) {
        out[0] = 0;
        return 0;
    }
    // Built aside because callers pass their own buffer as folder or name.
    char joined[kPathSize];
    memcpy(joined, folder, folderLength);
    size_t at = folderLength;
    if (needsSeparator) joined[at++] = kSeparator;
    memcpy(joined + at, name, nameLength);
    joined[total] = 0;
    memcpy(out, joined, total + 1);
    return 1;
}

void FolderOfPath(char* path) {
    char* last = strrchr(path, kSeparator);
    if (!last) {
        path[0] = 0;
        return;
    }
    size_t index = (size_t)(last - path);
    path[index > kRootSeparatorIndex ? index : index + 1] = 0;
}

void NameOfPath(char* path) {
    char* last = strrchr(path, kSeparator);
    if (!last) return;
    memmove(path, last + 1, strlen(last + 1) + 1);
}

void FolderOfRelativePath(char* path) {
    char* last = strrchr(path, kSeparator);
    if (last) *last = 0;
    else path[0] = 0;
}

void JoinPathShown(char* out, const char* folder, const char* name) {
    size_t folderLength = strlen(folder);
    size_t nameLength = strlen(name);
    int needsSeparator = folderLength > 0 && folder[folderLength - 1] != kSeparator;
    const size_t last = (size_t)kPathSize - 1;  // room for the text, without its terminator
    // Built aside because callers may pass out as folder or name.
    char joined[kPathSize];
    size_t at = 0;
    auto put = [&](const char* text, size_t length) {
        size_t room = last - at;
        size_t taken = length < room ? length : room;
        memcpy(joined + at, text, taken);
        at += taken;
    };
    put(folder, folderLength);
    if (needsSeparator) put(&kSeparator, 1);
    put(name, nameLength);
    size_t total = folderLength + (needsSeparator ? 1 : 0) + nameLength;
    if (total > last)
        memcpy(joined + last - (sizeof kEllipsis - 1), kEllipsis, sizeof kEllipsis - 1);
    joined[at] = 0;
    memcpy(out, joined, at + 1);
}
