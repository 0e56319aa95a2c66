// Program texts into the ANSI code page of file names.
#include "batch/file_text.h"

#include <windows.h>

#include "tags/text_convert.h"

int ProgramTextToFileText(const char* utf8, char* out, size_t cap) {
    if (cap == 0) return 0;
    std::wstring wide = Utf8ToWide(utf8);
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), (int)wide.size(),
                                     out, (int)cap - 1, "?", nullptr);
    if (length < 0) length = 0;
    out[length] = 0;
    return length;
}
