// The ID3v2 page: the twelve known frames of one selected file, written into every selected
// file. Saving makes every known frame exist and sets the marked ones; the ReWrite box writes
// the frames back as a fresh tag in place of each file's old one. The page's shape is
// shared with the ID3v1 page (pages/tag_page.h); this file holds what is its own. Beside the
// fields sits the picture area (pages/picture_area.h), whose change a save carries too.
#include <windows.h>

#include <cstdio>

#include "pages/page_common.h"
#include "pages/picture_area.h"
#include "pages/tag_edits.h"
#include "pages/tag_page.h"
#include "resources/resource_ids.h"
#include "tags/genres.h"

namespace {

// Controls of the twelve fields, in the order of V2PageField.
const int kFieldIds[kV2PageFieldCount] = {IDC_V2_TRACK,    IDC_V2_TITLE,       IDC_V2_ARTIST,
                                          IDC_V2_ALBUM,    IDC_V2_YEAR,        IDC_V2_COMMENT,
                                          IDC_V2_COMPOSER, IDC_V2_ORIG_ARTIST, IDC_V2_COPYRIGHT,
                                          IDC_V2_URL,      IDC_V2_ENCODED_BY,  IDC_V2_GENRE};

// Marks of the page; only one page exists at a time.
static_assert(kV2PageFieldCount <= kMaxMarkedFields, "every field needs a mark");
FieldMarks g_marks = {kFieldIds, kV2PageFieldCount, {}};

void ShowTag(HWND page, const AudioFile* audio) {
    // Texts longer than the page's buffer are shown cut; the frame itself stays whole unless
    // the user edits that field.
    char text[kPageTextSize];
    for (int field = 0; field < kV2TextFieldCount; field++) {
        FindFrameText(audio, V2FieldFrame(field), text, sizeof text);
        SetControlText(page, kFieldIds[field], text, kPageTextLength);
    }
    HWND genre = GetDlgItem(page, IDC_V2_GENRE);
    if (FindFrameText(audio, V2FieldFrame(kV2PageGenre), text, sizeof text) < 0) {
        SelectGenre(genre, kGenreNone);
        return;
    }
    // A text that is no entry's numbered text stays as free text with no entry chosen, so
    // that the previous file's choice cannot turn it into that genre on the next save.
    SendMessageW(genre, CB_SETCURSEL, (WPARAM)-1, 0);
    SetControlText(page, IDC_V2_GENRE, text, kPageTextLength);
    int number = GenreEntryOfTcon(text);
    if (number >= 0) SelectGenre(genre, number);
}

struct SaveJob {
    int keepTag;
    int rewrite;
    Id3v2Edits edits;
    const PictureEdit* picture;  // the picture area's waiting change
};

StepOutcome SaveFile(RunFile* file, void* context) {
    const SaveJob* job = (const SaveJob*)context;
    AudioFile* audio = &file->audio;
    if (!job->keepTag) return OutcomeOfWrite(RemoveId3v2(audio));
    ReadId3v2(audio);  // a file without a tag starts from the defaults and gets a new one
    if (!ApplyId3v2Edits(audio, &job->edits)) return kStepWriteFailed;
    int picturesChanged = 0;
    if (!ApplyPictureEdit(audio, *job->picture, &picturesChanged)) return kStepWriteFailed;
    // ReWrite: the frames and the size read above go out as a fresh tag in place of the old
    // one, never smaller than it, in one swap: a failure at any moment leaves the old tag.
    return OutcomeOfWrite(job->rewrite ? RewriteId3v2(audio) : WriteId3v2(audio));
}

StepOutcome TrimFile(RunFile* file, void*) {
    AudioFile* audio = &file->audio;
    if (!ReadId3v2(audio)) return kStepDone;  // nothing to trim is not a failure
    TrimId3v2(audio);
    return OutcomeOfWrite(WriteId3v2(audio));
}

void Save(HWND page, const FieldMarks* marks) {
    SaveJob job = {};
    job.keepTag = IsDlgButtonChecked(page, IDC_V2_TAG) == BST_CHECKED;
    job.rewrite = IsDlgButtonChecked(page, IDC_V2_REWRITE) == BST_CHECKED;
    for (int field = 0; field < kV2PageFieldCount; field++) {
        job.edits.marked[field] = marks->marked[field];
        ControlTextInto(page, kFieldIds[field], job.edits.text[field], kPageTextSize,
                        kPageTextLength);
    }
    char typed[kPageTextSize], name[kPageTextSize];
    snprintf(typed, sizeof typed, "%s", job.edits.text[kV2PageGenre]);
    int number = SelectedGenre(GetDlgItem(page, IDC_V2_GENRE), name, sizeof name);
    TconToStore(typed, number >= 0 ? name : nullptr, number, job.edits.text[kV2PageGenre],
                kPageTextSize);
    const ChangeKind change = !job.keepTag ? kChangeRemoveId3v2
                              : job.rewrite ? kChangeRewriteId3v2
                                            : kChangeSaveId3v2;
    job.picture = PendingPictureEdit();
    // A change of pictures alone writes only the files whose pictures it changes; with a field
    // marked, or the ReWrite box ticked, every file is written as before.
    if (job.keepTag && !job.rewrite && !AnyFieldMarked(marks) && job.picture->kind != kPictureKeep) {
        RunOverSelection(page, Msg(kMsgWritingId3v2), change, kRunWrites, SavePictureFile,
                         (void*)job.picture);
        return;
    }
    RunOverSelection(page, Msg(kMsgWritingId3v2), change, kRunWrites, SaveFile, &job);
}

const TagPage kPage = {
    kMsgWritingId3v2,
    IDC_V2_TAG,
    IDC_V2_REWRITE,
    IDC_V2_RESTORE,
    IDC_V2_SAVE,
    IDC_V2_TRIM,
    &g_marks,
    kV2PageGenre,
    1,  // a typed genre is free text
    0,  // Remove spaces works whatever the tag box shows
    nullptr,  // the frames take any length; the page's buffers cut what they show
    ReadId3v2,
    ShowTag,
    Save,
    TrimFile,
    kChangeTrimId3v2,
};

}  // namespace

INT_PTR CALLBACK Id3v2PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    if (PictureAreaMessage(page, msg, wParam, lParam, &result)) return result;
    result = TagPageProc(&kPage, page, msg, wParam, lParam);
    PictureAreaAfter(page, msg, wParam, lParam);
    return result;
}
