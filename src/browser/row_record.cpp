#include "browser/row_record.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "batch/field_codes.h"

struct RowFolder {
    std::atomic<int> references;
    char* text;
};

namespace {

// The recording time of ID3v2.4, which the year column reads when a tag has no TYER.
const uint32_t kFrameRecordingTime = FrameId("TDRC");
// The known frames and the recording time.
const int kMostKeptFrames = kKnownFrameCount + 1;
const uint8_t kNoGenre = 255;

// The frames a row keeps, by index in the tag: for each known frame the one FindFrame finds
// (for COMM and WXXX the first readable one with an empty description, which is all a column
// shows), and the recording time when there is no year. Their number.
int KeptFrames(const AudioFile* audio, int* kept) {
    // FindFrame without create only looks.
    AudioFile* tag = const_cast<AudioFile*>(audio);
    int count = 0;
    for (uint32_t identifier : kKnownFrames) {
        int index = FindFrame(tag, identifier, 0);
        if (index >= 0) kept[count++] = index;
    }
    if (FindFrame(tag, kFrameTYER, 0) < 0) {
        int index = FindFrame(tag, kFrameRecordingTime, 0);
        if (index >= 0) kept[count++] = index;
    }
    return count;
}

bool Among(const int* indices, int count, int index) {
    for (int k = 0; k < count; ++k)
        if (indices[k] == index) return true;
    return false;
}

void FreeFrameBlock(RowRecord* record) {
    free(record->frames);
    record->frames = nullptr;
    record->frameCount = 0;
}

// Empties what the record holds of its file, keeping its position and its folder.
void ClearContent(RowRecord* record) {
    FreeFrameBlock(record);
    int sortIndex = record->sortIndex;
    RowFolder* folder = record->folder;
    memset(record, 0, sizeof *record);
    record->sortIndex = sortIndex;
    record->folder = folder;
    record->openFailed = 1;
    record->id3v1[kV1Genre] = kNoGenre;  // as Reset leaves a record: no genre, not genre 0
}

}  // namespace

// ---- folders ---------------------------------------------------------------------------------

RowFolder* NewRowFolder(const char* text) {
    if (!text || !*text) return nullptr;
    RowFolder* folder = new (std::nothrow) RowFolder;
    if (!folder) return nullptr;
    size_t length = strlen(text);
    folder->text = (char*)malloc(length + 1);
    if (!folder->text) {
        delete folder;
        return nullptr;
    }
    memcpy(folder->text, text, length + 1);
    folder->references.store(1);
    return folder;
}

RowFolder* RetainRowFolder(RowFolder* folder) {
    if (folder) folder->references.fetch_add(1, std::memory_order_relaxed);
    return folder;
}

