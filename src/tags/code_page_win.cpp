// The code-page conversion over Win32 (kernel32), for the program and the Windows test suite.
#include "tags/code_page.h"

#include <windows.h>

namespace {

UINT Win(unsigned codePage) { return codePage == kSystemCodePage ? CP_ACP : codePage; }

}  // namespace

std::u16string AnsiToUtf16(unsigned codePage, const char* text, size_t length) {
    if (length == 0 || length > 0x7FFFFFFF) return std::u16string();
    int wanted = MultiByteToWideChar(Win(codePage), 0, text, (int)length, nullptr, 0);
    if (wanted <= 0) return std::u16string();
    std::u16string out((size_t)wanted, u'\0');
    MultiByteToWideChar(Win(codePage), 0, text, (int)length, (LPWSTR)&out[0], wanted);
    return out;
}

std::string Utf16ToAnsi(unsigned codePage, const std::u16string& text, int* lossless) {
    if (lossless) *lossless = 1;
    if (text.empty() || text.size() > 0x7FFFFFFF) return std::string();
    LPCWSTR wide = (LPCWSTR)text.data();
    int length = (int)text.size();
    // No best fit: a character the code page lacks shows as "?", not as a look-alike that
    // would be written back as a different character.
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    int wanted =
        WideCharToMultiByte(Win(codePage), flags, wide, length, nullptr, 0, "?", &usedDefault);
    if (wanted <= 0) {
        // Code pages such as UTF-8 take neither the flag nor a default character.
        flags = 0;
        wanted = WideCharToMultiByte(Win(codePage), 0, wide, length, nullptr, 0, nullptr, nullptr);
        if (wanted <= 0) return std::string();
    }
    std::string out((size_t)wanted, '\0');
    if (flags) {
        WideCharToMultiByte(Win(codePage), flags, wide, length, &out[0], wanted, "?", &usedDefault);
        if (lossless && usedDefault) *lossless = 0;
    } else {
        WideCharToMultiByte(Win(codePage), 0, wide, length, &out[0], wanted, nullptr, nullptr);
    }
    return out;
}

int IsAnsiLeadByte(unsigned codePage, unsigned char byte) {
    return IsDBCSLeadByteEx(Win(codePage), byte) ? 1 : 0;
}
