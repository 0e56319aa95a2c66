// POSIX file names are UTF-8 already.
#include "batch/file_text.h"

#include <cstring>

int ProgramTextToFileText(const char* utf8, char* out, size_t cap) {
    if (cap == 0) return 0;
    size_t length = strlen(utf8);
    if (length >= cap) length = cap - 1;
    memcpy(out, utf8, length);
    out[length] = 0;
    return (int)length;
}
