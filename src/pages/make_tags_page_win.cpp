// The Make Tags page: fills the tags of the selected files from their names by a mask. The
// matcher and the field table are portable (batch/make_tags_logic.h); this file runs them over
// the selection, asks about names that do not match and writes the tags the mask touches.
#include <windows.h>
#include <windowsx.h>
#include <shellapi.h>

#include <cstring>

#include "base/controls.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "base/text_convert.h"
#include "batch/make_tags_logic.h"
#include "batch/paths.h"
#include "batch/progress.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "pages/batch_pages.h"
#include "resources/resource_ids.h"

namespace {

// The mask box holds at most this many characters.
const int kMaskLength = 255;

// Literals compare as the user's language folds letters, not just ASCII: a Cyrillic or
// accented name matches a mask typed in the other case.
int SystemEqualsNoCase(const char* a, const char* b, size_t length) {
    return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, (int)length, b, (int)length) ==
           CSTR_EQUAL;
}

void ShowHiddenAbout(HWND page) {
    SetDlgItemTextA(page, IDC_MAKE_MASK, "");
    ShellAboutW(GetAncestor(page, GA_ROOT), Utf8ToWide(kProductTitle).c_str(),
                Utf8ToWide(Msg(kMsgHiddenPhraseAbout)).c_str(), nullptr);
}

enum FileResult { kFileDone, kFileSkipped, kFileStopRun, kFileCancelRun };

// One selected file: match its stem, ask on a mismatch, write the tags the run touches.
FileResult MakeTagsForRow(HWND page, int row, const char* mask, MakeTagsTargets targets) {
    const char* caption = Msg(kMsgMakingTags);
    char path[kPathSize], name[kPathSize], stem[kPathSize];
    if (!RowPath(CurrentNode(), row, path)) return kFileSkipped;
    strcpy(name, path);
    NameOfPath(name);
    StemOfName(name, stem, sizeof stem);
    AudioFile audio;
    OpenOutcome outcome = OpenForWriting(&audio, path, name, page, caption);
    if (outcome == kOpenStop) return kFileStopRun;
    if (outcome == kOpenSkip) return kFileSkipped;
    ReadId3v1(&audio);
    ReadId3v2(&audio);
    if (!MakeTagsFromStem(&audio, mask, stem, targets, SystemEqualsNoCase)) {
        int answer =
            ShowPromptW(GetAncestor(page, GA_ROOT), FormatWithAnsi(Msg(kMsgMaskMismatchPrompt), path, mask),
                        caption, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer != IDYES) {
            Release(&audio);
            return answer == IDCANCEL ? kFileCancelRun : kFileSkipped;
        }
    }
    int written = 1;
    if (targets.id3v1 && !WriteId3v1(&audio)) written = 0;
    if (targets.id3v2 && !WriteId3v2(&audio)) written = 0;
    Release(&audio);
    RefreshRow(row);
    // A failed write leaves the file as it was; the user decides whether the rest is worth it.
    if (!written && !ContinueAfterWriteError(name, page, caption)) return kFileStopRun;
    return kFileDone;
}

// 1 after a run, 0 when nothing was done or the user cancelled at a mismatch.
int MakeTags(HWND page) {
    char mask[kMaskLength + 1] = "";
    GetDlgItemTextA(page, IDC_MAKE_MASK, mask, sizeof mask);
    if (!mask[0]) return 0;
    if (IsHiddenPhrase(mask)) {
        ShowHiddenAbout(page);
        return 0;
    }
    MakeTagsTargets targets = TargetsOfMask(mask);
    ProgressWindow progress = BeginProgress(Msg(kMsgMakingTags), SelectedRowCount());
    int result = 1;
    for (int row = NextSelectedRow(-1); row >= 0; row = NextSelectedRow(row)) {
        if (!StepProgress(&progress)) break;
        FileResult file = MakeTagsForRow(page, row, mask, targets);
        if (file == kFileCancelRun) result = 0;
        if (file == kFileStopRun || file == kFileCancelRun) break;
    }
    RedrawVisibleRows();
    EndProgress(&progress);
    return result;
}

// --- messages -----------------------------------------------------------------------------

BOOL OnInitDialog(HWND page, HWND, LPARAM) {
    SendDlgItemMessageA(page, IDC_MAKE_MASK, EM_LIMITTEXT, kMaskLength, 0);
    SetDlgItemTextW(page, IDC_MAKE_HELP, Utf8ToWide(Msg(kMsgMakeTagsHelp)).c_str());
    SendMessageA(page, WM_COMMAND, CMD_REFRESH, 0);
    return TRUE;
}

void OnCommand(HWND page, int id, HWND, UINT) {
    switch (id) {
        case CMD_REFRESH:
            EnableWindow(GetDlgItem(page, IDC_MAKE_RUN), SelectedRowCount() > 0);
            return;
        case IDC_MAKE_RUN: MakeTags(page); return;
    }
}

}  // namespace

INT_PTR CALLBACK MakeTagsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return OnInitDialog(page, (HWND)wParam, lParam);
        case WM_COMMAND: OnCommand(page, LOWORD(wParam), (HWND)lParam, HIWORD(wParam)); return TRUE;
    }
    return FALSE;
}
