#include "shell/command_line.h"

#include <cstring>

#include "base/paths.h"
#include "tags/audio_file.h"

namespace {

const char kQuote = '"';

int IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "D:" alone: a drive letter and its colon, which names the drive's root here (Windows would
// take it as the drive's current folder, which a shortcut never means).
int IsBareDrive(const char* path, size_t length) {
    return length == 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

int FolderArgument(const char* commandLine, char* out) {
    out[0] = 0;
    if (!commandLine) return 0;
    const char* start = commandLine;
    while (IsBlank(*start)) start++;
    const char* end;
    if (*start == kQuote) {
        // Quoted: a backslash before the closing quote is part of the path, not an escape,
        // since no Windows name holds a quote ("D:\Music\" names D:\Music).
        start++;
        end = strchr(start, kQuote);
        if (!end) end = start + strlen(start);
    } else {
        // Unquoted: the whole line, so that D:\My Music works as typed.
        end = start + strlen(start);
    }
    while (end > start && IsBlank(end[-1])) end--;
    while (start < end && IsBlank(*start)) start++;
    size_t length = (size_t)(end - start);
    if (length == 0 || length >= (size_t)kPathSize) return 0;
    memcpy(out, start, length);
    out[length] = 0;
    for (size_t i = 0; i < length; i++)
        if (out[i] == '/') out[i] = kPathSeparator;
    // Trailing backslashes go, but a root keeps its own: "\" and "D:\".
    while (length > 1 && out[length - 1] == kPathSeparator && !IsBareDrive(out, length - 1))
        out[--length] = 0;
    if (IsBareDrive(out, length)) {
        out[length++] = kPathSeparator;
        out[length] = 0;
    }
    return 1;
}
