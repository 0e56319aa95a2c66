// The ANSI code page, in which the ID3v1 block, the ID3v2 texts of encoding 0 and the WXXX
// address are kept (what their writers used), against the program's UTF-8. Nothing else in the
// program goes through a code page. The conversion itself belongs to the platform, like the
// file layer: code_page_win.cpp asks Windows; code_page_posix.cpp, for the native build and its
// tests, knows code pages 1252 and 1251 by table and asks iconv for the others (932, 936, 949,
// 950, ...). code_page.cpp builds the engine's conversions on them.
#pragma once
#include <cstddef>
#include <string>

// The code page of the system's ANSI texts (Windows: CP_ACP; POSIX: 1252).
const unsigned kSystemCodePage = 0;

// ---- the platform's part ---------------------------------------------------------------------

// ANSI bytes in codePage to UTF-16.
std::u16string AnsiToUtf16(unsigned codePage, const char* text, size_t length);
// UTF-16 without surrogates to ANSI bytes in codePage: a character the code page lacks becomes
// "?", never a look-alike; *lossless (when given) becomes 0 then, else 1.
std::string Utf16ToAnsi(unsigned codePage, const std::u16string& text, int* lossless);
// 1 when byte starts a character of two bytes in codePage (the double-byte code pages 932, 936,
// 949 and 950 have such bytes; single-byte ones none).
int IsAnsiLeadByte(unsigned codePage, unsigned char byte);

// ---- the engine's part (code_page.cpp) -------------------------------------------------------

// The code page of the ID3v1 block and of encoding 0: kSystemCodePage to start with. Tests choose
// 1251 or 932 to check those code pages natively.
void SetTagCodePage(unsigned codePage);
unsigned TagCodePage();

// ANSI bytes in codePage (length bytes) as UTF-8.
std::string AnsiToUtf8(unsigned codePage, const char* text, size_t length);
// UTF-8 text (length bytes) in codePage: a character the code page lacks, one beyond U+FFFF
// included, becomes one "?", never a look-alike; *lossless (when given) becomes 0 then, else 1.
std::string Utf8ToAnsi(unsigned codePage, const char* text, size_t length, int* lossless);
// The longest prefix of ANSI bytes (length of them, in codePage) of at most limit bytes that
// does not end inside a character of two bytes: where a fixed-width field may cut the text.
size_t AnsiFit(unsigned codePage, const char* bytes, size_t length, size_t limit);
