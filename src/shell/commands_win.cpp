// Commands and notifications of the main window: the menu's command table, the list's and
// the tree's notifications, the selection summary and renaming by label editing.
#include "shell/commands.h"

#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "about/about.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "tags/text_convert.h"
#include "base/paths.h"
#include "batch/progress.h"
#include "batch/undo.h"
#include "browser/browser.h"
#include "browser/columns.h"
#include "browser/file_list.h"
#include "browser/size_summary.h"
#include "journal/journal.h"
#include "pages/undo_run.h"
#include "playback/sound_setup.h"
#include "resources/resource_ids.h"
#include "shell/app_settings.h"
#include "shell/main_window.h"
#include "shell/options.h"

namespace {

char g_oldFilePath[kPathSize];

void SetMenuCheck(HWND hwnd, int command, uint32_t on) {
    HMENU menu = GetMenu(hwnd);
    if (menu) CheckMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

int RowCount() { return (int)ControlRequest(g_main.list, LVM_GETITEMCOUNT, 0, 0); }

int NextRow(int start, UINT flags) {
    return (int)ControlRequest(g_main.list, LVM_GETNEXTITEM, (WPARAM)start, MAKELPARAM(flags, 0));
}

UINT RowState(int row, UINT mask) {
    return (UINT)ControlRequest(g_main.list, LVM_GETITEMSTATE, (WPARAM)row, (LPARAM)mask);
}

void SetRowState(int row, UINT state, UINT mask) {
    LVITEMW item = {};
    item.state = state;
    item.stateMask = mask;
    ControlRequest(g_main.list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
}

// The focused selected row, else the first selected row, else -1.
int ActiveRow() {
    int focused = NextRow(-1, LVNI_FOCUSED);
    if (focused >= 0 && (RowState(focused, LVIS_SELECTED) & LVIS_SELECTED)) return focused;
    return NextRow(-1, LVNI_SELECTED);
}

// --- commands ----------------------------------------------------------------------------

void OnToggleStatusBar(HWND hwnd) {
    g_settings.showStatusBar = !g_settings.showStatusBar;
    SetMenuCheck(hwnd, CMD_VIEW_STATUS_BAR, g_settings.showStatusBar);
    ShowWindow(g_main.statusBar, g_settings.showStatusBar ? SW_SHOW : SW_HIDE);
    RunLayout();
}

void OnTogglePath(HWND hwnd) {
    g_settings.showPath = !g_settings.showPath;
    SetMenuCheck(hwnd, CMD_VIEW_PATH, g_settings.showPath);
    RunLayout();
}

void OnToggleGrid(HWND hwnd) {
    g_settings.showGrid = !g_settings.showGrid;
    SetMenuCheck(hwnd, CMD_VIEW_GRID, g_settings.showGrid);
    LONG_PTR style = GetWindowLongPtrW(g_main.list, GWL_STYLE);
    style = g_settings.showGrid ? (style | LVS_OWNERDRAWFIXED)
                                : (style & ~(LONG_PTR)LVS_OWNERDRAWFIXED);
    SetWindowLongPtrW(g_main.list, GWL_STYLE, style);
    InvalidateRect(g_main.list, nullptr, TRUE);
}

void OnTogglePanel(HWND hwnd) {
    g_settings.showPlayDlg = !g_settings.showPlayDlg;
    SetMenuCheck(hwnd, CMD_VIEW_PLAYBACK_PANEL, g_settings.showPlayDlg);
    RunLayout();
}

void OnOpen() {
    for (int row = NextRow(-1, LVNI_SELECTED); row >= 0; row = NextRow(row, LVNI_SELECTED))
        OpenRowWithShell(row);
}

void OnRename() {
    int row = ActiveRow();
    if (row >= 0) ControlRequest(g_main.list, LVM_EDITLABELW, (WPARAM)row, 0);
}

// Deletes the selected rows' files, then drops the rows whose files are really gone.
void DeleteSelectedFiles(HWND hwnd) {
    int count = (int)ControlRequest(g_main.list, LVM_GETSELECTEDCOUNT, 0, 0);
    if (count <= 0) return;
    std::vector<char> list((size_t)count * kPathSize + 1, 0);
    size_t at = 0;
    for (int row = NextRow(-1, LVNI_SELECTED); row >= 0; row = NextRow(row, LVNI_SELECTED)) {
        if (at + kPathSize > list.size() - 1) break;
        RowPath(CurrentNode(), row, &list[at]);
        at += strlen(&list[at]) + 1;
    }
    DeleteFiles(hwnd, list.data());
    for (int row = NextRow(-1, LVNI_SELECTED); row >= 0;) {
        char path[kPathSize];
        RowPath(CurrentNode(), row, path);
        if (GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
            row = NextRow(row, LVNI_SELECTED);
            continue;
        }
        FileRow* record = RowData(row);
        ControlRequest(g_main.list, LVM_DELETEITEM, (WPARAM)row, 0);
        ReleaseRowRecord(record);
        // The row after the deleted one moved into its place: look at it next.
        row = NextRow(row - 1, LVNI_SELECTED);
    }
}

void OnDelete(HWND hwnd) {
    if (GetFocus() == g_main.tree) {
        DeleteCurrentFolder();
        return;
    }
    DeleteSelectedFiles(hwnd);
}

void OnSelectAll() {
    int count = RowCount();
    if (count <= 0) return;
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    SetRowState(0, both, both);
    for (int row = 1; row < count; row++) SetRowState(row, LVIS_SELECTED, both);
}

void InvertRow(int row) {
    UINT selected = RowState(row, LVIS_SELECTED) & LVIS_SELECTED;
    SetRowState(row, selected ? 0 : LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
}

void OnInvertSelection() {
    int count = RowCount();
    if (count <= 0) return;
    int first = NextRow(-1, LVNI_SELECTED);
    for (int row = 0; row < count; row++)
        if (row != first) InvertRow(row);
    if (first >= 0) InvertRow(first);
    int now = NextRow(-1, LVNI_SELECTED);
    if (now >= 0) SetRowState(now, LVIS_FOCUSED, LVIS_FOCUSED);
}

void OnRemoveSelection() {
    int first = NextRow(-1, LVNI_SELECTED);
    if (first < 0) return;
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    for (int row = NextRow(first, LVNI_SELECTED); row >= 0; row = NextRow(row, LVNI_SELECTED))
        SetRowState(row, 0, both);
    SetRowState(first, 0, both);
}

// A label as a menu item shows it: an ampersand stays an ampersand rather than marking the
// next letter.
std::string MenuSafe(const std::string& label) {
    std::string safe;
    for (char c : label) {
        if (c == '&') safe += '&';
        safe += c;
    }
    return safe;
}

void UpdateUndoItem(HMENU popup, int command, JournalDirection direction, MessageId named,
                    MessageId plain) {
    const int available = UndoAvailable(direction);
    const std::string label = available ? UndoLabel(direction) : std::string();
    const std::wstring text = label.empty()
                                  ? Utf8ToWide(Msg(plain))
                                  : FormatText(Msg(named), MenuSafe(label).c_str());
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING | MIIM_STATE;
    item.fState = available ? MFS_ENABLED : MFS_GRAYED;
    item.dwTypeData = const_cast<wchar_t*>(text.c_str());
    SetMenuItemInfoW(popup, command, FALSE, &item);
}

// --- notifications -------------------------------------------------------------------------

void OnEnterKey() {
    for (int row = NextRow(-1, LVNI_SELECTED); row >= 0; row = NextRow(row, LVNI_SELECTED))
        ActivateRow(row, g_settings.openOnKey);
}

void OnListKeyDown(HWND hwnd, const NMLVKEYDOWN* key) {
    if (key->wVKey == VK_DELETE) HandleCommand(hwnd, CMD_DELETE);
    if (key->wVKey == VK_RETURN) OnEnterKey();
}

void OnGetDispInfo(NMLVDISPINFOW* info) {
    if (!(info->item.mask & LVIF_TEXT) || !info->item.pszText || info->item.iSubItem < 1) return;
    CellTextW(info->item.iItem, info->item.iSubItem, info->item.pszText, info->item.cchTextMax);
}

void OnBeginLabelEdit(int row) { RowPath(CurrentNode(), row, g_oldFilePath); }

// Moves the row's file to its new name, keeping it in its subfolder.
void RenameRowFile(int row, const char* newName) {
    char folder[kPathSize] = "";
    if (CurrentNode()) NodePath(CurrentNode(), folder);
    FileRow* record = RowData(row);
    // A name Windows refuses (a backslash, a device, a trailing dot...) fails as a move the
    // system refused, before anything moves: some file systems would take it, and a backslash
    // would move the file into another folder.
    int ok = FileNameRefusal(newName) == kNameAccepted;
    char name[kPathSize];
    const char* subfolder = record ? RowFolderText(record->folder) : "";
    ok = ok && JoinPath(name, subfolder, newName);
    char newPath[kPathSize] = "";
    ok = ok && JoinPath(newPath, folder, name);
    // Without MOVEFILE_REPLACE_EXISTING: a name already taken is refused.
    if (ok && MoveWithUndo(kChangeRenameFile, g_oldFilePath, newPath, 0, g_main.hwnd)) {
        char shown[kPathSize];
        CopyUtf8(shown, kPathSize, newPath);
        NameOfPath(shown);
        SetRowName(row, shown);
        return;
    }
    // A path refused or too long to build is shown as far as it goes, not as an empty text.
    if (!ok) {
        char relative[kPathSize];
        JoinPathShown(relative, subfolder, newName);
        JoinPathShown(newPath, folder, relative);
    }
    ShowPromptW(g_main.hwnd, FormatText(Msg(kMsgRenameFailed), g_oldFilePath, newPath),
                kProductTitle, MB_ICONINFORMATION);
}

void OnEndLabelEdit(const NMLVDISPINFOW* info) {
    if (info->item.pszText)
        RenameRowFile(info->item.iItem, WideToUtf8(info->item.pszText).c_str());
}

void ShowSelectionSummary() {
    char text[kSummarySize];
    int count = (int)ControlRequest(g_main.list, LVM_GETSELECTEDCOUNT, 0, 0);
    SizeSummary(count, g_browser.selection.total, kSummarySelection, text, sizeof(text));
    SetStatusTextUtf8(g_main.statusBar, kStatusSelectionSummary, text);
}

void OnItemChanged(const NMLISTVIEW* change) {
    if (!(change->uChanged & LVIF_STATE) || change->iItem < 0) return;
    int was = (change->uOldState & LVIS_SELECTED) != 0;
    int now = (change->uNewState & LVIS_SELECTED) != 0;
    if (was == now) return;
    FileRow* record = RowData(change->iItem);
    uint32_t size = record ? record->size : 0;
    if (now) g_browser.selection.total += size;
    else g_browser.selection.total -= size;
    HCURSOR old = SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_WAIT));
    if (ControlRequest(g_main.list, LVM_GETSELECTEDCOUNT, 0, 0) == 0) g_browser.selection.total = 0;
    ShowSelectionSummary();
    int candidate = ActiveRow();
    if (candidate != g_browser.selection.currentRow) {
        g_browser.selection.currentRow = candidate;
        if (g_main.page) SendMessageW(g_main.page, WM_COMMAND, CMD_REFRESH, 0);
        if (g_main.panel) SendMessageW(g_main.panel, WM_COMMAND, CMD_REFRESH, 0);
    }
    SetCursor(old ? old : LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW));
}

// --- while a run or a sort is going --------------------------------------------------------

// A run works on the rows, their records, the folder and the selection it started with, and
// a sort on the rows it has in hand; while either goes, only the commands that show, lay out,
// stop playback or close are carried out. Everything else (F5, Delete, the selection commands,
// renaming, opening, playing, Options, Columns, the language switch, the path-row buttons) is
// refused quietly.
int CommandAllowedDuringRun(int command) {
    switch (command) {
        case CMD_EXIT:  // closing waits for the run's end (OnClose)
        case CMD_ABOUT:
        case CMD_VIEW_STATUS_BAR:
        case CMD_VIEW_PATH:
        case CMD_VIEW_GRID:
        case CMD_VIEW_PLAYBACK_PANEL:
        case CMD_SOUND_SETUP:
        case IDC_STOP: return 1;
        default: return 0;
    }
}

// 1 when a notification is refused during a run, with the answer that refuses it in *result:
// the tree keeps its selection, labels and branches, the list its selection and labels, the
// tab control its page; the keys, heading clicks and ends of edits that would act are dropped.
// Painting, cell texts and every other notification go on as usual.
int RefusedDuringRun(const NMHDR* header, LRESULT* result) {
    *result = 0;
    switch (header->code) {
        case TCN_SELCHANGING:
        case TVN_SELCHANGINGW:
        case TVN_BEGINLABELEDITW:
        case TVN_ITEMEXPANDINGW:
        case LVN_BEGINLABELEDITW: *result = TRUE; return 1;
        case TCN_SELCHANGE:
        case TVN_SELCHANGEDW:
        case TVN_ENDLABELEDITW:
        case TVN_KEYDOWN:
        case LVN_ENDLABELEDITW:
        case LVN_KEYDOWN:
        case LVN_COLUMNCLICK: return 1;
        case LVN_ITEMCHANGING: {
            const NMLISTVIEW* change = (const NMLISTVIEW*)header;
            const UINT kept = LVIS_SELECTED | LVIS_FOCUSED;
            if (!(change->uChanged & LVIF_STATE)) return 0;
            if (!((change->uOldState ^ change->uNewState) & kept)) return 0;
            *result = TRUE;
            return 1;
        }
        default: return 0;
    }
}

// A scan adds rows while it goes: what would write tags, rename, delete or sort them waits for
// its end, Undo and Redo too (they write files and move the rows they name). Choosing another
// folder and F5 start a new scan, and the rest goes as usual.
int RefusedDuringScan(int command) {
    switch (command) {
        case CMD_RENAME:
        case CMD_DELETE:
        case CMD_UNDO:
        case CMD_REDO:
        case CMD_OPTIONS:
        case CMD_COLUMNS:
        case CMD_LANGUAGE_ENGLISH:
        case CMD_LANGUAGE_RUSSIAN: return 1;
        default: return 0;
    }
}

}  // namespace

