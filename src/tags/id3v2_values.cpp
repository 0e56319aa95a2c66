// Frame values by kind: each layout read and rendered side by side.
//
// Layouts (E the encoding byte, S an encoded string and its terminator, M encoded strings to
// the end, each but the last ended by a terminator, A a Latin-1 string and its terminator,
// L a three-letter language):
//   text E M; user text (TXXX) E S M; comment (COMM, USLT) E L S M; link (W***) the address
//   in Latin-1 to the end; user link (WXXX) E S and the address; counter (PCNT) a big-endian
//   count of four bytes or more; rating (POPM) A, one byte of rating, an optional count.
#include "tags/id3v2_values.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tags/code_page.h"
#include "tags/tag_internal.h"
#include "tags/text_convert.h"

namespace {

const uint32_t kCounterMinBytes = 4;  // a count is at least four bytes
const uint32_t kCounterMaxBytes = 8;  // what the program can hold of one
const char kPositionSlash = '/';
const uint32_t kSummaryTextMax = 64;  // bytes of an owner or description a summary shows

uint32_t TerminatorWidth(uint8_t encoding) {
    return encoding == kEncodingUtf16 || encoding == kEncodingUtf16Be ? 2 : 1;
}

std::string ReadString(const uint8_t* bytes, uint32_t length, uint8_t encoding) {
    std::u16string wide = DecodeString(bytes, length, encoding);
    return Utf16ToUtf8(wide.data(), wide.size());
}

// One encoded string at *at in body[0..size), its terminator skipped.
std::string TakeString(const uint8_t* body, uint32_t size, uint32_t* at, uint8_t encoding) {
    uint32_t next = 0;
    uint32_t length = EncodedLength(body + *at, size - *at, encoding, &next);
    std::string out = ReadString(body + *at, length, encoding);
    *at += next;
    return out;
}

// Encoded strings from *at to the end, joined by the separator; a terminator that ends the last
// one (some writers put it there) makes no empty value.
std::string TakeValues(const uint8_t* body, uint32_t size, uint32_t at, uint8_t encoding,
                       int* count) {
    std::string out;
    *count = 0;
    while (*count == 0 || at < size) {
        if (*count) out += kValueSeparator;
        out += TakeString(body, size, &at, encoding);
        ++*count;
    }
    return out;
}

// Texts split at the separator (2.4 values), or the whole text as one (2.3).
std::vector<std::string> SplitValues(const std::string& text, int major) {
    std::vector<std::string> out;
    if (major != 4) {
        out.push_back(text);
        return out;
    }
    const size_t step = strlen(kValueSeparator);
    size_t from = 0;
    for (size_t at; (at = text.find(kValueSeparator, from)) != std::string::npos; from = at + step)
        out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

bool PlainAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// The encoding the program writes for these texts together: 0 when all are plain ASCII.
uint8_t EncodingFor(const std::vector<const std::string*>& texts) {
    for (const std::string* text : texts)
        if (!PlainAscii(*text)) return kEncodingUtf16;
    return kEncodingAnsi;
}

void AppendTerminated(std::string* out, const std::string& text, uint8_t encoding) {
    *out += EncodeString(text.c_str(), encoding);
    out->append(TerminatorWidth(encoding), '\0');
}

// Several values: each but the last ended by a terminator; an empty last value gets one too,
// since a terminator that ends the last value makes no value.
void AppendValues(std::string* out, const std::vector<std::string>& values, uint8_t encoding) {
    for (size_t i = 0; i < values.size(); ++i) {
        *out += EncodeString(values[i].c_str(), encoding);
        if (i + 1 < values.size() || (i > 0 && values[i].empty()))
            out->append(TerminatorWidth(encoding), '\0');
    }
}

uint64_t BigEndian(const uint8_t* bytes, uint32_t length) {
    uint64_t n = 0;
    for (uint32_t i = 0; i < length; ++i) n = n << 8 | bytes[i];
    return n;
}

void AppendCounter(std::string* out, uint64_t counter) {
    uint32_t bytes = kCounterMinBytes;
    while (bytes < kCounterMaxBytes && (counter >> (8 * bytes)) != 0) ++bytes;
    for (uint32_t i = bytes; i-- > 0;) *out += (char)(counter >> (8 * i) & 0xFF);
}

bool ValidLanguage(const char* language) {
    for (uint32_t i = 0; i < kLanguageSize; ++i)
        if (!language[i]) return false;
    return true;
}

// A Latin-1 string of a summary, cut short: printable bytes only.
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (out.size() >= kSummaryTextMax) break;
        out += c >= 0x20 ? (char)c : '.';
    }
    return out;
}

}  // namespace

