#include "base/paths.h"

#include <cstring>

namespace {

// A separator at an index up to this one belongs to a drive root ("C:\") and stays.
const size_t kRootSeparatorIndex = 2;
const char kEllipsis[] = "...";

const char kReservedCharacters[] = "<>:\"|?*/\\";
const unsigned char kFirstPrintable = 0x20;
const char kSpace = ' ';
const char kDot = '.';

// Devices the name of a file can never take, whatever its extension, in any letter case; COM
// and LPT also with the superscript digits of Latin-1, which Windows counts as digits there.
const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
const char* const kNumberedDevices[] = {"COM", "LPT"};
const char* const kSuperscriptDigits[] = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
const size_t kDeviceLength = 3;

int EqualsAsciiNoCase(const char* text, const char* upper, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char c = text[i] >= 'a' && text[i] <= 'z' ? (char)(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i]) return 0;
    }
    return 1;
}

// 1 when base (length bytes: the name up to its first dot, trailing spaces dropped) is a device.
int IsDevice(const char* base, size_t length) {
    if (length == kDeviceLength) {
        for (const char* device : kDevices)
            if (EqualsAsciiNoCase(base, device, kDeviceLength)) return 1;
        return 0;
    }
    if (length < kDeviceLength + 1) return 0;
    int numbered = 0;
    for (const char* device : kNumberedDevices)
        if (EqualsAsciiNoCase(base, device, kDeviceLength)) numbered = 1;
    if (!numbered) return 0;
    const char* digit = base + kDeviceLength;
    size_t digitLength = length - kDeviceLength;
    if (digitLength == 1) return *digit >= '1' && *digit <= '9';
    for (const char* superscript : kSuperscriptDigits)
        if (digitLength == strlen(superscript) && memcmp(digit, superscript, digitLength) == 0)
            return 1;
    return 0;
}

}  // namespace

NameRefusal FileNameRefusal(const char* name) {
    if (!name || !*name) return kNameEmpty;
    for (const char* c = name; *c; ++c)
        if (strchr(kReservedCharacters, *c)) return kNameReservedCharacter;
    for (const char* c = name; *c; ++c)
        if ((unsigned char)*c < kFirstPrintable) return kNameControlCharacter;
    const char* dot = strchr(name, kDot);
    size_t base = dot ? (size_t)(dot - name) : strlen(name);
    while (base > 0 && name[base - 1] == kSpace) --base;
    if (IsDevice(name, base)) return kNameDevice;
    char last = name[strlen(name) - 1];
    if (last == kSpace || last == kDot) return kNameTrailingSpaceOrDot;
    return kNameAccepted;
}

int JoinPath(char* out, const char* folder, const char* name) {
    size_t folderLength = strlen(folder);
    size_t nameLength = strlen(name);
    int needsSeparator = folderLength > 0 && folder[folderLength - 1] != kPathSeparator;
    size_t total = folderLength + (needsSeparator ? 1 : 0) + nameLength;
    if (total >= (size_t)kPathSize) {
        out[0] = 0;
        return 0;
    }
    // Built aside because callers pass their own buffer as folder or name.
    char joined[kPathSize];
    memcpy(joined, folder, folderLength);
    size_t at = folderLength;
    if (needsSeparator) joined[at++] = kPathSeparator;
    memcpy(joined + at, name, nameLength);
    joined[total] = 0;
    memcpy(out, joined, total + 1);
    return 1;
}

void FolderOfPath(char* path) {
    char* last = strrchr(path, kPathSeparator);
    if (!last) {
        path[0] = 0;
        return;
    }
    size_t index = (size_t)(last - path);
    path[index > kRootSeparatorIndex ? index : index + 1] = 0;
}

void NameOfPath(char* path) {
    char* last = strrchr(path, kPathSeparator);
    if (!last) return;
    memmove(path, last + 1, strlen(last + 1) + 1);
}

void FolderOfRelativePath(char* path) {
    char* last = strrchr(path, kPathSeparator);
    if (last) *last = 0;
    else path[0] = 0;
}

void JoinPathShown(char* out, const char* folder, const char* name) {
    size_t folderLength = strlen(folder);
    size_t nameLength = strlen(name);
    int needsSeparator = folderLength > 0 && folder[folderLength - 1] != kPathSeparator;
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
    if (needsSeparator) put(&kPathSeparator, 1);
    put(name, nameLength);
    size_t total = folderLength + (needsSeparator ? 1 : 0) + nameLength;
    if (total > last)
        memcpy(joined + last - (sizeof kEllipsis - 1), kEllipsis, sizeof kEllipsis - 1);
    joined[at] = 0;
    memcpy(out, joined, at + 1);
}
