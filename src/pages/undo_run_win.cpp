// The undo and redo runs: the journal's steps one file at a time inside the runs' machinery
// (batch/progress.h), with the program's prompts around each step that leaves its file alone,
// and the list's rows and the tree's nodes brought to what the files are now.
#include "pages/undo_run.h"

#include <commctrl.h>

#include <cstring>
#include <unordered_map>

#include "base/messages.h"
#include "base/paths.h"
#include "base/prompt.h"
#include "batch/progress.h"
#include "batch/undo.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "pages/page_common.h"
#include "resources/resource_ids.h"
#include "tags/text_convert.h"

namespace {

// A path as the system compares paths: without regard to case.
std::wstring PathKey(const std::string& path) {
    std::wstring key = Utf8ToWide(path);
    if (!key.empty()) CharUpperBuffW(&key[0], (DWORD)key.size());
    return key;
}

// The list's rows by the paths of their files, made when a step first needs it.
struct RowIndex {
    int built;
    std::unordered_map<std::wstring, int> rows;
};

int FindRow(RowIndex* index, const std::string& path) {
    if (!index->built) {
        index->built = 1;
        const int count = (int)ControlRequest(g_browser.windows.list, LVM_GETITEMCOUNT, 0, 0);
        char rowPath[kPathSize];
        for (int row = 0; row < count; row++)
            if (RowPath(CurrentNode(), row, rowPath)) index->rows[PathKey(rowPath)] = row;
    }
    auto found = index->rows.find(PathKey(path));
    return found == index->rows.end() ? -1 : found->second;
}

// A row whose file was renamed back shows its name and keeps the folder it lies in below the
// shown one, as after a run of Rename Files.
void ShowRowMoved(RowIndex* index, int row, const std::string& oldPath, const std::string& path) {
    char folder[kPathSize] = "";
    RowPath(CurrentNode(), -1, folder);
    MoveRowTo(row, folder, path.c_str());
    index->rows.erase(PathKey(oldPath));
    index->rows[PathKey(path)] = row;
}

HTREEITEM TreeNext(HTREEITEM node, UINT relation) {
    return (HTREEITEM)ControlRequest(g_browser.windows.tree, TVM_GETNEXTITEM, relation,
                                     (LPARAM)node);
}

// 1 when key names a path inside the folder folderKey (both as PathKey gives them).
int IsInsideFolder(const std::wstring& folderKey, const std::wstring& key) {
    if (folderKey.empty() || key.size() <= folderKey.size() ||
        key.compare(0, folderKey.size(), folderKey) != 0)
        return 0;
    return folderKey.back() == L'\\' || key[folderKey.size()] == L'\\';
}

// The tree's node of the folder at path, when the tree has it open that far.
HTREEITEM FindFolderNode(const std::string& path) {
    const std::wstring key = PathKey(path);
    char nodePath[kPathSize];
    for (HTREEITEM node = TreeNext(nullptr, TVGN_ROOT); node;) {
        NodePath(node, nodePath);
        const std::wstring nodeKey = PathKey(nodePath);
        if (nodeKey == key) return node;
        node = IsInsideFolder(nodeKey, key) ? TreeNext(node, TVGN_CHILD) : TreeNext(node, TVGN_NEXT);
    }
    return nullptr;
}

// A folder renamed back: its node takes the name, as after a rename by label editing, and a
// list showing files inside it keeps reading them from where they are now.
void ShowFolderMoved(RowIndex* index, const std::string& oldPath, const std::string& path) {
    if (HTREEITEM node = FindFolderNode(oldPath)) {
        char name[kPathSize];
        CopyUtf8(name, sizeof name, path.c_str());
        NameOfPath(name);
        std::wstring text = Utf8ToWide(name);
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = node;
        item.pszText = &text[0];
        ControlRequest(g_browser.windows.tree, TVM_SETITEMW, 0, (LPARAM)&item);
    }
    const std::string listFolder = ListFolder();
    const std::wstring oldKey = PathKey(oldPath);
    const std::wstring listKey = PathKey(listFolder);
    if (listKey == oldKey || IsInsideFolder(oldKey, listKey))
        SetListFolder((path + listFolder.substr(oldPath.size())).c_str());
    *index = RowIndex{};  // the rows' paths follow the node: read them again
}

// Brings the list and the tree to what a step left: a row whose tags the step may have
// written is read again whatever the outcome (a file changed since shows as it is now); a
// renamed file or folder takes its name once the step did it.
void ShowStep(RowIndex* index, uint32_t kind, const std::string& path, const std::string& target,
              JournalOutcome outcome) {
    const int done = outcome == kJournalApplied || outcome == kJournalAlready;
    if (path == target) {
        const int row = FindRow(index, path);
        if (row >= 0) RefreshRow(row);
    } else if (!done) {
        // The file or folder kept the name it had.
    } else if (kind == kChangeRenameFolder) {
        ShowFolderMoved(index, path, target);
    } else if (const int row = FindRow(index, path); row >= 0) {
        ShowRowMoved(index, row, path, target);
    }
}

// A prompt for a step that left its file alone; 1 goes on with the next file.
int AskToGoOn(HWND owner, MessageId text, const std::string& path, const char* caption) {
    return ShowPromptW(owner, FormatText(Msg(text), path.c_str()), caption,
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShowJournalFailure(HWND owner, const char* caption) {
    ShowPromptW(owner, FormatText(Msg(kMsgUndoJournalFailed), JournalFolder(UndoJournal())),
                caption, MB_ICONERROR);
}

// Runs one step with the program's prompts around it; 0 when the run must stop.
int RunStep(HWND owner, const char* caption, JournalRun* run, int step, const std::string& path,
            const std::string& target, JournalOutcome* outcome) {
    Journal* journal = UndoJournal();
    char name[kPathSize];
    CopyUtf8(name, sizeof name, path.c_str());
    NameOfPath(name);
    JournalStepResult result = JournalRunStep(journal, run, step);
    if (result.outcome == kJournalStepFailed && result.failure == kJournalFailOpen) {
        // A file that cannot be opened for writing gets the prompts every run gives it.
        const OpenOutcome answer = AskAboutUnwritable(path.c_str(), name, owner, caption);
        if (answer == kOpenStop) return 0;
        if (answer == kOpenSkip) return 1;
        result = JournalRunStep(journal, run, step);
        if (result.outcome == kJournalStepFailed && result.failure == kJournalFailOpen)
            return ContinueAfterWriteError(name, owner, caption);
    }
    *outcome = result.outcome;
    switch (result.outcome) {
        case kJournalApplied:
        case kJournalAlready: return 1;
        case kJournalChangedSince: return AskToGoOn(owner, kMsgUndoChangedSince, path, caption);
        case kJournalMissing: return AskToGoOn(owner, kMsgUndoMissing, path, caption);
        case kJournalNotRecorded: return AskToGoOn(owner, kMsgUndoNotRecorded, path, caption);
        case kJournalStepFailed: break;
    }
    switch (result.failure) {
        case kJournalFailRename: {
            const int answer =
                ShowPromptW(owner, FormatText(Msg(kMsgRenameFailedContinue), path.c_str(),
                                              target.c_str()),
                            caption, MB_YESNO | MB_ICONQUESTION);
            return answer == IDYES;
        }
        case kJournalFailJournal: ShowJournalFailure(owner, caption); return 0;
        default:
            // A swap the system left half way: the prompt says where the original is now.
            return ContinueAfterWriteError(
                name, owner, caption,
                result.aside.empty()
                    ? std::wstring()
                    : FormatText(Msg(kMsgOriginalLeftAside), result.aside.c_str()));
    }
}

}  // namespace

int UndoAvailable(JournalDirection direction) {
    Journal* journal = UndoJournal();
    if (!journal || BatchRunActive()) return 0;
    return direction == kJournalUndo ? JournalCanUndo(journal) : JournalCanRedo(journal);
}

std::string UndoLabel(JournalDirection direction) {
    std::string label;
    if (!JournalNextLabel(UndoJournal(), direction, nullptr, &label)) return std::string();
    return LabelInLanguage(label);
}

void RunUndo(HWND owner, JournalDirection direction) {
    if (!UndoAvailable(direction)) return;
    Journal* journal = UndoJournal();
    const char* caption = Msg(direction == kJournalUndo ? kMsgUndoing : kMsgRedoing);
    uint32_t kind = 0;
    JournalNextLabel(journal, direction, &kind, nullptr);
    JournalRun run;
    switch (JournalBeginRun(journal, direction, &run)) {
        case kJournalRunReady: break;
        case kJournalRunDamaged: ReportSetAsideEntries(owner); return;
        case kJournalRunFailed: ShowJournalFailure(owner, caption); return;
        case kJournalRunNothing: return;
    }
    const int steps = JournalRunSteps(&run);
    RowIndex rows = {};
    ProgressWindow progress = BeginProgress(caption, steps);
    for (int step = 0; step < steps; step++) {
        if (!StepProgress(&progress)) break;
        const std::string path = JournalStepPath(journal, &run, step);
        const std::string target = JournalStepTarget(journal, &run, step);
        JournalOutcome outcome = kJournalStepFailed;
        const int goOn = RunStep(owner, caption, &run, step, path, target, &outcome);
        // Already: an earlier run that was cut short did it; the row may not show it yet.
        ShowStep(&rows, kind, path, target, outcome);
        if (!goOn) break;
    }
    if (!JournalEndRun(journal, &run)) ShowJournalFailure(owner, caption);
    RedrawVisibleRows();
    EndProgress(&progress);
    // The page shows the current row's tags: read them again, now that the run is over.
    HWND page = g_browser.windows.currentPage ? g_browser.windows.currentPage() : nullptr;
    if (page) SendMessageW(page, WM_COMMAND, CMD_REFRESH, 0);
}

void ReportSetAsideEntries(HWND owner) {
    const std::wstring message = TakeSetAsideMessage();
    if (!message.empty()) ShowPromptW(owner, message, kProductTitle, MB_ICONWARNING);
}
