// The Copy Tags page: copies the chosen fields of every selected file from its ID3v1 tag into
// its ID3v2 tag or back. The conversions live in batch/copy_tags_logic.h; the direction and the
// boxes are read once when the run starts, so every file of a run gets the same copy.
#include <windows.h>

#include "base/messages.h"
#include "batch/copy_tags_logic.h"
#include "pages/batch_page.h"
#include "pages/batch_pages.h"
#include "pages/page_common.h"
#include "resources/resource_ids.h"

namespace {

const struct {
    int id;
    CopyField field;
} kFieldBoxes[] = {{IDC_COPY_TRACK, kCopyTrack},    {IDC_COPY_TITLE, kCopyTitle},
                   {IDC_COPY_ARTIST, kCopyArtist},  {IDC_COPY_ALBUM, kCopyAlbum},
                   {IDC_COPY_YEAR, kCopyYear},      {IDC_COPY_GENRE, kCopyGenre},
                   {IDC_COPY_COMMENT, kCopyComment}};

unsigned CheckedFields(HWND page) {
    unsigned fields = 0;
    for (const auto& box : kFieldBoxes)
        if (IsDlgButtonChecked(page, box.id) == BST_CHECKED) fields |= box.field;
    return fields;
}

// What one run copies, as the page showed it when the run started.
struct CopyJob {
    int fromV1, toV1;
    unsigned fields;
};

CopyJob JobOfPage(HWND page) {
    CopyJob job = {};
    job.fromV1 = IsDlgButtonChecked(page, IDC_COPY_FROM_V1) == BST_CHECKED;
    job.toV1 = IsDlgButtonChecked(page, IDC_COPY_TO_V1) == BST_CHECKED;
    job.fields = CheckedFields(page);
    return job;
}

// One opened file; its write, when it fails, leaves the file as it was.
StepOutcome CopyFileTags(RunFile* file, void* context) {
    const CopyJob* job = (const CopyJob*)context;
    AudioFile* audio = &file->audio;
    ReadId3v1(audio);
    ReadId3v2(audio);
    if (job->fromV1) {
        if (!CopyId3v1ToId3v2(audio, job->fields)) return kStepWriteFailed;
        return OutcomeOfWrite(WriteId3v2(audio));
    }
    if (job->toV1) {
        CopyId3v2ToId3v1(audio, job->fields);
        return OutcomeOfWrite(WriteId3v1(audio));
    }
    return kStepDone;
}

// 1: the copy itself cannot fail.
int CopyTags(HWND page) {
    CopyJob job = JobOfPage(page);
    RunOverSelection(page, Msg(kMsgCopyingTags), kChangeCopyTags, kRunWrites, CopyFileTags, &job);
    return 1;
}

// A fresh page copies from ID3v1, with no field chosen.
void SetUp(HWND page) {
    CheckRadioButton(page, IDC_COPY_FROM_V1, IDC_COPY_TO_V1, IDC_COPY_FROM_V1);
}

// "Select all" checks the seven boxes; nothing clears them but a fresh page.
void OnCommand(HWND page, int id) {
    if (id != IDC_COPY_SELECT_ALL) return;
    for (const auto& box : kFieldBoxes) CheckDlgButton(page, box.id, BST_CHECKED);
}

const BatchPage kPage = {
    nullptr,  // no mask
    IDC_COPY_RUN,  // enabled while rows are selected
    CopyTags,  // the run
    SetUp,  // the direction
    OnCommand,  // Select all
};

}  // namespace

INT_PTR CALLBACK CopyTagsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return BatchPageProc(&kPage, page, msg, wParam, lParam);
}
