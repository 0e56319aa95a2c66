// The Rename Files page: renames the selected files after their tags by a mask. The name is
// built by batch/rename_logic.h, which also keeps every file inside the folder it is shown in;
// this file reads each file, moves it and keeps its row in step.
#include <windows.h>

#include <cstring>

#include "base/messages.h"
#include "base/paths.h"
#include "base/prompt.h"
#include "batch/rename_logic.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "pages/batch_page.h"
#include "pages/batch_pages.h"
#include "pages/page_common.h"
#include "resources/resource_ids.h"
#include "tags/text_convert.h"

namespace {

// The column texts need only the first frame, and a short search for it.
const int kRenameMissLimit = 256;

// Reads what the column texts of a file need; a file that cannot be read leaves the record
// empty, so its codes give empty texts and it still gets a name.
void ReadForName(AudioFile* audio, const char* path) {
    Reset(audio);
    if (!Open(audio, path, 0)) return;
    ReadId3v1(audio);
    ReadId3v2(audio);
    ScanFrames(audio, 1, kRenameMissLimit);
}

// One run: the mask and the folder the list shows.
struct RenameRun {
    char mask[kMaskSize];
    char folder[kPathSize];
};

// One selected file, read but not opened for writing. A name that was refused before any move
// (too long, leaving the folder, or a '/' from a tag text) is reported like one the file system
// refused.
StepOutcome RenameFile(RunFile* file, void* context) {
    const RenameRun* run = (const RenameRun*)context;
    char newPath[kPathSize] = "";
    FileRow* record = RowData(file->row);
    ReadForName(&file->audio, file->path);
    const char* subfolder = record ? RowFolderText(record->folder) : nullptr;
    RenameStatus status =
        BuildRenamePath(run->mask, &file->audio, file->path, run->folder, subfolder, newPath);
    // The prompt shows the full path the file would have had, even when that was refused.
    if (status != kRenameReady)
        RenameTargetShown(run->mask, &file->audio, file->path, run->folder, subfolder, newPath);
    Release(&file->audio);  // the file is closed before it is moved
    const int moved =
        status == kRenameReady ? RecordedMove(file->path, newPath, MOVEFILE_COPY_ALLOWED) : 0;
    if (moved < 0) return kStepStop;
    if (moved) {
        MoveRowTo(file->row, run->folder, newPath);
        return kStepDone;
    }
    // A path past the system's limit is refused before the move: the prompt says so, as the
    // system's own failure would not.
    const MessageId text =
        status == kRenameTooLong ? kMsgRenameTooLongContinue : kMsgRenameFailedContinue;
    int answer = ShowPromptW(GetAncestor(file->page, GA_ROOT),
                             FormatText(Msg(text), file->path, newPath),
                             Msg(kMsgRenamingFiles), MB_YESNO | MB_ICONQUESTION);
    return answer == IDYES ? kStepSkip : kStepStop;
}

// 0 when the mask is empty, 1 after a run.
int RenameFiles(HWND page) {
    RenameRun run = {};
    ControlTextInto(page, IDC_RENAME_MASK, run.mask, sizeof run.mask, kMaskLength);
    if (!run.mask[0]) return 0;
    RowPath(CurrentNode(), -1, run.folder);
    // The files are only read, so read-only files get their new names without a prompt; rows
    // whose texts changed repaint themselves, and the others did not change.
    RunOverSelection(page, Msg(kMsgRenamingFiles), kChangeRenameFiles, 0, RenameFile, &run);
    return 1;
}

const MaskBoxes kMask = {IDC_RENAME_MASK, IDC_RENAME_HELP, kMsgRenameHelp};
const BatchPage kPage = {
    &kMask,  // the mask and its help
    IDC_RENAME_RUN,  // enabled while rows are selected
    RenameFiles,  // the run
    nullptr,  // nothing of its own to set up
    nullptr,  // no other commands
};

}  // namespace

INT_PTR CALLBACK RenamePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return BatchPageProc(&kPage, page, msg, wParam, lParam);
}
