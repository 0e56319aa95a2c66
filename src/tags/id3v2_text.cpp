// Frame texts: read by the frame's encoding into UTF-8, written from it, and the texts of
// ID3v2.4 frames moved into the encodings ID3v2.3 has.
//
// Inside the program every text is UTF-8. A frame's text is read by its encoding byte: 0 through
// the ANSI code page (as older Windows taggers wrote it), 1 UTF-16 with a byte-order mark (either
// order; none: little-endian), 2 UTF-16 big-endian, 3 UTF-8; nothing is lost on the way. The
// program writes encoding 0 for plain ASCII and encoding 1 otherwise, which every reader shows
// right.
#include <cstring>

#include "tags/code_page.h"
#include "tags/id3v2_values.h"
#include "tags/tag_internal.h"
#include "tags/text_convert.h"

namespace {

const char16_t kByteOrderMark = 0xFEFF;
const char16_t kSwappedMark = 0xFFFE;
const uint8_t kMarkLittleEndian[] = {0xFF, 0xFE};
const uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
const char16_t kHighSurrogateFirst = 0xD800, kLowSurrogateFirst = 0xDC00;
const char16_t kSurrogateLast = 0xDFFF;

uint32_t TerminatorWidth(uint8_t encoding) {
    return encoding == kEncodingUtf16 || encoding == kEncodingUtf16Be ? 2 : 1;
}

// UTF-8 bytes without the byte-order mark some writers put first.
void SkipUtf8Mark(const uint8_t** bytes, uint32_t* length) {
    if (*length >= sizeof kUtf8Mark && memcmp(*bytes, kUtf8Mark, sizeof kUtf8Mark) == 0) {
        *bytes += sizeof kUtf8Mark;
        *length -= sizeof kUtf8Mark;
    }
}

// UTF-16 units in the given order; a byte-order mark anywhere switches the order and is
// dropped (some writers start every string with one). An odd last byte is ignored.
std::u16string DecodeUtf16(const uint8_t* bytes, uint32_t length, bool bigEndian) {
    std::u16string out;
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        char16_t unit = bigEndian ? (char16_t)(bytes[i] << 8 | bytes[i + 1])
                                  : (char16_t)(bytes[i + 1] << 8 | bytes[i]);
        if (unit == kByteOrderMark) continue;
        if (unit == kSwappedMark) {
            bigEndian = !bigEndian;
            continue;
        }
        out += unit;
    }
    return out;
}

void AppendUtf16(std::string* out, const std::u16string& text) {
    out->append((const char*)kMarkLittleEndian, sizeof kMarkLittleEndian);
    for (char16_t unit : text) {
        *out += (char)(unit & 0xFF);
        *out += (char)(unit >> 8);
    }
}

bool PlainAscii(const char* text) {
    for (const char* p = text; *p; ++p)
        if ((uint8_t)*p >= 0x80) return false;
    return true;
}

// 1 when every surrogate of text is half of a pair, so that UTF-8 holds it whole.
int PairedSurrogates(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit < kHighSurrogateFirst || unit > kSurrogateLast) continue;
        if (unit >= kLowSurrogateFirst || i + 1 >= text.size() ||
            text[i + 1] < kLowSurrogateFirst || text[i + 1] > kSurrogateLast)
            return 0;
        ++i;
    }
    return 1;
}

