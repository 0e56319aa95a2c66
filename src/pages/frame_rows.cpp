// The merged rows of the table of every frame.
#include "pages/frame_rows.h"

#include <cstring>

#include "base/messages.h"
#include "tags/id3v2_frames.h"
#include "tags/id3v2_values.h"

static_assert(kFrameNameEnglish == kLanguageEnglish && kFrameNameRussian == kLanguageRussian,
              "the frame table's names follow the interface's languages");

namespace {

// What a frame's field is: its identifier, description and language. Of a frame that cannot be
// read, only the identifier (and an owner) tells it apart.
struct FieldKey {
    uint32_t identifier;
    std::string description, language;
};

FieldKey KeyOf(const Id3v2Frame& frame, FrameValue* value) {
    ParseFrameValue(frame, value);
    FieldKey key = {frame.identifier, value->description, std::string()};
    if (value->kind == kValueComment && value->readable) key.language = value->language;
    return key;
}

bool SameKey(const FieldKey& key, const FrameRow& row) {
    return key.identifier == row.identifier && key.description == row.description &&
           key.language == row.language;
}

// The row's field as one file has it: the frame's index, or -1.
int FindIn(const AudioFile* audio, const FrameRow& row) {
    int seen = 0;
    for (uint32_t i = 0; i < audio->frameCount; ++i) {
        const Id3v2Frame& frame = audio->frames[i];
        if (frame.identifier != row.identifier || frame.size == 0) continue;
        FrameValue value;
        if (!SameKey(KeyOf(frame, &value), row)) continue;
        if (seen++ == row.occurrence) return (int)i;
    }
    return -1;
}

// What rows compare: the shown value of a readable frame, the bytes of any other.
std::string Comparable(const Id3v2Frame& frame, const FrameValue& value) {
    if (value.readable) return "v" + FrameValueText(value, frame, LanguageIndex());
    return "b" + std::string((const char*)frame.data, frame.data ? frame.size : 0);
}

}  // namespace

std::vector<FrameRow> MergeFrameRows(const AudioFile* const* files, int count) {
    std::vector<FrameRow> rows;
    std::vector<std::string> compared;  // per row: what the first file with it has
    int present = 0;  // files taken part
    for (int f = 0; f < count; ++f) {
        const AudioFile* audio = files[f];
        if (!audio) continue;
        std::vector<int> hit(rows.size(), 0);
        for (uint32_t i = 0; i < audio->frameCount; ++i) {
            const Id3v2Frame& frame = audio->frames[i];
            if (frame.identifier == 0 || frame.size == 0 || frame.identifier == FrameId("APIC"))
                continue;
            FrameValue value;
            FieldKey key = KeyOf(frame, &value);
            // The nth frame of one field in this file is the field's nth row.
            int occurrence = 0;
            for (size_t r = 0; r < rows.size(); ++r)
                if (hit[r] && SameKey(key, rows[r])) ++occurrence;
            size_t r = 0;
            while (r < rows.size() && !(SameKey(key, rows[r]) && rows[r].occurrence == occurrence))
                ++r;
            if (r == rows.size()) {
                FrameRow row;
                row.identifier = key.identifier;
                row.description = key.description;
                row.language = key.language;
                row.occurrence = occurrence;
                row.name = FriendlyFrameName(key.identifier, key.description, LanguageIndex());
                row.value = FrameValueText(value, frame, LanguageIndex());
                // Files before this one lack the field.
                row.shared = present == 0;
                row.files = 0;
                row.editable = value.readable;
                rows.push_back(row);
                compared.push_back(Comparable(frame, value));
                hit.push_back(0);
            } else if (Comparable(frame, value) != compared[r]) {
                rows[r].shared = 0;
            }
            hit[r] = 1;
            rows[r].files++;
        }
        // A field this file lacks is not shared.
        for (size_t r = 0; r < hit.size(); ++r)
            if (!hit[r]) rows[r].shared = 0;
        ++present;
    }
    for (FrameRow& row : rows)
        if (!row.shared) row.value = Msg(kMsgKeepMark);
    return rows;
}

FrameRow NewFrameRow(uint32_t identifier, const char* description, const char* language) {
    FrameRow row;
    row.identifier = identifier;
    row.description = description ? description : "";
    FrameValue value = NewFrameValue(identifier);
    if (value.kind == kValueComment)
        row.language = language && strlen(language) == 3 ? language : kDefaultLanguage;
    row.occurrence = 0;
    row.name = FriendlyFrameName(identifier, row.description, LanguageIndex());
    row.shared = 1;
    row.files = 0;
    row.editable = value.readable;
    return row;
}

int FindFrameRow(const AudioFile* audio, const FrameRow& row) {
    return audio ? FindIn(audio, row) : -1;
}

int ApplyFrameRow(AudioFile* audio, const FrameRow& row, const char* text) {
    if (!audio) return 0;
    int index = FindIn(audio, row);
    FrameValue value;
    if (index >= 0) {
        ParseFrameValue(audio->frames[index], &value);
    } else {
        value = NewFrameValue(row.identifier);
        value.description = row.description;
        if (row.language.size() == 3) memcpy(value.language, row.language.c_str(), 4);
        if (value.kind == kValueRating) value.hasCounter = 0;
    }
    if (!SetFrameValueText(&value, text)) return 0;
    if (index >= 0) return StoreFrameValue(audio, index, value);
    index = AddFrame(audio);
    if (index < 0) return 0;
    audio->frames[index].identifier = row.identifier;
    if (StoreFrameValue(audio, index, value)) return 1;
    DeleteFrame(audio, index);
    return 0;
}

int DeleteFrameRow(AudioFile* audio, const FrameRow& row) {
    int index = FindFrameRow(audio, row);
    return index >= 0 && DeleteFrame(audio, index) >= 0;
}
