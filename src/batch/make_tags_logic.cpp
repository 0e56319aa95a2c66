#include "batch/make_tags_logic.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/scramble.h"
#include "batch/field_codes.h"
#include "batch/text_compare.h"
#include "tags/genres.h"
#include "tags/text_convert.h"

namespace {

// The code that stands for the text before the first marker: stored nowhere.
const char kNoCode = 0;
const char kUnusedCode = 'N';

int IsMarkerAt(const char* mask, size_t i) {
    return mask[i] == kMaskMarker && IsMakeTagsCode(mask[i + 1]);
}

// ---- letter case ---------------------------------------------------------------------------

// One case of a letter of the scripts the portable comparison knows: the small letter, and
// sigma for final sigma; any other character as it is.
char32_t FoldCase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    // Latin-1 supplement: the capitals but the multiplication sign; y with diaeresis has its
    // capital in Latin Extended-A.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    // Latin Extended-A: pairs, the capital first, from U+0100 and U+014A on even codes and from
    // U+0139 and U+0179 on odd ones. Capital I with dot above is i.
    if (c == 0x130) return 'i';
    if ((c >= 0x100 && c <= 0x137 && c != 0x131) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    // Greek: the capitals with tonos, the capitals, final sigma.
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x3C2) return 0x3C3;
    // Cyrillic: the capitals with their small letters 0x20 and 0x50 further, then pairs of
    // the historic and national letters, the capital first (from U+04C1 on odd codes).
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return c | 1;
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c + 1 : c;
    return c;
}

// ---- composition ---------------------------------------------------------------------------

