// The ID3v1 page: shows the ID3v1 block of one selected file and writes the fields the user
// changed into every selected file. The page's shape (tag box, marks, Restore, Save, Remove
// spaces) is shared with the ID3v2 page (pages/tag_page.h); this file holds what is its own.
#include <windows.h>

#include <cstdio>

#include "pages/page_common.h"
#include "pages/tag_edits.h"
#include "pages/tag_page.h"
#include "resources/resource_ids.h"
#include "tags/genres.h"

namespace {

// Controls of the seven fields, in the order of V1PageField.
const int kFieldIds[kV1PageFieldCount] = {IDC_V1_TRACK, IDC_V1_TITLE, IDC_V1_ARTIST, IDC_V1_ALBUM,
                                          IDC_V1_YEAR,  IDC_V1_GENRE, IDC_V1_COMMENT};

// Marks of the page; only one page exists at a time.
static_assert(kV1PageFieldCount <= kMaxMarkedFields, "every field needs a mark");
FieldMarks g_marks = {kFieldIds, kV1PageFieldCount, {}};

void ShowBlock(HWND page, const AudioFile* audio) {
    char text[kPageTextSize] = "";
    int track = Id3v1Track(audio);
    if (track >= 0) snprintf(text, sizeof text, "%d", track);
    SetControlText(page, IDC_V1_TRACK, text);
    const struct {
        int id;
        Id3v1Field field;
    } texts[] = {{IDC_V1_TITLE, kFieldTitle},
                 {IDC_V1_ARTIST, kFieldArtist},
                 {IDC_V1_ALBUM, kFieldAlbum},
                 {IDC_V1_YEAR, kFieldYear},
                 {IDC_V1_COMMENT, kFieldComment}};
    for (const auto& t : texts) {
        Id3v1Text(audio, t.field, text, sizeof text);
        SetControlText(page, t.id, text);
    }
    // Genre bytes without a name (148..254) find no entry and show the empty one.
    HWND genre = GetDlgItem(page, IDC_V1_GENRE);
    if (!SelectGenre(genre, audio->id3v1[kV1Genre])) SelectGenre(genre, kGenreNone);
}

struct SaveJob {
    int keepTag;
    Id3v1Edits edits;
};

StepOutcome SaveFile(RunFile* file, void* context) {
    const SaveJob* job = (const SaveJob*)context;
    AudioFile* audio = &file->audio;
    if (!job->keepTag) return OutcomeOfWrite(RemoveId3v1(audio));
    ReadId3v1(audio);  // a file without a block starts from a fresh one
    ApplyId3v1Edits(audio, &job->edits);
    return OutcomeOfWrite(WriteId3v1(audio));
}

StepOutcome TrimFile(RunFile* file, void*) {
    AudioFile* audio = &file->audio;
    if (!ReadId3v1(audio)) return kStepDone;  // nothing to trim is not a failure
    TrimId3v1(audio);
    return OutcomeOfWrite(WriteId3v1(audio));
}

void Save(HWND page, const FieldMarks* marks) {
    SaveJob job = {};
    job.keepTag = IsDlgButtonChecked(page, IDC_V1_TAG) == BST_CHECKED;
    for (int field = 0; field < kV1PageFieldCount; field++) {
        job.edits.marked[field] = marks->marked[field];
        if (field != kV1PageGenre)
            ControlTextInto(page, kFieldIds[field], job.edits.text[field], kPageTextSize,
                            kPageTextLength);
    }
    char name[kPageTextSize];
    job.edits.genre = SelectedGenre(GetDlgItem(page, IDC_V1_GENRE), name, sizeof name);
    if (job.edits.genre < 0) job.edits.genre = kGenreNone;
    RunOverSelection(page, Msg(kMsgWritingId3v1),
                     job.keepTag ? kChangeSaveId3v1 : kChangeRemoveId3v1, kRunWrites, SaveFile,
                     &job);
}

const TagPage kPage = {
    kMsgWritingId3v1,
    IDC_V1_TAG,
    0,  // no ReWrite box
    IDC_V1_RESTORE,
    IDC_V1_SAVE,
    IDC_V1_TRIM,
    &g_marks,
    kV1PageGenre,
    0,  // the genre is picked from the list only
    1,  // Remove spaces works only while the tag box is ticked
    V1PageFieldLimit,
    ReadId3v1,
    ShowBlock,
    Save,
    TrimFile,
    kChangeTrimId3v1,
};

}  // namespace

INT_PTR CALLBACK Id3v1PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return TagPageProc(&kPage, page, msg, wParam, lParam);
}