FrameValue NewFrameValue(uint32_t identifier) {
    FrameValue value;
    value.identifier = identifier;
    value.kind = ValueKindOf(identifier);
    value.readable = value.kind != kValueBinary && value.kind != kValuePicture;
    value.encoding = kEncodingAnsi;
    memcpy(value.language, kDefaultLanguage, sizeof value.language);
    value.rating = 0;
    value.counter = 0;
    value.hasCounter = 0;
    value.values = 1;
    return value;
}

int ParseFrameValue(const Id3v2Frame& frame, FrameValue* value) {
    *value = NewFrameValue(frame.identifier);
    value->readable = 0;
    // Compressed or encrypted bytes are no value; a group's identifier comes first.
    if (frame.flags & (kV23Compressed | kV23Encrypted)) return 0;
    uint32_t at = (frame.flags & kV23Grouping) ? 1 : 0;
    const uint8_t* body = frame.data;
    const uint32_t size = frame.size;
    if (!body || at > size) return 0;
    const bool encoded = value->kind == kValueText || value->kind == kValueUserText ||
                         value->kind == kValueComment || value->kind == kValueUserLink;
    if (encoded) {
        if (at >= size || body[at] > kLastEncoding) return 0;
        value->encoding = body[at++];
    }
    switch (value->kind) {
        case kValueText:
            value->text = TakeValues(body, size, at, value->encoding, &value->values);
            break;
        case kValueUserText:
            value->description = TakeString(body, size, &at, value->encoding);
            value->text = TakeValues(body, size, at, value->encoding, &value->values);
            break;
        case kValueComment:
            if (size - at < kLanguageSize) return 0;
            memcpy(value->language, body + at, kLanguageSize);
            value->language[kLanguageSize] = 0;
            at += kLanguageSize;
            value->description = TakeString(body, size, &at, value->encoding);
            value->text = TakeString(body, size, &at, value->encoding);
            break;
        case kValueUserLink:
            value->description = TakeString(body, size, &at, value->encoding);
            value->text = TakeString(body, size, &at, kEncodingAnsi);
            break;
        case kValueLink: value->text = TakeString(body, size, &at, kEncodingAnsi); break;
        case kValueCounter:
            if (size - at == 0 || size - at > kCounterMaxBytes) return 0;
            value->counter = BigEndian(body + at, size - at);
            break;
        case kValueRating: {
            uint32_t next = 0;
            uint32_t length = EncodedLength(body + at, size - at, kEncodingAnsi, &next);
            if (next == length || at + next >= size) return 0;  // no terminator, or no rating
            value->description = ReadString(body + at, length, kEncodingAnsi);
            at += next;
            value->rating = body[at++];
            if (size - at > kCounterMaxBytes) return 0;
            value->hasCounter = size > at;
            value->counter = BigEndian(body + at, size - at);
            break;
        }
        case kValueBinary:
        case kValuePicture: {
            // The owner of private data and identifiers, for the summary.
            if (frame.identifier == FrameId("PRIV") || frame.identifier == FrameId("UFID"))
                value->description = TakeString(body, size, &at, kEncodingAnsi);
            return 0;
        }
    }
    value->readable = 1;
    return 1;
}