// A letter written as its base letter and one combining mark, and the one character that
// stands for both: Latin-1, Latin Extended-A, Greek and Cyrillic, in the order of base and mark.
struct Composition {
    char16_t base;
    char16_t mark;
    char16_t composed;
};
const Composition kCompositions[] = {
    {0x41, 0x300, 0xC0}, {0x41, 0x301, 0xC1}, {0x41, 0x302, 0xC2}, {0x41, 0x303, 0xC3},
    {0x41, 0x304, 0x100}, {0x41, 0x306, 0x102}, {0x41, 0x308, 0xC4}, {0x41, 0x30A, 0xC5},
    {0x41, 0x328, 0x104}, {0x43, 0x301, 0x106}, {0x43, 0x302, 0x108}, {0x43, 0x307, 0x10A},
    {0x43, 0x30C, 0x10C}, {0x43, 0x327, 0xC7}, {0x44, 0x30C, 0x10E}, {0x45, 0x300, 0xC8},
    {0x45, 0x301, 0xC9}, {0x45, 0x302, 0xCA}, {0x45, 0x304, 0x112}, {0x45, 0x306, 0x114},
    {0x45, 0x307, 0x116}, {0x45, 0x308, 0xCB}, {0x45, 0x30C, 0x11A}, {0x45, 0x328, 0x118},
    {0x47, 0x302, 0x11C}, {0x47, 0x306, 0x11E}, {0x47, 0x307, 0x120}, {0x47, 0x327, 0x122},
    {0x48, 0x302, 0x124}, {0x49, 0x300, 0xCC}, {0x49, 0x301, 0xCD}, {0x49, 0x302, 0xCE},
    {0x49, 0x303, 0x128}, {0x49, 0x304, 0x12A}, {0x49, 0x306, 0x12C}, {0x49, 0x307, 0x130},
    {0x49, 0x308, 0xCF}, {0x49, 0x328, 0x12E}, {0x4A, 0x302, 0x134}, {0x4B, 0x327, 0x136},
    {0x4C, 0x301, 0x139}, {0x4C, 0x30C, 0x13D}, {0x4C, 0x327, 0x13B}, {0x4E, 0x301, 0x143},
    {0x4E, 0x303, 0xD1}, {0x4E, 0x30C, 0x147}, {0x4E, 0x327, 0x145}, {0x4F, 0x300, 0xD2},
    {0x4F, 0x301, 0xD3}, {0x4F, 0x302, 0xD4}, {0x4F, 0x303, 0xD5}, {0x4F, 0x304, 0x14C},
    {0x4F, 0x306, 0x14E}, {0x4F, 0x308, 0xD6}, {0x4F, 0x30B, 0x150}, {0x52, 0x301, 0x154},
    {0x52, 0x30C, 0x158}, {0x52, 0x327, 0x156}, {0x53, 0x301, 0x15A}, {0x53, 0x302, 0x15C},
    {0x53, 0x30C, 0x160}, {0x53, 0x327, 0x15E}, {0x54, 0x30C, 0x164}, {0x54, 0x327, 0x162},
    {0x55, 0x300, 0xD9}, {0x55, 0x301, 0xDA}, {0x55, 0x302, 0xDB}, {0x55, 0x303, 0x168},
    {0x55, 0x304, 0x16A}, {0x55, 0x306, 0x16C}, {0x55, 0x308, 0xDC}, {0x55, 0x30A, 0x16E},
    {0x55, 0x30B, 0x170}, {0x55, 0x328, 0x172}, {0x57, 0x302, 0x174}, {0x59, 0x301, 0xDD},
    {0x59, 0x302, 0x176}, {0x59, 0x308, 0x178}, {0x5A, 0x301, 0x179}, {0x5A, 0x307, 0x17B},
    {0x5A, 0x30C, 0x17D}, {0x61, 0x300, 0xE0}, {0x61, 0x301, 0xE1}, {0x61, 0x302, 0xE2},
    {0x61, 0x303, 0xE3}, {0x61, 0x304, 0x101}, {0x61, 0x306, 0x103}, {0x61, 0x308, 0xE4},
    {0x61, 0x30A, 0xE5}, {0x61, 0x328, 0x105}, {0x63, 0x301, 0x107}, {0x63, 0x302, 0x109},
    {0x63, 0x307, 0x10B}, {0x63, 0x30C, 0x10D}, {0x63, 0x327, 0xE7}, {0x64, 0x30C, 0x10F},
    {0x65, 0x300, 0xE8}, {0x65, 0x301, 0xE9}, {0x65, 0x302, 0xEA}, {0x65, 0x304, 0x113},
    {0x65, 0x306, 0x115}, {0x65, 0x307, 0x117}, {0x65, 0x308, 0xEB}, {0x65, 0x30C, 0x11B},
    {0x65, 0x328, 0x119}, {0x67, 0x302, 0x11D}, {0x67, 0x306, 0x11F}, {0x67, 0x307, 0x121},
    {0x67, 0x327, 0x123}, {0x68, 0x302, 0x125}, {0x69, 0x300, 0xEC}, {0x69, 0x301, 0xED},
    {0x69, 0x302, 0xEE}, {0x69, 0x303, 0x129}, {0x69, 0x304, 0x12B}, {0x69, 0x306, 0x12D},
    {0x69, 0x308, 0xEF}, {0x69, 0x328, 0x12F}, {0x6A, 0x302, 0x135}, {0x6B, 0x327, 0x137},
    {0x6C, 0x301, 0x13A}, {0x6C, 0x30C, 0x13E}, {0x6C, 0x327, 0x13C}, {0x6E, 0x301, 0x144},
    {0x6E, 0x303, 0xF1}, {0x6E, 0x30C, 0x148}, {0x6E, 0x327, 0x146}, {0x6F, 0x300, 0xF2},
    {0x6F, 0x301, 0xF3}, {0x6F, 0x302, 0xF4}, {0x6F, 0x303, 0xF5}, {0x6F, 0x304, 0x14D},
    {0x6F, 0x306, 0x14F}, {0x6F, 0x308, 0xF6}, {0x6F, 0x30B, 0x151}, {0x72, 0x301, 0x155},
    {0x72, 0x30C, 0x159}, {0x72, 0x327, 0x157}, {0x73, 0x301, 0x15B}, {0x73, 0x302, 0x15D},
    {0x73, 0x30C, 0x161}, {0x73, 0x327, 0x15F}, {0x74, 0x30C, 0x165}, {0x74, 0x327, 0x163},
    {0x75, 0x300, 0xF9}, {0x75, 0x301, 0xFA}, {0x75, 0x302, 0xFB}, {0x75, 0x303, 0x169},
    {0x75, 0x304, 0x16B}, {0x75, 0x306, 0x16D}, {0x75, 0x308, 0xFC}, {0x75, 0x30A, 0x16F},
    {0x75, 0x30B, 0x171}, {0x75, 0x328, 0x173}, {0x77, 0x302, 0x175}, {0x79, 0x301, 0xFD},
    {0x79, 0x302, 0x177}, {0x79, 0x308, 0xFF}, {0x7A, 0x301, 0x17A}, {0x7A, 0x307, 0x17C},
    {0x7A, 0x30C, 0x17E}, {0x391, 0x301, 0x386}, {0x395, 0x301, 0x388}, {0x397, 0x301, 0x389},
    {0x399, 0x301, 0x38A}, {0x399, 0x308, 0x3AA}, {0x39F, 0x301, 0x38C}, {0x3A5, 0x301, 0x38E},
    {0x3A5, 0x308, 0x3AB}, {0x3A9, 0x301, 0x38F}, {0x3B1, 0x301, 0x3AC}, {0x3B5, 0x301, 0x3AD},
    {0x3B7, 0x301, 0x3AE}, {0x3B9, 0x301, 0x3AF}, {0x3B9, 0x308, 0x3CA}, {0x3BF, 0x301, 0x3CC},
    {0x3C5, 0x301, 0x3CD}, {0x3C5, 0x308, 0x3CB}, {0x3C9, 0x301, 0x3CE}, {0x3CA, 0x301, 0x390},
    {0x3CB, 0x301, 0x3B0}, {0x406, 0x308, 0x407}, {0x410, 0x306, 0x4D0}, {0x410, 0x308, 0x4D2},
    {0x413, 0x301, 0x403}, {0x415, 0x300, 0x400}, {0x415, 0x306, 0x4D6}, {0x415, 0x308, 0x401},
    {0x416, 0x306, 0x4C1}, {0x416, 0x308, 0x4DC}, {0x417, 0x308, 0x4DE}, {0x418, 0x300, 0x40D},
    {0x418, 0x304, 0x4E2}, {0x418, 0x306, 0x419}, {0x418, 0x308, 0x4E4}, {0x41A, 0x301, 0x40C},
    {0x41E, 0x308, 0x4E6}, {0x423, 0x304, 0x4EE}, {0x423, 0x306, 0x40E}, {0x423, 0x308, 0x4F0},
    {0x423, 0x30B, 0x4F2}, {0x427, 0x308, 0x4F4}, {0x42B, 0x308, 0x4F8}, {0x42D, 0x308, 0x4EC},
    {0x430, 0x306, 0x4D1}, {0x430, 0x308, 0x4D3}, {0x433, 0x301, 0x453}, {0x435, 0x300, 0x450},
    {0x435, 0x306, 0x4D7}, {0x435, 0x308, 0x451}, {0x436, 0x306, 0x4C2}, {0x436, 0x308, 0x4DD},
    {0x437, 0x308, 0x4DF}, {0x438, 0x300, 0x45D}, {0x438, 0x304, 0x4E3}, {0x438, 0x306, 0x439},
    {0x438, 0x308, 0x4E5}, {0x43A, 0x301, 0x45C}, {0x43E, 0x308, 0x4E7}, {0x443, 0x304, 0x4EF},
    {0x443, 0x306, 0x45E}, {0x443, 0x308, 0x4F1}, {0x443, 0x30B, 0x4F3}, {0x447, 0x308, 0x4F5},
    {0x44B, 0x308, 0x4F9}, {0x44D, 0x308, 0x4ED}, {0x456, 0x308, 0x457}, {0x4D8, 0x308, 0x4DA},
    {0x4D9, 0x308, 0x4DB}, {0x4E8, 0x308, 0x4EA}, {0x4E9, 0x308, 0x4EB},
};

