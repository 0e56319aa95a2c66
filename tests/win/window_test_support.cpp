/*
 * Drives the real main window from tests by sending it the messages its controls, keys and clicks
 * would send, then pumping the queue so the handlers run. OpenMainWindow must come first: it
 * creates the window and fills g_main, whose list, page, tree, tab and status-bar handles every
 * other helper reads. PageTest builds a fixture on these helpers, with one window per suite. For
 * each test it gives an empty list, no current node, and prompts routed to AnswerPrompt, which
 * logs them into g_prompts and answers from g_answers. WithDialog scripts modal dialogs through a
 * thread timer that fires inside the dialog's own message loop.
 */
#include "window_test_support.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "base/prompt.h"
#include "base/scramble.h"
#include "batch/undo.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "tags/text_convert.h"

// Loops until the queue is empty, so messages that handlers post while being dispatched are
// handled too; it never waits for new ones.
void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::string TestJournalFolder() {
    // Static, so every call in the process names the same folder, and the folder lives until exit.
    static vt::TempDir folder;
    return folder.Path("journal");
}

bool OpenMainWindow(bool storedPlacement, const char* startFolder, bool firstStartAbout) {
    static bool journalSet = false;
    // Only the first open sets the journal folder, so reopening the window in a later suite keeps
    // whatever folder a test chose since.
    if (!journalSet) SetUndoFolder(TestJournalFolder().c_str());
    journalSet = true;
    UnscrambleHiddenStrings();
    if (!RegisterMainWindowClass(GetModuleHandleW(nullptr))) return false;
    if (!CreateMainWindow(GetModuleHandleW(nullptr), startFolder)) return false;
    MSG msg;
    // The About command is removed only when it is the first WM_COMMAND waiting for the window;
    // any other command at the head leaves the queue untouched.
    if (!firstStartAbout && PeekMessageW(&msg, g_main.hwnd, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) &&
        LOWORD(msg.wParam) == CMD_ABOUT)
        PeekMessageW(&msg, g_main.hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE);
    if (storedPlacement) ShowAtStoredPlacement(g_main.hwnd);
    else ShowWindow(g_main.hwnd, SW_SHOW);
    // Runs the creation and show messages before the caller looks at any control.
    Pump();
    return true;
}

void CloseMainWindow() {
    // The IsWindow check lets this run after a test has already destroyed the window, or twice.
    if (IsWindow(g_main.hwnd)) DestroyWindow(g_main.hwnd);
    Pump();
}

// Selects the rows (all others deselected), focuses the first, and tells the page.
void Select(std::initializer_list<int> rows) {
    LVITEMW state = {};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Item -1 applies the state to every row; with state 0 under this mask, selection and focus
    // are cleared everywhere.
    SendMessageW(g_main.list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
    bool first = true;
    for (int row : rows) {
        // Only the first row listed gets the focus, e.g. {3, 1} focuses row 3.
        state.state = LVIS_SELECTED | (first ? LVIS_FOCUSED : 0);
        SendMessageW(g_main.list, LVM_SETITEMSTATE, row, (LPARAM)&state);
        first = false;
    }
    SendMessageW(g_main.page, WM_COMMAND, CMD_REFRESH, 0);
}

void ShowTab(int tab) {
    SendMessageW(g_main.tabs.hwnd, TCM_SETCURSEL, tab, 0);
    // TCM_SETCURSEL raises no TCN_SELCHANGE, so the notification is built by hand and sent to the
    // main window as the tab control would send it.
    NMHDR header = {g_main.tabs.hwnd, IDC_PAGE_TABS, (UINT)TCN_SELCHANGE};
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_PAGE_TABS, (LPARAM)&header);
    Pump();
}

std::string Text(int id) { return WideToUtf8(WindowText(GetDlgItem(g_main.page, id)).c_str()); }

void Type(int id, const std::string& text) {
    SetDlgItemTextW(g_main.page, id, Utf8ToWide(text).c_str());
}

