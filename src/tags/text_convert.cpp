#include "tags/text_convert.h"

#include <cstring>

namespace {

const char32_t kReplacement = 0xFFFD;
const char16_t kHighSurrogateFirst = 0xD800, kLowSurrogateFirst = 0xDC00;
const char16_t kSurrogateLast = 0xDFFF;
const char32_t kLastCode = 0x10FFFF, kFirstSupplementary = 0x10000;
const size_t kLongestSequence = 4;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool IsHigh(char16_t unit) { return unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst; }
bool IsLow(char16_t unit) { return unit >= kLowSurrogateFirst && unit <= kSurrogateLast; }

// Decodes one well-formed sequence at s (left bytes there) into *code and returns its
// length, or 0.
int DecodeOne(const unsigned char* s, size_t left, char32_t* code) {
    unsigned char lead = s[0];
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    int length;
    char32_t value;
    char32_t smallest;  // below it the form is overlong
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = kFirstSupplementary;
    } else {
        return 0;
    }
    if ((size_t)length > left) return 0;
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(s[i])) return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    if (value < smallest || value > kLastCode ||
        (value >= kHighSurrogateFirst && value <= kSurrogateLast))
        return 0;
    *code = value;
    return length;
}

void AppendUtf16(std::u16string* out, char32_t code) {
    if (code < kFirstSupplementary) {
        out->push_back(static_cast<char16_t>(code));
        return;
    }
    code -= kFirstSupplementary;
    out->push_back(static_cast<char16_t>(kHighSurrogateFirst + (code >> 10)));
    out->push_back(static_cast<char16_t>(kLowSurrogateFirst + (code & 0x3FF)));
}

void AppendUtf8(std::string* out, char32_t code) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | code >> 6));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < kFirstSupplementary) {
        out->push_back(static_cast<char>(0xE0 | code >> 12));
        out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | code >> 18));
        out->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(const char* text, size_t length) {
    std::u16string out;
    if (!text) return out;
    out.reserve(length);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        char32_t code;
        int n = DecodeOne(s + i, length - i, &code);
        if (n == 0) {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        i += (size_t)n;
        AppendUtf16(&out, code);
    }
    return out;
}

std::u16string Utf8ToUtf16(const char* text) {
    return text ? Utf8ToUtf16(text, strlen(text)) : std::u16string();
}

std::string Utf16ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    if (!text) return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char16_t unit = text[i];
        char32_t code = unit;
        if (IsHigh(unit) && i + 1 < length && IsLow(text[i + 1])) {
            code = kFirstSupplementary + ((char32_t)(unit - kHighSurrogateFirst) << 10) +
                   (text[i + 1] - kLowSurrogateFirst);
            ++i;
        } else if (IsHigh(unit) || IsLow(unit)) {
            code = kReplacement;
        }
        AppendUtf8(&out, code);
    }
    return out;
}

int Utf8Valid(const char* text, size_t length) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        if (s[i] < 0x80) {  // the common case, without a call
            ++i;
            continue;
        }
        char32_t code;
        int n = DecodeOne(s + i, length - i, &code);
        if (n == 0) return 0;
        i += (size_t)n;
    }
    return 1;
}

char32_t Utf8CodeAt(const char* text, size_t length, size_t* at) {
    if (*at >= length) return kReplacement;
    char32_t code;
    int n = DecodeOne(reinterpret_cast<const unsigned char*>(text) + *at, length - *at, &code);
    *at += n ? (size_t)n : 1;
    return n ? code : kReplacement;
}

size_t Utf8Next(const char* text, size_t length, size_t at) {
    if (at >= length) return length;
    Utf8CodeAt(text, length, &at);
    return at;
}

size_t Utf16Length(const char* text) {
    if (!text) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t length = strlen(text), units = 0, i = 0;
    while (i < length) {
        char32_t code;
        int n = DecodeOne(s + i, length - i, &code);
        i += n ? (size_t)n : 1;
        units += n && code >= kFirstSupplementary ? 2 : 1;
    }
    return units;
}

size_t Utf8Fit(const char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    // The character the cut may fall in starts at most three bytes before limit; the bytes of a
    // malformed sequence are characters of their own, so a cut between them splits nothing.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (size_t back = 1; back < kLongestSequence && back <= limit; ++back) {
        size_t start = limit - back;
        if (IsContinuation(s[start])) continue;
        char32_t code;
        int n = DecodeOne(s + start, length - start, &code);
        return (size_t)n > back ? start : limit;
    }
    return limit;
}

size_t CopyUtf8(char* out, size_t cap, const char* text) {
    if (cap == 0) return 0;
    size_t length = text ? Utf8Fit(text, strlen(text), cap - 1) : 0;
    if (length) memmove(out, text, length);
    out[length] = 0;
    return length;
}

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wchar_t holds UTF-16 units");

std::wstring Utf8ToWide(const char* text) {
    std::u16string units = Utf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

std::string WideToUtf8(const wchar_t* text, size_t length) {
    return Utf16ToUtf8(reinterpret_cast<const char16_t*>(text), length);
}

std::string WideToUtf8(const wchar_t* text) {
    return text ? WideToUtf8(text, wcslen(text)) : std::string();
}
#endif