// The character base and mark make together, or 0 when they make none.
char16_t Composed(char16_t base, char16_t mark) {
    const Composition* end = kCompositions + sizeof kCompositions / sizeof kCompositions[0];
    const Composition* found = std::lower_bound(
        kCompositions, end, Composition{base, mark, 0}, [](const Composition& a, const Composition& b) {
            return a.base != b.base ? a.base < b.base : a.mark < b.mark;
        });
    return found != end && found->base == base && found->mark == mark ? found->composed : 0;
}

// ---- the matcher -----------------------------------------------------------------------------

size_t CharacterCount(const char* text, size_t length) {
    size_t count = 0;
    for (size_t at = 0; at < length; at = Utf8Next(text, length, at)) ++count;
    return count;
}

// First character q >= from of text (size bytes) where the count characters from q equal
// literal (length bytes); -1 if none. *end receives where those characters end.
long FindLiteral(const char* text, size_t size, size_t from, const char* literal, size_t length,
                 size_t count, TextEqualsNoCase equals, size_t* end) {
    for (size_t q = from; q < size; q = Utf8Next(text, size, q)) {
        size_t stop = q, taken = 0;
        while (taken < count && stop < size) {
            stop = Utf8Next(text, size, stop);
            ++taken;
        }
        if (taken < count) return -1;
        if (equals(text + q, stop - q, literal, length)) {
            *end = stop;
            return (long)q;
        }
    }
    return -1;
}

