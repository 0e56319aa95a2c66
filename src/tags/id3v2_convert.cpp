// The version converter: the frame table's moves applied to a frame list.
#include "tags/id3v2_convert.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tags/id3v2_frames.h"
#include "tags/id3v2_values.h"
#include "tags/tag_internal.h"

namespace {

const uint32_t kDayDigits = 4;  // TDAT ddMM, TIME HHmm

// Inserts a frame of plain text at index, the frames from there one further; 0 when memory ran
// out.
int InsertTextFrame(AudioFile* audio, uint32_t index, uint32_t identifier, const char* text) {
    if (index > audio->frameCount || AddFrame(audio) < 0) return 0;
    Id3v2Frame added = audio->frames[audio->frameCount - 1];
    memmove(&audio->frames[index + 1], &audio->frames[index],
            (audio->frameCount - 1 - index) * sizeof(Id3v2Frame));
    audio->frames[index] = added;
    SetTextFrame(audio, (int)index, identifier, text);
    if (audio->frames[index].size > 0) return 1;
    DeleteFrame(audio, (int)index);  // memory ran out for its text: an empty frame says nothing
    return 0;
}

bool Digits(const char* text, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// The dates of ID3v2.4 in the frames of ID3v2.3: the recording time (yyyy-MM-ddTHH:mm) becomes
// the year, and the day and the time when it holds them (TYER, TDAT ddMM, TIME HHmm); the
// original release time becomes the original year (TORY). A tag that has the 2.3 frame
// already keeps both as they are. 0 when memory ran out for the day or the time, which the
// year alone then lacks.
int DatesToV23(AudioFile* audio) {
    int whole = 1;
    char date[kPathSize], year[kYearDigits + 1];
    int index = FindFrame(audio, kFrameTDRC, 0);
    if (index >= 0 && FindFrame(audio, kFrameTYER, 0) < 0) {
        size_t length = (size_t)FrameText(audio, index, date, sizeof date);
        if (CopyYear(date, year, sizeof year) == (int)kYearDigits) {
            SetTextFrame(audio, index, kFrameTYER, year);
            // yyyy-MM-dd: TDAT ddMM; then THH:mm: TIME HHmm.
            int hasDay = length >= 10 && date[4] == '-' && date[7] == '-' && Digits(date + 5, 2) &&
                         Digits(date + 8, 2);
            int hasTime = hasDay && length >= 16 && date[10] == 'T' && date[13] == ':' &&
                          Digits(date + 11, 2) && Digits(date + 14, 2);
            uint32_t at = (uint32_t)index + 1;
            if (hasDay && FindFrame(audio, kFrameTDAT, 0) < 0) {
                char day[5] = {date[8], date[9], date[5], date[6], 0};
                int added = InsertTextFrame(audio, at, kFrameTDAT, day);
                at += (uint32_t)added;
                whole = whole && added;
            }
            if (hasTime && FindFrame(audio, kFrameTIME, 0) < 0) {
                char time[5] = {date[11], date[12], date[14], date[15], 0};
                whole = whole && InsertTextFrame(audio, at, kFrameTIME, time);
            }
        }
    }
    index = FindFrame(audio, kFrameTDOR, 0);
    if (index >= 0 && FindFrame(audio, kFrameTORY, 0) < 0) {
        FrameText(audio, index, date, sizeof date);
        if (CopyYear(date, year, sizeof year) == (int)kYearDigits)
            SetTextFrame(audio, index, kFrameTORY, year);
    }
    return whole;
}

// The 2.3 dates in the recording time and original release time of 2.4: TYER with TDAT (ddMM)
// and TIME (HHmm) when they hold four digits become TDRC (yyyy-MM-ddTHH:mm) in the year's
// place, TORY becomes TDOR. A tag that has the 2.4 frame already keeps both as they are.
int DatesToV24(AudioFile* audio) {
    char year[kPathSize], day[kPathSize], time[kPathSize];
    int index = FindFrame(audio, kFrameTYER, 0);
    if (index >= 0 && FindFrame(audio, kFrameTDRC, 0) < 0) {
        FrameText(audio, index, year, sizeof year);
        std::string date = year;
        int dayAt = FindFrame(audio, kFrameTDAT, 0), timeAt = FindFrame(audio, kFrameTIME, 0);
        bool hasDay = dayAt >= 0 && FrameText(audio, dayAt, day, sizeof day) == (int)kDayDigits &&
                      Digits(day, kDayDigits) && strlen(year) == kYearDigits;
        bool hasTime = hasDay && timeAt >= 0 &&
                       FrameText(audio, timeAt, time, sizeof time) == (int)kDayDigits &&
                       Digits(time, kDayDigits);
        if (hasDay) date += std::string("-") + day[2] + day[3] + "-" + day[0] + day[1];
        if (hasTime) date += std::string("T") + time[0] + time[1] + ":" + time[2] + time[3];
        SetTextFrame(audio, index, kFrameTDRC, date.c_str());
        if (audio->frames[index].identifier != kFrameTDRC) return 0;  // memory ran out
        // The day and the time are in the recording time now.
        if (hasTime && timeAt > dayAt) DeleteFrame(audio, timeAt);
        if (hasDay) DeleteFrame(audio, dayAt);
        if (hasTime && timeAt < dayAt) DeleteFrame(audio, timeAt);
    }
    index = FindFrame(audio, kFrameTORY, 0);
    if (index >= 0 && FindFrame(audio, kFrameTDOR, 0) < 0) {
        FrameText(audio, index, year, sizeof year);
        SetTextFrame(audio, index, kFrameTDOR, year);
        if (audio->frames[index].identifier != kFrameTDOR) return 0;
    }
    return 1;
}

// Gives frame index value's body as a frame of version major; 0 when memory ran out.
int Rerender(AudioFile* audio, int index, const FrameValue& value, int major) {
    std::string body;
    if (!RenderFrameValue(value, major, &body)) return 1;
    uint8_t* bytes = (uint8_t*)TagAllocCopy(body.data(), body.size());
    if (!bytes) return 0;
    Id3v2Frame* frame = &audio->frames[index];
    FreeFrameBody(audio, frame->data);
    frame->flags &= (uint16_t) ~(kV23Compressed | kV23Encrypted | kV23Grouping);
    frame->data = bytes;
    frame->size = (uint32_t)body.size();
    return 1;
}

// A frame's texts in encodings 2.3 has (UTF-16), the rest of its body byte for byte; 0 when
// memory ran out. A frame the program cannot read stays as it is.
int EncodingToV23(AudioFile* audio, int index) {
    Id3v2Frame* frame = &audio->frames[index];
    if (frame->flags & (kV23Compressed | kV23Encrypted)) return 1;
    const uint32_t skip = (frame->flags & kV23Grouping) ? 1 : 0;  // the group's identifier
    if (!frame->data || frame->size <= skip) return 1;
    std::string converted;
    if (!ToV23Encoding(frame->identifier, frame->data + skip, frame->size - skip, &converted))
        return 1;
    converted.insert(0, (const char*)frame->data, skip);
    uint8_t* bytes = (uint8_t*)TagAllocCopy(converted.data(), converted.size());
    if (!bytes) return 0;
    FreeFrameBody(audio, frame->data);
    frame->data = bytes;
    frame->size = (uint32_t)converted.size();
    return 1;
}

// What the table says of a frame going to major: the entry when the frame is one the target
// lacks, else nullptr (the frame goes across as it is).
const FrameInfo* Missing(uint32_t identifier, int major) {
    const FrameInfo* info = FrameInfoOf(identifier);
    return info && !FrameInVersion(identifier, major) ? info : nullptr;
}

// The moves of the frames themselves after the dates: renamed, dropped, texts made fit.
int MoveFrames(AudioFile* audio, int major) {
    int whole = 1;
    for (uint32_t i = 0; i < audio->frameCount;) {
        Id3v2Frame* frame = &audio->frames[i];
        if (const FrameInfo* info = Missing(frame->identifier, major)) {
            if (info->move == kMoveDrop) {
                DeleteFrame(audio, (int)i);
                continue;
            }
            if (info->move == kMoveRename) frame->identifier = FrameId(info->other);
        }
        FrameValue value;
        const bool texts = (ValueKindOf(frame->identifier) == kValueText ||
                            ValueKindOf(frame->identifier) == kValueUserText) &&
                           ParseFrameValue(*frame, &value);
        if (major == kMajor24) {
            // A joined text of 2.3 becomes the values it joins.
            if (texts && value.text.find(kValueSeparator) != std::string::npos)
                whole = Rerender(audio, (int)i, value, major) && whole;
        } else if (texts && value.values > 1) {
            whole = Rerender(audio, (int)i, value, major) && whole;
        } else {
            whole = EncodingToV23(audio, (int)i) && whole;
        }
        ++i;
    }
    return whole;
}

}  // namespace

int ConvertId3v2(AudioFile* audio, int major) {
    if (!audio || (major != kWrittenMajor && major != kMajor24)) return 0;
    if (audio->id3v2.version[0] == major) return 1;
    int whole = 1;
    if (major == kWrittenMajor) {
        // From here on the record is 2.3: the year is TYER again for FindFrame and the setters.
        audio->id3v2.version[0] = kWrittenMajor;
        whole = DatesToV23(audio);
        whole = MoveFrames(audio, major) && whole;
    } else {
        // The dates are moved while the record is still 2.3 (TYER is the year), then the frames.
        whole = DatesToV24(audio);
        whole = MoveFrames(audio, major) && whole;
        audio->id3v2.version[0] = kMajor24;
    }
    audio->id3v2.version[1] = kWrittenRevision;
    return whole;
}

int SetNewTagVersion(AudioFile* audio, int major) {
    // A record without a tag from its file: ReadId3v2's defaults, no audio start of a tag.
    if (!audio || audio->id3v2.audioStart != 0) return 0;
    return ConvertId3v2(audio, major);
}