namespace {

// The script pointer borrows WithDialog's argument and is valid only during that call; a null
// owner accepts a dialog of any owner; ran keeps the script to one run.
struct DialogScript {
    HWND owner;
    const std::function<void(HWND)>* script;
    bool ran;
};
DialogScript* g_dialogScript = nullptr;

BOOL CALLBACK FindScriptDialog(HWND window, LPARAM found) {
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    // "#32770" is the system dialog class; hidden dialogs are passed over.
    if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    if (g_dialogScript->owner && GetWindow(window, GW_OWNER) != g_dialogScript->owner) return TRUE;
    *(HWND*)found = window;
    // FALSE stops the enumeration at the first dialog that matches.
    return FALSE;
}

// Fires every 50 ms from whatever message loop of this thread dispatches WM_TIMER, including the
// modal dialog's own loop; ticks before the dialog shows find nothing and return.
void CALLBACK RunDialogScript(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_dialogScript || g_dialogScript->ran) return;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindScriptDialog, (LPARAM)&dialog);
    if (!dialog) return;
    // Set before the script runs, so a tick dispatched from a loop the script enters does not
    // start the script again.
    g_dialogScript->ran = true;
    (*g_dialogScript->script)(dialog);
}

}  // namespace

bool WithDialog(HWND owner, const std::function<void()>& action,
                const std::function<void(HWND)>& script) {
    DialogScript run = {owner, &script, false};
    // The outer script is saved and restored, so WithDialog calls can nest.
    DialogScript* outer = g_dialogScript;
    g_dialogScript = &run;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, RunDialogScript);
    action();
    KillTimer(nullptr, timer);
    g_dialogScript = outer;
    return run.ran;
}

std::wstring WindowText(HWND window) {
    // The buffer takes one more for the terminator, then is cut to the count GetWindowTextW
    // actually copied.
    std::wstring text((size_t)GetWindowTextLengthW(window) + 1, L'\0');
    text.resize((size_t)GetWindowTextW(window, &text[0], (int)text.size()));
    return text;
}

int RowCount() { return (int)SendMessageW(g_main.list, LVM_GETITEMCOUNT, 0, 0); }

std::string RowText(int row) {
    wchar_t text[MAX_PATH] = {};
    LVITEMW item = {};
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    SendMessageW(g_main.list, LVM_GETITEMTEXTW, row, (LPARAM)&item);
    return WideToUtf8(text);
}

void ClearRows() {
    // Deletes from the last row so the indices still to visit do not shift; the record is read
    // before the row goes, because it is taken from the row.
    for (int row = RowCount() - 1; row >= 0; row--) {
        FileRow* record = RowData(row);
        SendMessageW(g_main.list, LVM_DELETEITEM, row, 0);
        if (record) ReleaseRowRecord(record);
    }
}

void AddRow(const std::string& path) {
    // For "C:\\a\\b.mp3" the folder is "C:\\a" and the name "b.mp3".
    size_t slash = path.find_last_of('\\');
    std::string folder = path.substr(0, slash);
    std::wstring name = Utf8ToWide(path.substr(slash + 1));
    RowFolder* shared = NewRowFolder(folder.c_str());
    FileRow* record = NewRowRecord(shared);
    ReleaseRowFolder(shared);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // Appends at the end and refreshes that row's display from its record.
    item.iItem = RowCount();
    item.pszText = &name[0];
    item.lParam = (LPARAM)record;
    SendMessageW(g_main.list, LVM_INSERTITEMW, 0, (LPARAM)&item);
    RefreshRow(item.iItem);
}

bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(g_main.page, id)) != 0; }

std::wstring StatusText(int part) {
    wchar_t text[256] = {};
    SendMessageW(g_main.statusBar, SB_GETTEXTW, part, (LPARAM)text);
    return text;
}

std::vector<PromptSeen> g_prompts;
std::deque<int> g_answers;

namespace {
// Every prompt is logged; answers are given in queue order, then IDYES, e.g. {IDNO} answers the
// first prompt IDNO and the second IDYES.
int AnswerPrompt(HWND owner, const std::wstring& text, const std::wstring& caption, UINT) {
    g_prompts.push_back({text, caption, owner});
    if (g_answers.empty()) return IDYES;
    int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}
}  // namespace

void PageTest::SetUpTestSuite() { ASSERT_TRUE(OpenMainWindow(false)); }

void PageTest::TearDownTestSuite() {
    ClearRows();
    SetPromptHandler(nullptr);
    CloseMainWindow();
}