// An encoded string without its terminator as UTF-8; *lossless (when given) becomes 0 when a
// part of it could not be read (malformed UTF-8, half a surrogate pair) and shows as U+FFFD.
std::string DecodeUtf8String(const uint8_t* bytes, uint32_t length, uint8_t encoding,
                             int* lossless) {
    if (lossless) *lossless = 1;
    switch (encoding) {
        case kEncodingAnsi: return AnsiToUtf8(TagCodePage(), (const char*)bytes, length);
        case kEncodingUtf8: {
            SkipUtf8Mark(&bytes, &length);
            const char* text = (const char*)bytes;
            if (Utf8Valid(text, length)) return std::string(text, length);
            if (lossless) *lossless = 0;
            std::u16string wide = Utf8ToUtf16(text, length);
            return Utf16ToUtf8(wide.data(), wide.size());
        }
        case kEncodingUtf16:
        case kEncodingUtf16Be: {
            std::u16string wide = DecodeString(bytes, length, encoding);
            if (lossless && !PairedSurrogates(wide)) *lossless = 0;
            return Utf16ToUtf8(wide.data(), wide.size());
        }
    }
    return std::string();
}

}  // namespace

// ---- encoded strings -------------------------------------------------------------------------

uint32_t EncodedLength(const uint8_t* bytes, uint32_t length, uint8_t encoding, uint32_t* next) {
    uint32_t width = TerminatorWidth(encoding);
    for (uint32_t i = 0; i + width <= length; i += width) {
        if (bytes[i] == 0 && (width == 1 || bytes[i + 1] == 0)) {
            if (next) *next = i + width;
            return i;
        }
    }
    if (next) *next = length;
    return length;
}

std::u16string DecodeString(const uint8_t* bytes, uint32_t length, uint8_t encoding) {
    switch (encoding) {
        case kEncodingAnsi: return AnsiToUtf16(TagCodePage(), (const char*)bytes, length);
        case kEncodingUtf16: {
            // The byte-order mark decides; without one, little-endian.
            bool bigEndian = length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
            return DecodeUtf16(bytes, length, bigEndian);
        }
        case kEncodingUtf16Be: return DecodeUtf16(bytes, length, true);
        case kEncodingUtf8:
            SkipUtf8Mark(&bytes, &length);
            return Utf8ToUtf16((const char*)bytes, length);
    }
    return std::u16string();
}

std::string EncodedText(const char* text, uint8_t* encoding) {
    if (!text) text = "";
    if (PlainAscii(text)) {
        *encoding = kEncodingAnsi;
        return text;
    }
    *encoding = kEncodingUtf16;
    std::string out;
    AppendUtf16(&out, Utf8ToUtf16(text));
    return out;
}

std::string EncodeString(const char* text, uint8_t encoding) {
    if (!text) text = "";
    std::string out;
    switch (encoding) {
        case kEncodingAnsi: {
            int lossless = 0;
            return Utf8ToAnsi(TagCodePage(), text, strlen(text), &lossless);
        }
        case kEncodingUtf16: AppendUtf16(&out, Utf8ToUtf16(text)); break;
        case kEncodingUtf16Be:
            for (char16_t unit : Utf8ToUtf16(text)) {
                out += (char)(unit >> 8);
                out += (char)(unit & 0xFF);
            }
            break;
        case kEncodingUtf8: out = text; break;
    }
    return out;
}

std::string EmptyString(uint8_t encoding) {
    std::string out;
    if (encoding == kEncodingUtf16) AppendUtf16(&out, std::u16string());
    out.append(TerminatorWidth(encoding), '\0');
    return out;
}

// ---- where a frame holds its text ------------------------------------------------------------

int FindTextSpan(const Id3v2Frame& frame, TextSpan* span) {
    memset(span, 0, sizeof *span);
    if (frame.flags & (kV23Compressed | kV23Encrypted)) return 0;
    const uint8_t* body = frame.data;
    uint32_t size = frame.size;
    uint32_t at = (frame.flags & kV23Grouping) ? 1 : 0;  // the group's identifier first
    if (!body || at >= size) return 0;
    span->encoding = body[at];
    if (span->encoding > kLastEncoding) return 0;
    at += 1;
    FrameKind kind = FrameKindOf(frame.identifier);
    if (kind == kFrameKindComment) {
        if (size - at < kLanguageSize) return 0;
        at += kLanguageSize;
    }
    if (kind != kFrameKindText) {
        uint32_t next = 0;
        span->descriptionStart = at;
        span->descriptionLength = EncodedLength(body + at, size - at, span->encoding, &next);
        at += next;
    }
    span->textStart = at;
    // The address of WXXX is always Latin-1 bytes, whatever the description's encoding.
    uint8_t textEncoding = kind == kFrameKindUrl ? (uint8_t)kEncodingAnsi : span->encoding;
    span->textLength = EncodedLength(body + at, size - at, textEncoding, nullptr);
    return 1;
}

