// The one text form inside the program is UTF-8 in char strings: paths, tag texts and the
// program's own texts. It becomes UTF-16 only where it meets the platform (the W functions of
// Win32) or a UTF-16 frame of a tag, here. Nothing that passes through here is ever cut inside
// a character, and bad input never loses the rest of a text.
#pragma once
#include <cstddef>
#include <string>

// UTF-16 form of the NUL-terminated UTF-8 text (nullptr gives ""). Each byte that does not
// start a well-formed sequence (stray continuation, overlong form, surrogate, beyond
// U+10FFFF, cut short) becomes one U+FFFD.
std::u16string Utf8ToUtf16(const char* text);
// The same for length bytes, which may hold NUL characters.
std::u16string Utf8ToUtf16(const char* text, size_t length);
// UTF-8 form of length UTF-16 units; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, size_t length);
// 1 when length bytes of text are well-formed UTF-8 throughout (what Utf8ToUtf16 takes without a
// U+FFFD of its own).
int Utf8Valid(const char* text, size_t length);
// The code point of the character at offset *at of text (length bytes), moving *at past it: a
// well-formed sequence is one character, any other byte one on its own that reads as U+FFFD
// (as Utf8ToUtf16 reads them).
char32_t Utf8CodeAt(const char* text, size_t length, size_t* at);
// Offset of the character after the one at offset at of text (length bytes), as Utf8CodeAt
// steps.
size_t Utf8Next(const char* text, size_t length, size_t at);
// Number of UTF-16 units the UTF-8 text takes (as Windows counts a path's length).
size_t Utf16Length(const char* text);
// The longest prefix of text (length bytes) of at most limit bytes that does not end inside a
// well-formed sequence (the bytes of a malformed one count as characters of their own, as
// Utf8ToUtf16 reads them): where a copy into a fixed buffer may cut it.
size_t Utf8Fit(const char* text, size_t length, size_t limit);
// Copies text into out (cap bytes, terminated), cut only on a character boundary; its length.
size_t CopyUtf8(char* out, size_t cap, const char* text);

#ifdef _WIN32
// Windows wchar_t is a UTF-16 unit: the result goes straight to the W functions (c_str()).
std::wstring Utf8ToWide(const char* text);
inline std::wstring Utf8ToWide(const std::string& text) { return Utf8ToWide(text.c_str()); }
// UTF-8 form of a wide text, NUL-terminated (or of length units when given).
std::string WideToUtf8(const wchar_t* text);
std::string WideToUtf8(const wchar_t* text, size_t length);
#endif