void SetFieldFromMatch(void* context, char code, const char* value, size_t length) {
    SetField((AudioFile*)context, code, std::string(value, length).c_str());
}

int SetFrame(AudioFile* audio, uint32_t frame, const char* value) {
    int index = FindFrame(audio, frame, 1);
    if (index < 0) return 0;
    SetFrameText(audio, index, frame, value);
    if (frame == kFrameTCON) {
        // A genre typed by its exact name is stored in the numbered form other programs read.
        int genre = GenreNumber(value);
        if (genre != kGenreNone) {
            char numbered[kGenreTextSize];
            GenreNumberedText(genre, numbered, sizeof numbered);
            SetTextFrame(audio, index, frame, numbered);
        }
    }
    return 1;
}

}  // namespace

int FoldedEqualsNoCase(const char* a, size_t aLength, const char* b, size_t bLength) {
    size_t i = 0, j = 0;
    while (i < aLength && j < bLength)
        if (FoldCase(Utf8CodeAt(a, aLength, &i)) != FoldCase(Utf8CodeAt(b, bLength, &j))) return 0;
    return i == aLength && j == bLength;
}

std::string ComposedLetters(const char* text, size_t length) {
    if (!Utf8Valid(text, length)) return std::string(text, length);
    const std::u16string units = Utf8ToUtf16(text, length);
    std::u16string out;
    for (char16_t unit : units) {
        // A mark after a letter already composed may compose again (iota, diaeresis, tonos).
        const char16_t composed = out.empty() ? 0 : Composed(out.back(), unit);
        if (composed) out.back() = composed;
        else out.push_back(unit);
    }
    return Utf16ToUtf8(out.data(), out.size());
}

