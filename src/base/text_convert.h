// UTF-8 to UTF-16 for the program's own texts, which are UTF-8 in the source and reach the
// controls through the wide API (tag texts and paths stay ANSI and never come here).
#pragma once
#include <string>

// UTF-16 form of the NUL-terminated UTF-8 text (nullptr gives ""). Each byte that does not
// start a well-formed sequence (stray continuation, overlong form, surrogate, beyond
// U+10FFFF, cut short) becomes one U+FFFD, so bad input never loses the rest of the text.
std::u16string Utf8ToUtf16(const char* text);

#ifdef _WIN32
// Windows wchar_t is a UTF-16 unit: the result goes straight to the W functions (c_str()).
std::wstring Utf8ToWide(const char* text);
#endif