void HandleCommand(HWND hwnd, int command) {
    if (BatchRunActive() && !CommandAllowedDuringRun(command)) return;
    if (ScanActive() && RefusedDuringScan(command)) return;
    switch (command) {
        case CMD_EXIT: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case CMD_ABOUT: ShowAboutBox(hwnd); break;
        case CMD_OPTIONS: ShowOptionsDialog(hwnd); break;
        case CMD_SOUND_SETUP: ShowSoundSetup(hwnd); break;
        // Play and Stop go to the playback panel, which plays the list's current row.
        case IDC_PLAY:
        case IDC_STOP:
            if (g_main.panel) SendMessageW(g_main.panel, WM_COMMAND, command, 0);
            break;
        case CMD_VIEW_STATUS_BAR: OnToggleStatusBar(hwnd); break;
        case CMD_VIEW_PATH: OnTogglePath(hwnd); break;
        case CMD_COLUMNS: ShowColumnsDialog(hwnd); break;
        case CMD_VIEW_GRID: OnToggleGrid(hwnd); break;
        case CMD_VIEW_PLAYBACK_PANEL: OnTogglePanel(hwnd); break;
        case CMD_OPEN: OnOpen(); break;
        case CMD_RENAME: OnRename(); break;
        case CMD_DELETE: OnDelete(hwnd); break;
        case CMD_UPDATE:
            RereadBranch(CurrentNode());  // folders made or removed since it was read
            RefreshAll();
            break;
        case CMD_SELECT_ALL: OnSelectAll(); break;
        case CMD_INVERT_SELECTION: OnInvertSelection(); break;
        case CMD_REMOVE_SELECTION: OnRemoveSelection(); break;
        case CMD_UNDO: RunUndo(hwnd, kJournalUndo); break;
        case CMD_REDO: RunUndo(hwnd, kJournalRedo); break;
        case CMD_LANGUAGE_ENGLISH:
        case CMD_LANGUAGE_RUSSIAN: SwitchLanguage(command); break;
        case IDC_FAVOURITE_ADD: AddFavourite(); break;
        case IDC_FAVOURITE_DELETE: DeleteFavourite(); break;
        // While a scan goes the "0" button is the path box's Stop, as Escape.
        case IDC_SUBFOLDERS:
            if (ScanActive()) StopScan();
            else ShowWithSubfolders();
            break;
        default: break;
    }
}

