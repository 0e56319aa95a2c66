#include "batch/make_tags_logic.h"

#include <cstring>
#include <string>

#include "base/scramble.h"
#include "batch/field_codes.h"
#include "tags/genres.h"

namespace {

const char kMarker = '>';
// The code that stands for the text before the first marker: stored nowhere.
const char kNoCode = 0;
const char kUnusedCode = 'N';
const size_t kGenreTextSize = 64;

int FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

int IsMarkerAt(const char* mask, size_t i) {
    return mask[i] == kMarker && IsMakeTagsCode(mask[i + 1]);
}

// First q >= from with q + length <= size where text[q .. q + length) equals literal; -1 if none.
long FindLiteral(const char* text, size_t size, size_t from, const char* literal, size_t length,
                 TextEqualsNoCase equals) {
    for (size_t q = from; q + length <= size; ++q)
        if (equals(text + q, literal, length)) return (long)q;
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

int AsciiEqualsNoCase(const char* a, const char* b, size_t length) {
    for (size_t k = 0; k < length; ++k)
        if (FoldAscii((unsigned char)a[k]) != FoldAscii((unsigned char)b[k])) return 0;
    return 1;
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
            // A literal longer than the rest of the name is passed over, not a mismatch.
            if (p + n <= stemLength) {
                long q = FindLiteral(stem, stemLength, p, mask + j, n, equals);
                if (q < 0) return 0;
                deliver(context, pending, stem + v, (size_t)q - v);
                p = (size_t)q + n;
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
