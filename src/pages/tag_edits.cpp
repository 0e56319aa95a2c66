// The tag pages' work on one file. The window code gathers the fields and runs the batch loop;
// everything that decides bytes lives here so that it can be checked without a window.
#include "pages/tag_edits.h"

#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "batch/field_codes.h"
#include "tags/genres.h"
#include "tags/text_convert.h"

namespace {

const uint32_t kMillisecondsPerSecond = 1000;
const uint32_t kBitsPerKbit = 1000;

const Id3v1Field kV1TextFields[] = {kFieldTitle, kFieldArtist, kFieldAlbum, kFieldYear,
                                    kFieldComment};

// ID3v1 text field behind a page field, for the five text fields.
Id3v1Field V1FieldOf(int field) {
    switch (field) {
        case kV1PageTitle: return kFieldTitle;
        case kV1PageArtist: return kFieldArtist;
        case kV1PageAlbum: return kFieldAlbum;
        case kV1PageYear: return kFieldYear;
        default: return kFieldComment;
    }
}

// The track field takes the highest track number, 255.
const int kV1TrackDigits = 3;

// The page's fields are the known frames in their order.
static_assert(kV2PageFieldCount == kKnownFrameCount, "one field per known frame");
static_assert(kKnownFrames[kV2PageTrack] == kFrameTRCK &&
                  kKnownFrames[kV2PageComment] == kFrameCOMM &&
                  kKnownFrames[kV2PageUrl] == kFrameWXXX &&
                  kKnownFrames[kV2PageGenre] == kFrameTCON,
              "the page's fields follow the known frames");

// Cut to the buffer between characters, never inside one.
void Copy(char* out, size_t cap, const char* text) {
    if (!out || cap == 0) return;
    CopyUtf8(out, cap, text);
}

}  // namespace

size_t TrimTrailingSpaces(char* text) {
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
    return n;
}

int V1PageFieldLimit(int field) {
    if (field == kV1PageTrack) return kV1TrackDigits;
    if (field < 0 || field >= kV1PageFieldCount || field == kV1PageGenre) return 0;
    return Id3v1FieldWidth(V1FieldOf(field));
}

void ApplyId3v1Edits(AudioFile* audio, const Id3v1Edits* edits) {
    for (int field = 0; field < kV1PageFieldCount; field++) {
        if (!edits->marked[field]) continue;
        if (field == kV1PageTrack) SetId3v1Track(audio, edits->text[field]);
        else if (field == kV1PageGenre) audio->id3v1[kV1Genre] = (uint8_t)edits->genre;
        else SetId3v1Text(audio, V1FieldOf(field), edits->text[field]);
    }
}

void TrimId3v1(AudioFile* audio) {
    for (Id3v1Field field : kV1TextFields) {
        char text[kPageTextSize];
        Id3v1Text(audio, field, text, sizeof text);
        TrimTrailingSpaces(text);
        SetId3v1Text(audio, field, text);
    }
}

uint32_t V2FieldFrame(int field) {
    return field >= 0 && field < kV2PageFieldCount ? kKnownFrames[field] : 0;
}

int ApplyId3v2Edits(AudioFile* audio, const Id3v2Edits* edits) {
    int made = 1;
    for (int field = 0; field < kV2PageFieldCount; field++) {
        uint32_t identifier = kKnownFrames[field];
        int index = FindFrame(audio, identifier, 1);
        if (index < 0) {
            made = 0;
            continue;
        }
        if (edits->marked[field]) SetFrameText(audio, index, identifier, edits->text[field]);
    }
    return made;
}

int TrimId3v2(AudioFile* audio) {
    int changed = 0;
    for (int field = 0; field < kV2TextFieldCount; field++) {
        uint32_t identifier = kKnownFrames[field];
        int index = FindFrame(audio, identifier, 0);
        if (index < 0) continue;
        // Only a text that sets back whole is trimmed: one cut to the trim's buffer, one that
        // could not be read without loss (half a surrogate pair, malformed UTF-8), or one with
        // more values after it is left alone.
        char text[kTrimTextSize];
        int length = FrameTextRoundTrips(audio, index, text, sizeof text);
        if (length < 0) continue;
        size_t before = (size_t)length;
        // Setting a frame back rewrites its whole body, so untouched frames are not set.
        if (TrimTrailingSpaces(text) == before) continue;
        SetFrameText(audio, index, identifier, text);
        changed++;
    }
    return changed;
}

int GenreEntryOfTcon(const char* text) {
    if (!text) return -1;
    int number = GenreOfNumberedText(text);
    if (number != kGenreNone) return number;
    char empty[16];
    GenreNumberedText(kGenreNone, empty, sizeof empty);
    return strcmp(text, empty) == 0 ? kGenreNone : -1;
}

void TconToStore(const char* boxText, const char* selectedName, int selectedNumber, char* out,
                 size_t cap) {
    if (selectedName && strcmp(boxText, selectedName) == 0)
        GenreNumberedText(selectedNumber, out, cap);
    else Copy(out, cap, boxText);
}

void MpegInfoTexts(const AudioFile* audio, int framesFound, std::string out[kInfoBoxCount]) {
    char text[128];
    for (int box = 0; box < kInfoBoxCount; box++) out[box].clear();
    snprintf(text, sizeof text, Msg(kMsgInfoBytes), (long)audio->fileSize);
    out[kInfoSize] = text;
    if (framesFound <= 0) return;

    const MpegInfo& mpeg = audio->mpeg;
    StreamTotals totals = StreamTotalsOf(audio);
    if (totals.bitRate) {
        snprintf(text, sizeof text, Msg(kMsgInfoSeconds),
                 (long)(totals.milliseconds / kMillisecondsPerSecond));
        out[kInfoLength] = text;
    }
    int minor = mpeg.versionCode == 10 ? 0 : mpeg.versionCode - 20;
    snprintf(text, sizeof text, "MPEG %d.%d layer %d", mpeg.versionCode / 10, minor, mpeg.layer);
    out[kInfoVersion] = text;
    if (mpeg.frameLength) {
        // An average is shown to the nearest kilobit: the frames of a constant 128 kbit/s
        // stream average a little under 128000 bit/s, and it must not read 127.
        snprintf(text, sizeof text, Msg(kMsgInfoKbitFrames),
                 (int)((totals.bitRate + kBitsPerKbit / 2) / kBitsPerKbit), (int)totals.frames);
        out[kInfoBitRate] = text;
    }
    static const char* const kModes[] = {" Stereo", " Joint Stereo", " 2 Channel", " Mono"};
    snprintf(text, sizeof text, Msg(kMsgInfoHertz), (int)mpeg.sampleRate);
    out[kInfoSampling] = text;
    if (mpeg.channelMode < 4) out[kInfoSampling] += kModes[mpeg.channelMode];
    auto yesNo = [](int flag) { return std::string(Msg(flag ? kMsgYes : kMsgNo)); };
    out[kInfoCrc] = yesNo(mpeg.isProtected);
    out[kInfoCopyrighted] = yesNo(mpeg.copyright);
    out[kInfoOriginal] = yesNo(mpeg.original);
    out[kInfoPrivate] = yesNo(mpeg.privateBit);
    switch (mpeg.emphasis) {
        case 0: out[kInfoEmphasis] = "None"; break;
        case 1: out[kInfoEmphasis] = "50/15 microsec."; break;
        case 3: out[kInfoEmphasis] = "CCIT j.17"; break;
        default: out[kInfoEmphasis] = Msg(kMsgUnknown); break;
    }
}