LRESULT HandleNotify(HWND hwnd, int id, NMHDR* header) {
    LRESULT refusal = 0;
    if (BatchRunActive() && RefusedDuringRun(header, &refusal)) return refusal;
    if (ScanActive() && (header->code == LVN_COLUMNCLICK || header->code == LVN_BEGINLABELEDITW ||
                         header->code == TVN_BEGINLABELEDITW))
        return header->code != LVN_COLUMNCLICK;  // TRUE refuses a label edit
    switch (header->code) {
        case TCN_SELCHANGE: ReplacePage(); return 0;
        case TVN_KEYDOWN:
            if (((NMTVKEYDOWN*)header)->wVKey == VK_DELETE) HandleCommand(hwnd, CMD_DELETE);
            return 0;
        // The main window's class is a wide one, so its controls send the W notifications.
        case TVN_ENDLABELEDITW: OnTreeEndLabelEdit((NMTVDISPINFOW*)header); return 0;
        case TVN_BEGINLABELEDITW: return OnTreeBeginLabelEdit((NMTVDISPINFOW*)header);
        case TVN_ITEMEXPANDINGW: OnTreeItemExpanding((NMTREEVIEWW*)header); return 0;
        case TVN_SELCHANGEDW: OnTreeSelChanged((NMTREEVIEWW*)header); return 0;
        case LVN_KEYDOWN: OnListKeyDown(hwnd, (NMLVKEYDOWN*)header); return 0;
        case LVN_GETDISPINFOW: OnGetDispInfo((NMLVDISPINFOW*)header); return 0;
        case LVN_COLUMNCLICK: SortByColumn(((NMLISTVIEW*)header)->iSubItem); return 0;
        case LVN_BEGINLABELEDITW: OnBeginLabelEdit(((NMLVDISPINFOW*)header)->item.iItem); return 0;
        case LVN_ENDLABELEDITW: OnEndLabelEdit((NMLVDISPINFOW*)header); return 0;
        case LVN_ITEMCHANGED: OnItemChanged((NMLISTVIEW*)header); return 0;
        // The rows' records are freed by whoever clears the list: no notice for each row,
        // which a folder of tens of thousands of files paid for when it was left.
        case LVN_DELETEALLITEMS: return TRUE;
    }
    return DefWindowProcW(hwnd, WM_NOTIFY, (WPARAM)id, (LPARAM)header);
}

void UpdateMenuPopup(HMENU popup) {
    if (GetMenuState(popup, CMD_UNDO, MF_BYCOMMAND) == (UINT)-1) return;  // not the Edit menu
    UpdateUndoItem(popup, CMD_UNDO, kJournalUndo, kMsgMenuUndo, kMsgMenuUndoNothing);
    UpdateUndoItem(popup, CMD_REDO, kJournalRedo, kMsgMenuRedo, kMsgMenuRedoNothing);
}