int MatchMask(const char* mask, const char* stem, TextEqualsNoCase equals, MatchedValue deliver,
              void* context) {
    const size_t maskLength = strlen(mask);
    const size_t stemLength = strlen(stem);
    size_t i = 0;  // position in the mask
    size_t j = 0;  // start of the current literal in the mask
    size_t p = 0;  // search position in the stem
    size_t v = 0;  // start of the pending value in the stem
    char pending = kNoCode;
    for (;;) {
        while (i < maskLength && !IsMarkerAt(mask, i)) ++i;
        if (j == maskLength) deliver(context, pending, stem + v, stemLength - v);
        if (i > j) {
            size_t n = i - j;
            size_t count = CharacterCount(mask + j, n);
            // A literal longer than the rest of the name is passed over, not a mismatch.
            if (count <= CharacterCount(stem + p, stemLength - p)) {
                size_t end = 0;
                long q = FindLiteral(stem, stemLength, p, mask + j, n, count, equals, &end);
                if (q < 0) return 0;
                deliver(context, pending, stem + v, (size_t)q - v);
                p = end;
                v = p;
            }
        }
        // At the mask's end there is no next marker; its code would lie past the terminator.
        if (i >= maskLength) return 1;
        pending = mask[i + 1];
        i += 2;
        j = i;
    }
}

MakeTagsTargets TargetsOfMask(const char* mask) {
    MakeTagsTargets targets = {0, 0};
    size_t length = strlen(mask);
    for (size_t i = 0; i < length; ++i) {
        if (!IsMarkerAt(mask, i)) continue;
        char code = mask[++i];
        if (code == kUnusedCode) continue;
        const FieldCode* entry = FindFieldCode(code);
        if (!entry) continue;
        if (entry->v1 != kFromV1None) targets.id3v1 = 1;
        if (entry->frame != 0) targets.id3v2 = 1;
    }
    return targets;
}

int SetField(AudioFile* audio, char code, const char* value) {
    if (code == kNoCode || code == kUnusedCode || !IsMakeTagsCode(code)) return 1;
    const FieldCode* entry = FindFieldCode(code);
    if (!entry) return 1;
    switch (entry->v1) {
        case kFromV1Text: SetId3v1Text(audio, entry->v1Field, value); break;
        case kFromV1Track: SetId3v1Track(audio, value); break;
        case kFromV1Genre: audio->id3v1[kV1Genre] = (uint8_t)GenreNumber(value); break;
        case kFromV1None: break;
    }
    return entry->frame != 0 ? SetFrame(audio, entry->frame, value) : 1;
}

int MakeTagsFromStem(AudioFile* audio, const char* mask, const char* stem, MakeTagsTargets targets,
                     TextEqualsNoCase equals) {
    if (targets.id3v2) EnsureKnownFrames(audio);
    // The mask's literals and the name in one form, so that a letter typed as one character
    // matches the name that stores it as letter and accent (names written on macOS). A marker
    // is kept apart: its code letter never takes the mark of the literal after it.
    std::string composedMask;
    const size_t maskLength = strlen(mask);
    for (size_t i = 0; i < maskLength;) {
        if (IsMarkerAt(mask, i)) {
            composedMask.append(mask + i, 2);
            i += 2;
            continue;
        }
        size_t end = i;
        while (end < maskLength && !IsMarkerAt(mask, end)) ++end;
        composedMask += SystemComposed(mask + i, end - i);
        i = end;
    }
    const std::string composedStem = SystemComposed(stem, strlen(stem));
    return MatchMask(composedMask.c_str(), composedStem.c_str(), equals, SetFieldFromMatch, audio);
}

int StemOfName(const char* name, char* out, size_t cap) {
    if (cap == 0) return 0;
    const char* dot = strrchr(name, '.');
    size_t length = dot ? (size_t)(dot - name) : strlen(name);
    if (length >= cap) {
        out[0] = 0;
        return 0;
    }
    memmove(out, name, length);
    out[length] = 0;
    return (int)length;
}

int IsHiddenPhrase(const char* mask) {
    const char* phrase = HiddenPhrase();
    return phrase && phrase[0] && strcmp(mask, phrase) == 0;
}