void ReleaseRowFolder(RowFolder* folder) {
    if (!folder || folder->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    free(folder->text);
    delete folder;
}

const char* RowFolderText(const RowFolder* folder) { return folder ? folder->text : ""; }

// ---- records ---------------------------------------------------------------------------------

RowRecord* NewRowRecord(RowFolder* folder) {
    RowRecord* record = (RowRecord*)calloc(1, sizeof(RowRecord));
    if (!record) return nullptr;
    ClearContent(record);
    record->folder = RetainRowFolder(folder);
    return record;
}

void FreeRowRecord(RowRecord* record) {
    if (!record) return;
    FreeFrameBlock(record);
    ReleaseRowFolder(record->folder);
    free(record);
}

void SetRowRecordFolder(RowRecord* record, RowFolder* folder) {
    if (!record) return;
    RetainRowFolder(folder);
    ReleaseRowFolder(record->folder);
    record->folder = folder;
}

int TakeRowContent(RowRecord* record, const AudioFile* audio) {
    if (!record || !audio) return 0;
    record->openFailed = audio->openFailed;
    record->size = audio->openFailed ? 0 : audio->fileSize;
    record->mpeg = audio->mpeg;
    record->firstFrameOffset = audio->firstFrameOffset;
    record->infoFrames = audio->infoFrames;
    record->infoBytes = audio->infoBytes;
    record->measuredMs = audio->measuredMs;
    memcpy(record->id3v1, audio->id3v1, kId3v1Size);
    record->cover = SummariseCover(audio);

    // One block: the frame array, then the bodies it points at; the frames in tag order.
    FreeFrameBlock(record);
    int wanted[kMostKeptFrames];
    int wantedCount = KeptFrames(audio, wanted);
    uint32_t kept[kMostKeptFrames];
    uint32_t count = 0;
    size_t bytes = 0;
    for (uint32_t i = 0; i < audio->frameCount && count < (uint32_t)wantedCount; ++i) {
        if (!Among(wanted, wantedCount, (int)i)) continue;
        kept[count++] = i;
        bytes += audio->frames[i].size;
    }
    if (count == 0) return 1;
    size_t arrayBytes = count * sizeof(Id3v2Frame);
    uint8_t* block = (uint8_t*)malloc(arrayBytes + bytes);
    if (!block) return 0;
    Id3v2Frame* frames = (Id3v2Frame*)block;
    uint8_t* body = block + arrayBytes;
    for (uint32_t k = 0; k < count; ++k) {
        const Id3v2Frame& from = audio->frames[kept[k]];
        frames[k] = from;
        frames[k].data = from.size ? body : nullptr;
        if (from.size) memcpy(body, from.data, from.size);
        body += from.size;
    }
    record->frames = frames;
    record->frameCount = count;
    return 1;
}

int ReadRowRecord(RowRecord* record, const char* path, int missLimit, AudioFile* work) {
    if (!record) return 0;
    AudioFile* audio = work ? work : (AudioFile*)calloc(1, sizeof(AudioFile));
    if (!audio) {
        // Nothing could be read: the row shows the file as one that could not be opened.
        ClearContent(record);
        return 0;
    }
    Reset(audio);
    int opened = ReadForListing(audio, path, missLimit);
    TakeRowContent(record, audio);
    Release(audio);
    if (!work) free(audio);
    return opened;
}

// ---- reading a record ------------------------------------------------------------------------

void RowAudioView(const RowRecord* record, AudioFile* view) {
    memset(view, 0, sizeof *view);
    Reset(view);
    if (!record) return;
    view->openFailed = record->openFailed;
    view->fileSize = record->size;
    view->mpeg = record->mpeg;
    view->firstFrameOffset = record->firstFrameOffset;
    view->infoFrames = record->infoFrames;
    view->infoBytes = record->infoBytes;
    view->measuredMs = record->measuredMs;
    memcpy(view->id3v1, record->id3v1, kId3v1Size);
    view->frames = record->frames;
    view->frameCount = record->frameCount;
    view->frameCapacity = record->frameCount;
    view->readOnly = 1;
}

int RowColumnText(const RowRecord* record, char code, char* out, size_t cap) {
    if (!record) return ColumnText(nullptr, nullptr, code, out, cap);
    const FieldCode* entry = FindFieldCode(code);
    if (entry && entry->file == kFileCoverSize) {
        if (cap) out[0] = 0;
        return record->openFailed ? 0 : CoverColumnText(record->cover, out, cap);
    }
    AudioFile view;
    RowAudioView(record, &view);
    return ColumnText(RowFolderText(record->folder), &view, code, out, cap);
}

size_t RowRecordHeapBytes(const RowRecord* record) {
    if (!record) return 0;
    return sizeof(RowRecord) + record->frameCount * sizeof(Id3v2Frame) + RowRecordTextBytes(record);
}

size_t RowRecordTextBytes(const RowRecord* record) {
    size_t bytes = 0;
    if (record)
        for (uint32_t i = 0; i < record->frameCount; ++i) bytes += record->frames[i].size;
    return bytes;
}