int EmptyDescription(const Id3v2Frame& frame, const TextSpan& span) {
    return DecodeString(frame.data + span.descriptionStart, span.descriptionLength, span.encoding)
        .empty();
}

// ---- the text as the program shows it --------------------------------------------------------

int TakesValues(uint32_t identifier) {
    return (identifier & 0xFF) == 'T' && identifier != kFrameTXXX;
}

namespace {

// The text of a frame in UTF-8, cut to cap - 1 bytes on a character boundary; *whole (when
// given) becomes 1 when that text sets back unchanged: it was read without loss, is not cut and
// nothing follows it but zero bytes. -1 when the frame cannot be read.
int ReadFrameText(const Id3v2Frame& frame, int major, char* out, size_t cap, int* whole) {
    if (whole) *whole = 0;
    TextSpan span;
    if (!FindTextSpan(frame, &span)) return -1;
    // The address of WXXX is bytes whatever the description's encoding: read like encoding 0.
    uint8_t encoding =
        FrameKindOf(frame.identifier) == kFrameKindUrl ? (uint8_t)kEncodingAnsi : span.encoding;
    int lossless = 1;
    std::string text =
        DecodeUtf8String(frame.data + span.textStart, span.textLength, encoding, &lossless);
    uint32_t end = span.textStart + span.textLength;
    // The values after the first of a 2.4 text frame, each after the terminator of the one
    // before; a terminator that ends the last makes no value.
    if (major == kMajor24 && TakesValues(frame.identifier)) {
        uint32_t next = 0;
        EncodedLength(frame.data + span.textStart, frame.size - span.textStart, encoding, &next);
        uint32_t at = span.textStart + next;
        while (at < frame.size) {
            uint32_t length = EncodedLength(frame.data + at, frame.size - at, encoding, &next);
            int valueLossless = 1;
            text += kValueSeparator;
            text += DecodeUtf8String(frame.data + at, length, encoding, &valueLossless);
            lossless = lossless && valueLossless;
            at += next;
            end = at;
        }
    }
    if (whole) {
        bool onlyZeros = true;
        for (uint32_t i = end; i < frame.size; ++i)
            onlyZeros = onlyZeros && frame.data[i] == 0;
        *whole = lossless && onlyZeros && text.size() < cap;
    }
    size_t n = Utf8Fit(text.data(), text.size(), cap - 1);
    memcpy(out, text.data(), n);
    out[n] = 0;
    return (int)n;
}

}  // namespace

int FrameText(const AudioFile* audio, int index, char* out, size_t cap) {
    if (!out || cap == 0) return 0;
    out[0] = 0;
    if (!audio || index < 0 || (uint32_t)index >= audio->frameCount) return 0;
    int length = ReadFrameText(audio->frames[index], TagMajorOf(audio), out, cap, nullptr);
    return length < 0 ? 0 : length;
}

int FrameTextRoundTrips(const AudioFile* audio, int index, char* out, size_t cap) {
    if (!out || cap == 0) return -1;
    out[0] = 0;
    if (!audio || index < 0 || (uint32_t)index >= audio->frameCount) return -1;
    int whole = 0;
    int length = ReadFrameText(audio->frames[index], TagMajorOf(audio), out, cap, &whole);
    return length >= 0 && whole ? length : -1;
}