void PageTest::SetUp() {
    // Switches to English only when another language is active, so texts compared by tests are the
    // English ones.
    if (LanguageIndex() != 0) SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_ENGLISH, 0);
    ForgetCurrentNode();
    ClearRows();
    g_prompts.clear();
    g_answers.clear();
    SetPromptHandler(AnswerPrompt);
}

void PageTest::TearDown() { ClearRows(); }

std::string PageTest::Put(const std::string& name, const vt::Bytes& bytes) {
    const std::string path = PathIn(dir, name);
    // A failed write is reported, but the row is still added.
    if (!WriteFileAt(path, bytes)) ADD_FAILURE() << "cannot write " << path;
    AddRow(path);
    return path;
}

void CollapseDriveOf(const std::string& path) {
    // Walks the tree's root nodes, the drives, through TVGN_NEXT.
    for (HTREEITEM node = (HTREEITEM)SendMessageW(g_main.tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); node;
         node = (HTREEITEM)SendMessageW(g_main.tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)node)) {
        char root[kPathSize];
        NodePath(node, root);
        // Matches on the first two characters, case-insensitively, so "c:\\music" selects the root
        // whose path starts with "C:".
        if (_strnicmp(root, path.c_str(), 2) != 0) continue;
        NMTREEVIEWW info = {};
        info.hdr.hwndFrom = g_main.tree;
        info.hdr.idFrom = IDC_FOLDER_TREE;
        info.hdr.code = TVN_ITEMEXPANDINGW;
        info.action = TVE_COLLAPSE;
        info.itemNew.hItem = node;
        // Sent as the tree's expanding notification to the main window, so the program's own
        // collapse handling runs.
        SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FOLDER_TREE, (LPARAM)&info);
    }
}

void ShowFolderOf(const std::string& folder) {
    CollapseDriveOf(folder);
    SetWindowTextW(g_main.pathEdit, Utf8ToWide(folder).c_str());
    // Acts as Enter pressed in the path box.
    SendMessageW(g_main.pathEdit, WM_KEYDOWN, VK_RETURN, 0);
    Pump();
}

std::string CurrentPath() {
    char path[kPathSize] = "";
    if (CurrentNode()) NodePath(CurrentNode(), path);
    return path;
}

std::string NodeText(HTREEITEM node) {
    wchar_t text[MAX_PATH] = {};
    TVITEMW item = {};
    item.mask = TVIF_TEXT;
    item.hItem = node;
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    SendMessageW(g_main.tree, TVM_GETITEMW, 0, (LPARAM)&item);
    return WideToUtf8(text);
}

void ClickHeading(int column) {
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = g_main.list;
    click.hdr.idFrom = IDC_FILE_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = column;
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FILE_LIST, (LPARAM)&click);
}

std::string PathIn(const vt::TempDir& dir, const std::string& name) {
    return dir.Dir().u8string() + "\\" + name;
}

bool WriteFileAt(const std::string& path, const vt::Bytes& bytes) {
    // No sharing; CREATE_ALWAYS replaces an existing file.
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    // True only when every byte was written.
    return ok && written == bytes.size();
}

bool ExistsAt(const std::string& path) {
    return GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFolderAt(const std::string& path) {
    return CreateDirectoryW(Utf8ToWide(path).c_str(), nullptr) != 0;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(Utf8ToWide(folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = WideToUtf8(found.cFileName);
        // "." and ".." are skipped; sorting makes the result independent of the file system's
        // enumeration order.
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

vt::Bytes ReadFileAt(const std::string& path) {
    vt::Bytes bytes;
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size = {};
    DWORD got = 0;
    // An empty file, a failed size query or a short read all give empty bytes.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        bytes.resize((size_t)size.QuadPart);
        if (!ReadFile(file, bytes.data(), (DWORD)bytes.size(), &got, nullptr) ||
            got != bytes.size())
            bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

typedef char*(CDECL* UnixFileNameCall)(const wchar_t* path);

std::string UnixPathOf(const std::string& path) {
    // Only Wine's kernel32 exports this name; on Windows the lookup gives null and the result is
    // "".
    auto call = (UnixFileNameCall)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"),
                                                        "wine_get_unix_file_name");
    char* unix = call ? call(Utf8ToWide(path).c_str()) : nullptr;
    if (!unix) return "";
    std::string result = unix;
    // The string that call returns is released on the process heap.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}