int RenderFrameValue(const FrameValue& value, int major, std::string* body) {
    std::string out;
    switch (value.kind) {
        case kValueText: {
            std::vector<std::string> values = SplitValues(value.text, major);
            uint8_t encoding = EncodingFor({&value.text});
            out += (char)encoding;
            AppendValues(&out, values, encoding);
            break;
        }
        case kValueUserText: {
            std::vector<std::string> values = SplitValues(value.text, major);
            uint8_t encoding = EncodingFor({&value.description, &value.text});
            out += (char)encoding;
            AppendTerminated(&out, value.description, encoding);
            AppendValues(&out, values, encoding);
            break;
        }
        case kValueComment: {
            uint8_t encoding = EncodingFor({&value.description, &value.text});
            out += (char)encoding;
            out.append(ValidLanguage(value.language) ? value.language : kDefaultLanguage,
                       kLanguageSize);
            AppendTerminated(&out, value.description, encoding);
            out += EncodeString(value.text.c_str(), encoding);
            break;
        }
        case kValueUserLink: {
            uint8_t encoding = EncodingFor({&value.description});
            out += (char)encoding;
            AppendTerminated(&out, value.description, encoding);
            out += LinkBytes(value.text.c_str());
            break;
        }
        case kValueLink: out += LinkBytes(value.text.c_str()); break;
        case kValueCounter: AppendCounter(&out, value.counter); break;
        case kValueRating:
            out += LinkBytes(value.description.c_str());
            out += '\0';
            out += (char)(value.rating > kRatingMax ? kRatingMax : value.rating);
            if (value.hasCounter) AppendCounter(&out, value.counter);
            break;
        case kValueBinary:
        case kValuePicture: return 0;
    }
    body->swap(out);
    return 1;
}

std::string FrameValueText(const FrameValue& value, const Id3v2Frame& frame, int language) {
    if (!value.readable) return FrameSummary(frame, language);
    switch (value.kind) {
        case kValueCounter: return std::to_string(value.counter);
        case kValueRating: return std::to_string(value.rating);
        default: return value.text;
    }
}

int SetFrameValueText(FrameValue* value, const char* text) {
    if (!text) text = "";
    if (!value->readable) return 0;
    if (value->kind == kValueCounter || value->kind == kValueRating) {
        char* end = nullptr;
        if (!*text || *text < '0' || *text > '9') return 0;
        unsigned long long n = strtoull(text, &end, 10);
        if (*end) return 0;
        if (value->kind == kValueRating) {
            if (n > kRatingMax) return 0;
            value->rating = (uint32_t)n;
        } else {
            value->counter = n;
        }
        return 1;
    }
    value->text = text;
    return 1;
}

std::string FrameSummary(const Id3v2Frame& frame, int language) {
    FrameValue value;
    ParseFrameValue(frame, &value);
    char size[48];
    snprintf(size, sizeof size, language == kFrameNameRussian ? "%lu байт" : "%lu bytes",
             (unsigned long)frame.size);
    std::string out;
    if (frame.flags & kV23Compressed)
        out = language == kFrameNameRussian ? "сжато, " : "compressed, ";
    if (frame.flags & kV23Encrypted)
        out += language == kFrameNameRussian ? "зашифровано, " : "encrypted, ";
    if (!value.description.empty()) out += Printable(value.description) + ", ";
    return out + size;
}

int RatingStars(uint32_t rating) {
    // The steps players use: 1, 64, 128, 196, 255 for one to five stars.
    if (rating == 0) return 0;
    if (rating < 64) return 1;
    if (rating < 128) return 2;
    if (rating < 196) return 3;
    if (rating < 255) return 4;
    return 5;
}

int ParsePosition(const char* text, uint32_t* number, uint32_t* total) {
    *number = 0;
    *total = 0;
    if (!text || *text < '0' || *text > '9') return 0;
    char* end = nullptr;
    *number = (uint32_t)strtoul(text, &end, 10);
    if (*end == kPositionSlash && end[1] >= '0' && end[1] <= '9')
        *total = (uint32_t)strtoul(end + 1, nullptr, 10);
    return 1;
}

std::string PositionText(uint32_t number, uint32_t total) {
    std::string out = std::to_string(number);
    if (total) out += kPositionSlash + std::to_string(total);
    return out;
}

int StoreFrameValue(AudioFile* audio, int index, const FrameValue& value) {
    if (!audio || index < 0 || (uint32_t)index >= audio->frameCount) return 0;
    std::string rendered;
    if (!RenderFrameValue(value, TagMajorOf(audio), &rendered)) return 0;
    if (rendered.size() > 0x7FFFFFF0u) return 0;
    uint8_t* body = (uint8_t*)TagAllocCopy(rendered.data(), rendered.size());
    if (!body && !rendered.empty()) return 0;
    Id3v2Frame* frame = &audio->frames[index];
    FreeFrameBody(audio, frame->data);
    frame->flags &= (uint16_t) ~(kV23Compressed | kV23Encrypted | kV23Grouping);
    frame->identifier = value.identifier;
    frame->data = body;
    frame->size = (uint32_t)rendered.size();
    return 1;
}
