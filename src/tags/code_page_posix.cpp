// The code-page conversion for the native build. Code pages 1252 (Western, also the system's
// here) and 1251 (Cyrillic) by table, bytes 0x80 to 0xFF: bytes that a code page leaves
// undefined map to the control characters of the same value, as Windows maps them, so that every
// byte comes back as it was. Any other code page (932, 936, 949, 950, ...) through iconv, kept to
// Windows' rules: no look-alike for a character the code page lacks (each character is checked
// to come back as it went), "?" instead.
#include "tags/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const char16_t kCp1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

const char16_t kCp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

const unsigned kWestern = 1252, kCyrillic = 1251;
const char16_t kReplacement = 0xFFFD;
const char16_t kSurrogateFirst = 0xD800, kSurrogateLast = 0xDFFF;
// Bytes of one character in the code pages iconv serves; a UTF-16 unit is two.
const size_t kMaxCharBytes = 8;
const size_t kUnitBytes = 2;

// The table of a code page this file knows by table, or nullptr.
const char16_t* TableOf(unsigned codePage) {
    if (codePage == kCyrillic) return kCp1251;
    if (codePage == kWestern || codePage == kSystemCodePage) return kCp1252;
    return nullptr;
}

// ---- iconv -------------------------------------------------------------------------------

const iconv_t kNoConverter = (iconv_t)-1;

// The two directions of one code page, and which of its bytes lead a two-byte character.
struct Converter {
    unsigned codePage;
    iconv_t toWide, fromWide;
    signed char lead[256];  // -1 until asked
};

// A handful of code pages at a time: the program uses one, tests a few.
const int kConverters = 4;
Converter g_converters[kConverters];
int g_converterCount = 0, g_nextReused = 0;

void OpenConverter(Converter* c, unsigned codePage) {
    char name[16];
    snprintf(name, sizeof name, "CP%u", codePage);
    c->codePage = codePage;
    c->toWide = iconv_open("UTF-16LE", name);
    c->fromWide = iconv_open(name, "UTF-16LE");
    for (signed char& known : c->lead) known = -1;
}

void CloseConverter(Converter* c) {
    if (c->toWide != kNoConverter) iconv_close(c->toWide);
    if (c->fromWide != kNoConverter) iconv_close(c->fromWide);
}

// The converters of codePage, or nullptr when iconv does not know it (it is then taken as 1252).
bool Usable(const Converter* c) { return c->toWide != kNoConverter && c->fromWide != kNoConverter; }

Converter* ConverterOf(unsigned codePage) {
    for (int i = 0; i < g_converterCount; ++i)
        if (g_converters[i].codePage == codePage)
            return Usable(&g_converters[i]) ? &g_converters[i] : nullptr;
    Converter* c;
    if (g_converterCount < kConverters) {
        c = &g_converters[g_converterCount++];
    } else {
        c = &g_converters[g_nextReused];
        g_nextReused = (g_nextReused + 1) % kConverters;
        CloseConverter(c);
    }
    OpenConverter(c, codePage);
    return Usable(c) ? c : nullptr;
}

// One step of iconv over in[0..inLength) into out; the bytes written, and in *used the bytes
// taken; *error the errno of a stop before the end (0 when all was taken).
size_t Step(iconv_t cd, const char* in, size_t inLength, char* out, size_t outSize, size_t* used,
            int* error) {
    char* source = const_cast<char*>(in);
    size_t left = inLength;
    char* target = out;
    size_t room = outSize;
    *error = 0;
    if (iconv(cd, &source, &left, &target, &room) == (size_t)-1) *error = errno;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    *used = inLength - left;
    return outSize - room;
}

void AppendUnits(std::u16string* out, const char* bytes, size_t length) {
    for (size_t i = 0; i + 1 < length; i += kUnitBytes)
        *out += (char16_t)((uint8_t)bytes[i] | (uint8_t)bytes[i + 1] << 8);
}

std::u16string DecodeByIconv(Converter* c, const char* text, size_t length) {
    std::u16string out;
    out.reserve(length);
    char buffer[256];
    size_t at = 0;
    while (at < length) {
        size_t used = 0;
        int error = 0;
        size_t made = Step(c->toWide, text + at, length - at, buffer, sizeof buffer, &used, &error);
        AppendUnits(&out, buffer, made);
        at += used;
        if (error != 0 && error != E2BIG) {
            // A byte that starts no character, or a lead byte at the end: one replacement.
            out += kReplacement;
            ++at;
        }
    }
    return out;
}

// The bytes of one UTF-16 unit in the code page, when it has the character itself: the bytes
// must give the unit back, which rules out the look-alikes iconv may map to.
bool EncodeUnit(Converter* c, char16_t unit, std::string* out) {
    if (unit >= kSurrogateFirst && unit <= kSurrogateLast) return false;
    char in[kUnitBytes] = {(char)(unit & 0xFF), (char)(unit >> 8)};
    char bytes[kMaxCharBytes];
    size_t used = 0;
    int error = 0;
    size_t made = Step(c->fromWide, in, sizeof in, bytes, sizeof bytes, &used, &error);
    if (error != 0 || made == 0) return false;
    char back[kMaxCharBytes];
    size_t backMade = Step(c->toWide, bytes, made, back, sizeof back, &used, &error);
    if (error != 0 || backMade != kUnitBytes || memcmp(back, in, kUnitBytes) != 0) return false;
    out->append(bytes, made);
    return true;
}

}  // namespace

std::u16string AnsiToUtf16(unsigned codePage, const char* text, size_t length) {
    const char16_t* table = TableOf(codePage);
    Converter* c = table ? nullptr : ConverterOf(codePage);
    if (c) return DecodeByIconv(c, text, length);
    if (!table) table = kCp1252;
    std::u16string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint8_t byte = (uint8_t)text[i];
        out += byte < 0x80 ? (char16_t)byte : table[byte - 0x80];
    }
    return out;
}

std::string Utf16ToAnsi(unsigned codePage, const std::u16string& text, int* lossless) {
    const char16_t* table = TableOf(codePage);
    Converter* c = table ? nullptr : ConverterOf(codePage);
    if (!c && !table) table = kCp1252;
    if (lossless) *lossless = 1;
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out += (char)unit;
            continue;
        }
        bool found = false;
        if (c) {
            found = EncodeUnit(c, unit, &out);
        } else {
            for (int i = 0; i < 128 && !found; ++i) {
                if (table[i] == unit) {
                    out += (char)(0x80 + i);
                    found = true;
                }
            }
        }
        if (!found) {
            out += '?';
            if (lossless) *lossless = 0;
        }
    }
    return out;
}

int IsAnsiLeadByte(unsigned codePage, unsigned char byte) {
    if (byte < 0x80 || TableOf(codePage)) return 0;
    Converter* c = ConverterOf(codePage);
    if (!c) return 0;
    if (c->lead[byte] < 0) {
        // A lead byte alone is an incomplete character to iconv.
        char in = (char)byte;
        char out[kMaxCharBytes];
        size_t used = 0;
        int error = 0;
        Step(c->toWide, &in, 1, out, sizeof out, &used, &error);
        c->lead[byte] = error == EINVAL ? 1 : 0;
    }
    return c->lead[byte];
}
