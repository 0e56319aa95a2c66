// The conversion between the ANSI code page, in which the program holds every text, and UTF-16,
// in which ID3v2 tags may hold theirs. It belongs to the platform, like the file layer:
// code_page_win.cpp asks Windows; code_page_posix.cpp, for the native build and its tests,
// knows code pages 1252 and 1251 by table.
#pragma once
#include <cstddef>
#include <string>

// The code page of the system's ANSI texts (Windows: CP_ACP; POSIX: 1252).
const unsigned kSystemCodePage = 0;

// ANSI bytes in codePage to UTF-16.
std::u16string AnsiToUtf16(unsigned codePage, const char* text, size_t length);
// UTF-16 without surrogates to ANSI bytes in codePage: a character the code page lacks becomes
// "?", never a look-alike; *lossless (when given) becomes 0 then, else 1.
std::string Utf16ToAnsi(unsigned codePage, const std::u16string& text, int* lossless);

// The code page in which the tag engine gives and takes texts: kSystemCodePage to start
// with. Tests choose 1251 to check Cyrillic texts natively.
void SetTagCodePage(unsigned codePage);
unsigned TagCodePage();
