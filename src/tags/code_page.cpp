// The engine's conversions between UTF-8 and the ANSI code page, on the platform's primitives.
#include "tags/code_page.h"

#include "tags/text_convert.h"

namespace {

unsigned g_codePage = kSystemCodePage;

const char16_t kHighSurrogateFirst = 0xD800, kSurrogateLast = 0xDFFF;

bool PlainAscii(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if ((unsigned char)text[i] >= 0x80) return false;
    return true;
}

}  // namespace

void SetTagCodePage(unsigned codePage) { g_codePage = codePage; }
unsigned TagCodePage() { return g_codePage; }

std::string AnsiToUtf8(unsigned codePage, const char* text, size_t length) {
    // ASCII is the same in every ANSI code page, and most tag texts are ASCII.
    if (PlainAscii(text, length)) return std::string(text, length);
    std::u16string wide = AnsiToUtf16(codePage, text, length);
    return Utf16ToUtf8(wide.data(), wide.size());
}

std::string Utf8ToAnsi(unsigned codePage, const char* text, size_t length, int* lossless) {
    if (lossless) *lossless = 1;
    if (PlainAscii(text, length)) return std::string(text, length);
    std::u16string wide = Utf8ToUtf16(text, length);
    // No ANSI code page holds a character beyond U+FFFF: its surrogate pair is one "?" (the
    // platform could make two of it).
    std::u16string plain;
    plain.reserve(wide.size());
    int whole = 1;
    for (size_t i = 0; i < wide.size(); ++i) {
        char16_t unit = wide[i];
        if (unit >= kHighSurrogateFirst && unit <= kSurrogateLast) {
            ++i;  // the low half: Utf8ToUtf16 makes surrogates in pairs only
            plain += u'?';
            whole = 0;
        } else {
            plain += unit;
        }
    }
    int converted = 1;
    std::string out = Utf16ToAnsi(codePage, plain, &converted);
    if (lossless) *lossless = whole && converted;
    return out;
}

size_t AnsiFit(unsigned codePage, const char* bytes, size_t length, size_t limit) {
    if (length <= limit) return length;
    size_t at = 0;
    while (at < limit) {
        size_t step = IsAnsiLeadByte(codePage, (unsigned char)bytes[at]) ? 2 : 1;
        if (at + step > limit) break;
        at += step;
    }
    return at;
}
