// The Make Tags page: fills the tags of the selected files from their names by a mask. The
// matcher and the field table are portable (batch/make_tags_logic.h); this file runs them over
// the selection, asks about names that do not match and writes the tags the mask touches.
#include <windows.h>
#include <shellapi.h>

#include "base/messages.h"
#include "base/prompt.h"
#include "batch/make_tags_logic.h"
#include "batch/text_compare.h"
#include "pages/batch_page.h"
#include "pages/batch_pages.h"
#include "pages/page_common.h"
#include "resources/resource_ids.h"
#include "tags/text_convert.h"

namespace {

void ShowHiddenAbout(HWND page) {
    SetDlgItemTextW(page, IDC_MAKE_MASK, L"");
    ShellAboutW(GetAncestor(page, GA_ROOT), Utf8ToWide(kProductTitle).c_str(),
                Utf8ToWide(Msg(kMsgHiddenPhraseAbout)).c_str(), nullptr);
}

// One run: the mask, the tags it writes, and whether the user cancelled at a mismatch.
struct MakeTagsRun {
    const char* mask;
    MakeTagsTargets targets;
    int cancelled;
};

// One opened file: match its stem, ask on a mismatch, write the tags the run touches.
StepOutcome MakeTagsForFile(RunFile* file, void* context) {
    MakeTagsRun* run = (MakeTagsRun*)context;
    AudioFile* audio = &file->audio;
    char stem[kPathSize];
    StemOfName(file->name, stem, sizeof stem);
    ReadId3v1(audio);
    ReadId3v2(audio);
    if (!MakeTagsFromStem(audio, run->mask, stem, run->targets, SystemEqualsNoCase)) {
        int answer = ShowPromptW(GetAncestor(file->page, GA_ROOT),
                                 FormatText(Msg(kMsgMaskMismatchPrompt), file->path, run->mask),
                                 Msg(kMsgMakingTags), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
            run->cancelled = 1;
            return kStepStop;
        }
        if (answer != IDYES) return kStepSkip;
    }
    int written = 1;
    if (run->targets.id3v1 && !WriteId3v1(audio)) written = 0;
    if (run->targets.id3v2 && !WriteId3v2(audio)) written = 0;
    return OutcomeOfWrite(written);
}

// 1 after a run, 0 when nothing was done or the user cancelled at a mismatch.
int MakeTags(HWND page) {
    char mask[kMaskSize] = "";
    ControlTextInto(page, IDC_MAKE_MASK, mask, sizeof mask, kMaskLength);
    if (!mask[0]) return 0;
    if (IsHiddenPhrase(mask)) {
        ShowHiddenAbout(page);
        return 0;
    }
    MakeTagsRun run = {mask, TargetsOfMask(mask), 0};
    RunOverSelection(page, Msg(kMsgMakingTags), kChangeMakeTags, kRunWrites, MakeTagsForFile, &run);
    return run.cancelled ? 0 : 1;
}

const MaskBoxes kMask = {IDC_MAKE_MASK, IDC_MAKE_HELP, kMsgMakeTagsHelp};
const BatchPage kPage = {
    &kMask,  // the mask and its help
    IDC_MAKE_RUN,  // enabled while rows are selected
    MakeTags,  // the run
    nullptr,  // nothing of its own to set up
    nullptr,  // no other commands
};

}  // namespace

INT_PTR CALLBACK MakeTagsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return BatchPageProc(&kPage, page, msg, wParam, lParam);
}
