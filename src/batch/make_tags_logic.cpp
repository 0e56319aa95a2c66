#include "batch/make_tags_logic.h"

#include <cstring>
#include <string>

#include "base/scramble.h"
#include "batch/field_codes.h"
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
    return MatchMask(mask, stem, equals, SetFieldFromMatch, audio);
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