int FindFrameText(const AudioFile* audio, uint32_t identifier, char* out, size_t cap) {
    if (out && cap) out[0] = 0;
    int index = FindFrame(const_cast<AudioFile*>(audio), identifier, 0);
    if (index >= 0 && identifier == kFrameTYER && audio->frames[index].identifier == kFrameTDRC) {
        char date[kPathSize];  // a 2.4 tag's year: that of its recording time
        FrameText(audio, index, date, sizeof date);
        return CopyYear(date, out, cap);
    }
    if (index >= 0) return FrameText(audio, index, out, cap);
    // A tag that holds the recording time of ID3v2.4 instead of a year gives its year.
    if (identifier != kFrameTYER) return -1;
    index = FindFrame(const_cast<AudioFile*>(audio), kFrameTDRC, 0);
    if (index < 0) return -1;
    char date[kPathSize];
    FrameText(audio, index, date, sizeof date);
    return CopyYear(date, out, cap);
}

int CopyYear(const char* date, char* out, size_t cap) {
    if (!out || cap == 0) return 0;
    size_t n = 0;
    while (n < kYearDigits && n < cap - 1 && date[n] >= '0' && date[n] <= '9') ++n;
    memcpy(out, date, n);
    out[n] = 0;
    return (int)n;
}

// ---- ID3v2.4 texts in the encodings of ID3v2.3 -----------------------------------------------

namespace {

// The layout of a frame with texts, one letter per field: E the encoding byte, L a language,
// A a Latin-1 string and its terminator, B one byte, S an encoded string and its terminator,
// M encoded strings to the end (several values, each ended by a terminator but the last),
// R bytes to the end.
const char* LayoutOf(uint32_t identifier) {
    if (identifier == FrameId("TXXX")) return "ESM";
    if ((identifier & 0xFF) == 'T') return "EM";
    if (identifier == kFrameCOMM || identifier == FrameId("USLT")) return "ELSM";
    if (identifier == kFrameWXXX) return "ESR";
    if (identifier == FrameId("APIC")) return "EABSR";
    if (identifier == FrameId("GEOB")) return "EASSR";
    if (identifier == FrameId("USER")) return "ELM";
    return nullptr;
}

}  // namespace

int ToV23Encoding(uint32_t identifier, const uint8_t* body, uint32_t size, std::string* out) {
    const char* layout = LayoutOf(identifier);
    if (!layout || size == 0 || (body[0] != kEncodingUtf16Be && body[0] != kEncodingUtf8)) return 0;
    uint8_t encoding = body[0];
    out->assign(1, (char)kEncodingUtf16);
    uint32_t at = 1;
    for (const char* field = layout + 1; *field; ++field) {
        uint32_t left = size - at;
        const uint8_t* p = body + at;
        switch (*field) {
            case 'L':
                if (left < kLanguageSize) return 0;
                out->append((const char*)p, kLanguageSize);
                at += kLanguageSize;
                break;
            case 'B':
                if (left < 1) return 0;
                *out += (char)*p;
                at += 1;
                break;
            case 'A': {
                uint32_t next = 0;
                EncodedLength(p, left, kEncodingAnsi, &next);
                if (next == left && (left == 0 || p[left - 1] != 0)) return 0;
                out->append((const char*)p, next);
                at += next;
                break;
            }
            case 'S': {
                uint32_t next = 0;
                uint32_t length = EncodedLength(p, left, encoding, &next);
                AppendUtf16(out, DecodeString(p, length, encoding));
                out->append(2, '\0');
                at += next;
                break;
            }
            case 'M':
                for (bool first = true; first || at < size; first = false) {
                    uint32_t next = 0;
                    uint32_t length = EncodedLength(body + at, size - at, encoding, &next);
                    if (!first) out->append(2, '\0');
                    AppendUtf16(out, DecodeString(body + at, length, encoding));
                    at += next;
                }
                break;
            case 'R':
                out->append((const char*)p, left);
                at = size;
                break;
        }
    }
    return 1;
}
