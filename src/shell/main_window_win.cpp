// The main window: start-up steps, the creation sequence of every child, the window procedure,
// layout and splitters, the language switch and the shutdown sequence.
#include "shell/main_window.h"

#include <windowsx.h>

#include <iterator>

#include "about/about.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "base/scramble.h"
#include "base/subclass.h"
#include "tags/text_convert.h"
#include "batch/progress.h"
#include "batch/undo.h"
#include "browser/browser.h"
#include "browser/columns.h"
#include "pages/pages.h"
#include "pages/undo_run.h"
#include "playback/playback_panel.h"
#include "playback/plugin_host.h"
#include "playback/plugin_install.h"
#include "playback/sound_setup.h"
#include "resources/resource_ids.h"
#include "shell/app_settings.h"
#include "shell/command_line.h"
#include "shell/commands.h"
#include "shell/layout.h"

MainWindowState g_main;

namespace {

const int kImageSize = 16;
// Posted at start: the journal's entries that were set aside are reported once the window shows.
const UINT kMsgReportSetAside = WM_APP + 0x72;
// Posted at start when a link stood where the playback libraries go: why Play is unavailable.
const UINT kMsgReportNoPlayback = WM_APP + 0x73;
const int kClassNameChars = 32;  // longer than any class name compared
const int kImageListInitial = 5;
const int kImageListGrow = 1;

HIMAGELIST NewImageList() {
    return ImageList_Create(kImageSize, kImageSize, ILC_COLOR32 | ILC_MASK, kImageListInitial,
                            kImageListGrow);
}

void AddIcons(HIMAGELIST images, int first, int last) {
    for (int id = first; id <= last; id++) {
        HICON icon = (HICON)LoadImageW(g_main.instance, MAKEINTRESOURCEW(id), IMAGE_ICON,
                                       kImageSize, kImageSize, 0);
        if (!icon) continue;  // a missing icon simply leaves its image out
        ImageList_AddIcon(images, icon);
        DestroyIcon(icon);
    }
}

void SetDefaultFont(HWND hwnd) {
    SendMessageW(hwnd, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), TRUE);
}

int MeasurePathRowHeight() {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    SIZE size = {};
    GetTextExtentPoint32W(dc, L"A", 1, &size);
    ReleaseDC(desktop, dc);
    return size.cy + 2 * GetSystemMetrics(SM_CYDLGFRAME) + 4;
}

// 1 for an edit control (of any owner: a page's field, a combo box's edit, a label edit).
int IsTextBox(HWND window) {
    wchar_t name[kClassNameChars] = L"";
    return window && GetClassNameW(window, name, kClassNameChars) &&
           CompareStringOrdinal(name, -1, WC_EDITW, -1, TRUE) == CSTR_EQUAL;
}

// The folder tree takes every key, so Delete and Enter reach its notifications.
LRESULT TreeKeys(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    return CallNextSubclass(hwnd, msg, wParam, lParam);
}

HWND CreateChild(DWORD exStyle, const wchar_t* cls, const wchar_t* text, DWORD style, int cy,
                 int id) {
    return CreateWindowExW(exStyle, cls, text, style, 0, 0, 0, cy, g_main.hwnd, (HMENU)(INT_PTR)id,
                           g_main.instance, nullptr);
}

void CreatePathRow() {
    g_main.pathBox = CreateChild(WS_EX_CLIENTEDGE, WC_COMBOBOXW, L"",
                                 WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                                 kPathBoxDropHeight, (WORD)IDC_PATH_BOX);
    SetDefaultFont(g_main.pathBox);
    g_main.pathEdit = GetWindow(g_main.pathBox, GW_CHILD);
    g_main.pathRowHeight = MeasurePathRowHeight();
    if (g_main.pathEdit)
        SendMessageW(g_main.pathEdit, EM_SETMARGINS, EC_LEFTMARGIN,
                     MAKELPARAM(kPathEditLeftMargin, 0));
    const wchar_t* texts[kPathButtons] = {L"+", L"-", L"0"};
    const int ids[kPathButtons] = {IDC_FAVOURITE_ADD, IDC_FAVOURITE_DELETE, IDC_SUBFOLDERS};
    const int icons[kPathButtons] = {IDI_FAVOURITE_ADD, IDI_FAVOURITE_DELETE, IDI_SUBFOLDERS};
    for (int i = 0; i < kPathButtons; i++) {
        g_main.pathButtons[i] =
            CreateChild(0, WC_BUTTONW, texts[i],
                        WS_CHILD | WS_VISIBLE | BS_BITMAP | BS_CENTER | BS_VCENTER, 0, ids[i]);
        HBITMAP bitmap = IconToBitmap(g_main.instance, icons[i]);
        if (bitmap) SendMessageW(g_main.pathButtons[i], BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap);
    }
}

void CreateTreeAndList() {
    g_main.treeImages = NewImageList();
    AddIcons(g_main.treeImages, IDI_FIRST_TREE_IMAGE, IDI_LAST_TREE_IMAGE);
    g_main.tree =
        CreateChild(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                    WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                        TVS_EDITLABELS | TVS_SHOWSELALWAYS | TVS_TRACKSELECT,
                    0, IDC_FOLDER_TREE);
    if (g_main.tree)
        SendMessageW(g_main.tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)g_main.treeImages);

    g_main.listImages = NewImageList();
    HICON typeIcon = FileTypeIcon();
    if (typeIcon) {
        ImageList_AddIcon(g_main.listImages, typeIcon);
        DestroyIcon(typeIcon);
    }
    g_main.list =
        CreateChild(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                    WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SORTASCENDING |
                        LVS_NOLABELWRAP | LVS_AUTOARRANGE | LVS_EDITLABELS | LVS_OWNERDRAWFIXED,
                    0, IDC_FILE_LIST);
    if (g_main.list) {
        SendMessageW(g_main.list, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)g_main.listImages);
        std::wstring title = Utf8ToWide(Msg(kMsgColumnFile));
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = kFileColumnWidth;
        column.pszText = &title[0];
        SendMessageW(g_main.list, LVM_INSERTCOLUMNW, 0, (LPARAM)&column);
    }
}

// Each subclass takes itself off when its window is destroyed.
void SubclassChildren() {
    SubclassPathEdit(g_main.pathEdit);
    SubclassFileList(g_main.list);
    SubclassControl(g_main.tree, TreeKeys);
}

void CreateTabsAndPage() {
    g_main.tabs.images = NewImageList();
    AddIcons(g_main.tabs.images, IDI_FIRST_TAB_IMAGE, IDI_LAST_TAB_IMAGE);
    CreatePageTabs(&g_main.tabs, WS_EX_CLIENTEDGE, 0, 0, 0, 0, 0, 0, g_main.hwnd, IDC_PAGE_TABS,
                   g_main.instance);
    for (int tab = 0; tab < kTabCount; tab++)
        InsertPageTab(&g_main.tabs, tab, tab, PageTabTitle(tab), 0);
    SelectPageTab(&g_main.tabs, 0);
    SetDefaultFont(g_main.tabs.hwnd);
    g_main.pageHost = CreateWindowExW(0, kPageHostClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                      g_main.tabs.hwnd, nullptr, g_main.instance, nullptr);
    ReplacePage();
}

void CreateStatusBar() {
    g_main.statusBar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", g_main.hwnd, IDC_STATUS_BAR);
    // Every part but the last is placed by the first layout; the last reaches the right edge.
    int edges[kStatusParts] = {};
    edges[kStatusParts - 1] = -1;
    if (g_main.statusBar) SendMessageW(g_main.statusBar, SB_SETPARTS, kStatusParts, (LPARAM)edges);
}

void CreateToolTips() {
    g_main.tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, g_main.hwnd,
                                     nullptr, g_main.instance, nullptr);
    SetToolTipControl(g_main.tooltip);
    InstallToolTips(kToolTipsAdd);
}

HWND CurrentPage() { return g_main.page; }

// The browser and the batch runs get the windows they work in, once.
void HandOverWindows() {
    BrowserWindows browser = {};
    browser.instance = g_main.instance;
    browser.mainWindow = g_main.hwnd;
    browser.list = g_main.list;
    browser.listImages = g_main.listImages;
    browser.tree = g_main.tree;
    browser.treeImages = g_main.treeImages;
    browser.pathBox = g_main.pathBox;
    browser.pathEdit = g_main.pathEdit;
    browser.subfoldersButton = g_main.pathButtons[2];
    browser.statusBar = g_main.statusBar;
    browser.panel = g_main.panel;
    browser.currentPage = CurrentPage;
    SetBrowserWindows(browser);
    SetBatchWindows(g_main.hwnd, g_main.statusBar);
}

// --- window procedure ---------------------------------------------------------------------

BOOL OnCreate(HWND hwnd, LPCREATESTRUCT create) {
    g_main.hwnd = hwnd;
    const InstallResult installed = InstallPlugins();
    if (installed == kInstallModified) {
        ShowPrompt(hwnd, "CRC Check Failed\r\n\r\nProgram code has been modified...",
                   "Program terminating", MB_ICONERROR);
        return FALSE;
    }
    if (installed == kInstallNotWritten) {
        // The settings are not loaded yet; the message still speaks the user's language.
        ApplyStoredLanguage();
        ShowPromptW(hwnd, FormatText(Msg(kMsgPluginsNotWritten), InstalledFolder()), kProductTitle,
                    MB_ICONERROR);
        return FALSE;
    }
    InitCommonControls();
    RegisterPageHostClass(g_main.instance);
    StartPlayer(hwnd);
    CreatePathRow();
    CreateTreeAndList();
    SubclassChildren();
    CreateTabsAndPage();
    CreateStatusBar();
    g_main.panel = CreatePlaybackPanel(hwnd);
    CreateToolTips();
    HandOverWindows();
    LoadSettings(hwnd);
    // The bar is made visible; a user who hid it finds it hidden again, as the menu says.
    if (g_main.statusBar && !g_settings.showStatusBar) ShowWindow(g_main.statusBar, SW_HIDE);
    BuildColumns();
    SendMessageW(hwnd, WM_COMMAND, CMD_LANGUAGE_ENGLISH + LanguageIndex(), 0);
    BuildFolderTree((const char*)create->lpCreateParams);
    // Without a journal (another running copy holds it) the program runs without undo.
    if (OpenUndoJournal()) PostMessageW(hwnd, kMsgReportSetAside, 0, 0);
    if (LinkedPluginFolder()[0]) PostMessageW(hwnd, kMsgReportNoPlayback, 0, 0);
    if (g_settings.firstRun) {
        PostMessageW(hwnd, WM_COMMAND, CMD_ABOUT, 0);
        g_settings.firstRun = 0;
    }
    return TRUE;
}

void OnDestroy(HWND) {
    StopCreditsAnimation();
    // The Sound setup dialog, owned by this window, is gone by now; the Player follows it.
    ShutDownPlayer();
    RemovePluginFiles();
    CloseUndoJournal();
    SetBatchWindows(nullptr, nullptr);
    SetBrowserWindows(BrowserWindows{});
    SetToolTipControl(nullptr);
    PostQuitMessage(0);
}

void OnSize(HWND, UINT state, int cx, int cy) {
    LayoutInput in = {};
    in.clientWidth = cx;
    in.clientHeight = cy;
    in.treeWidth = g_settings.width;
    in.lowerBand = g_settings.height;
    in.showStatusBar = g_settings.showStatusBar != 0;
    in.showPath = g_settings.showPath != 0;
    in.showPanel = g_settings.showPlayDlg != 0;
    in.pathRowHeight = g_main.pathRowHeight;
    RECT rc = {};
    if (g_main.panel) {
        GetClientRect(g_main.panel, &rc);
        in.panelHeight = rc.bottom;
    }
    if (in.showStatusBar && g_main.statusBar) {
        SendMessageW(g_main.statusBar, WM_SIZE, state, MAKELPARAM(cx, cy));
        GetClientRect(g_main.statusBar, &rc);
        in.statusHeight = rc.bottom;
    }
    LayoutResult r = ComputeLayout(in);
    if (in.showStatusBar && g_main.statusBar)
        SendMessageW(g_main.statusBar, SB_SETPARTS, kStatusParts, (LPARAM)r.statusRightEdges);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (g_main.panel)
        SetWindowPos(g_main.panel, nullptr, r.panel.x, r.panel.y, r.panel.cx, r.panel.cy, flags);
    for (int i = 0; i < kPathButtons; i++)
        SetWindowPos(g_main.pathButtons[i], nullptr, r.buttons[i].x, r.buttons[i].y,
                     r.buttons[i].cx, r.buttons[i].cy, flags);
    // The path box keeps its created height: that is the height of its drop-down list.
    RECT box = {};
    GetWindowRect(g_main.pathBox, &box);
    SetWindowPos(g_main.pathBox, nullptr, r.pathBox.x, r.pathBox.y, r.pathBox.cx,
                 box.bottom - box.top, flags);
    SetWindowPos(g_main.tree, nullptr, r.tree.x, r.tree.y, r.tree.cx, r.tree.cy, flags);
    SetWindowPos(g_main.list, nullptr, r.list.x, r.list.y, r.list.cx, r.list.cy, flags);
    MovePageTabs(&g_main.tabs, r.tabs.x, r.tabs.y, r.tabs.cx, r.tabs.cy);
    if (g_main.pageHost && g_main.tabs.hwnd) {
        RECT area = PageTabsDisplayArea(&g_main.tabs);
        SetWindowPos(g_main.pageHost, nullptr, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, flags);
    }
}

void OnPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
}

void OnClose(HWND hwnd) {
    // A run in progress finishes its current file first; its end carries the close out.
    if (BatchRunActive()) {
        RequestCloseAfterRun();
        return;
    }
    // So does a folder scan, which stops at once.
    if (ScanActive()) {
        CloseAfterScan();
        return;
    }
    SaveSettings(hwnd);
    DestroyWindow(hwnd);
}

// Windows is logging off or shutting down. A run finishes the file in hand (the question
// comes between two files, or while a prompt waits) and starts no other.
BOOL OnQueryEndSession(HWND) {
    RequestRunStop();
    return TRUE;
}

// After this answer the process may be ended at any moment, without WM_CLOSE: the settings
// are stored now, as closing the window stores them.
void OnEndSession(HWND hwnd, BOOL ending) {
    if (!ending) return;  // someone refused: the session goes on
    RequestRunStop();
    SaveSettings(hwnd);
}

// The Z is complete: the drag ends, the tree takes a third of the width, and the credits play.
void FinishGesture(HWND hwnd, const RECT& client) {
    g_main.dragVertical = 0;
    g_main.dragHorizontal = 0;
    ReleaseCapture();
    g_settings.width = client.right / 3;
    RunLayout();
    StartCreditsAnimation(hwnd);
}

void OnMouseMove(HWND hwnd, int x, int y, UINT keyFlags) {
    RECT client;
    GetClientRect(hwnd, &client);
    if (g_main.dragVertical) {
        if (GestureStep(&g_main.gesture, x, y, (keyFlags & MK_CONTROL) != 0)) {
            FinishGesture(hwnd, client);
            return;
        }
        int width = DragTreeWidth(g_settings.width, g_main.lastX, x, client.right);
        if (width >= 0) {
            g_settings.width = width;
            g_main.lastX = x;
            RunLayout();
        }
        return;
    }
    if (g_main.dragHorizontal) {
        int band = DragLowerBand(g_settings.height, g_main.lastY, y, client.bottom);
        if (band >= 0) {
            g_settings.height = band;
            g_main.lastY = y;
            RunLayout();
        }
        return;
    }
    SplitterHit hit = HitSplitter(x, y, g_settings.width, g_settings.height, client.bottom);
    if (hit == kSplitterHorizontal) SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_SIZENS));
    if (hit == kSplitterVertical) SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_SIZEWE));
}

void OnLButtonDown(HWND hwnd, BOOL, int x, int y, UINT) {
    RECT client;
    GetClientRect(hwnd, &client);
    g_main.lastX = x;
    g_main.lastY = y;
    SplitterHit hit = HitSplitter(x, y, g_settings.width, g_settings.height, client.bottom);
    if (hit == kSplitterNone) return;
    SetCapture(hwnd);
    if (hit == kSplitterHorizontal) {
        g_main.dragHorizontal = 1;
        SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_SIZENS));
    } else {
        g_main.dragVertical = 1;
        SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_SIZEWE));
    }
}

void OnLButtonUp(HWND, int, int, UINT) {
    g_main.dragVertical = 0;
    g_main.dragHorizontal = 0;
    ReleaseCapture();
}

void OnCommand(HWND hwnd, int id, HWND, UINT) { HandleCommand(hwnd, id); }

LRESULT OnNotify(HWND hwnd, int id, NMHDR* header) { return HandleNotify(hwnd, id, header); }

void OnDrawItem(HWND, const DRAWITEMSTRUCT* item) { DrawFileListRow(item); }

void OnInitMenuPopup(HWND, HMENU popup, UINT, BOOL systemMenu) {
    if (!systemMenu) UpdateMenuPopup(popup);
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        HANDLE_MSG(hwnd, WM_CREATE, OnCreate);
        HANDLE_MSG(hwnd, WM_DESTROY, OnDestroy);
        HANDLE_MSG(hwnd, WM_SIZE, OnSize);
        HANDLE_MSG(hwnd, WM_PAINT, OnPaint);
        HANDLE_MSG(hwnd, WM_CLOSE, OnClose);
        HANDLE_MSG(hwnd, WM_QUERYENDSESSION, OnQueryEndSession);
        HANDLE_MSG(hwnd, WM_ENDSESSION, OnEndSession);
        HANDLE_MSG(hwnd, WM_DRAWITEM, OnDrawItem);
        HANDLE_MSG(hwnd, WM_NOTIFY, OnNotify);
        HANDLE_MSG(hwnd, WM_COMMAND, OnCommand);
        HANDLE_MSG(hwnd, WM_MOUSEMOVE, OnMouseMove);
        HANDLE_MSG(hwnd, WM_LBUTTONDOWN, OnLButtonDown);
        HANDLE_MSG(hwnd, WM_LBUTTONUP, OnLButtonUp);
        HANDLE_MSG(hwnd, WM_INITMENUPOPUP, OnInitMenuPopup);
        case kMsgCreditsAbout: ShowCreditsAboutBox(hwnd); return 0;
        case kMsgReportSetAside: ReportSetAsideEntries(hwnd); return 0;
        case kMsgReportNoPlayback:
            ShowPromptW(hwnd, FormatText(Msg(kMsgPlaybackFolderLinked), LinkedPluginFolder()),
                        kProductTitle, MB_ICONWARNING);
            return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK SplashProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG) return FALSE;
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP));
    SendDlgItemMessageW(hwnd, IDC_SPLASH_ICON, STM_SETICON, (WPARAM)icon, 0);
    RECT rc;
    GetWindowRect(hwnd, &rc);
    int x = (GetSystemMetrics(SM_CXFULLSCREEN) - (rc.right - rc.left)) / 2;
    int y = (GetSystemMetrics(SM_CYFULLSCREEN) - (rc.bottom - rc.top)) / 2;
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowTextW(hwnd, Utf8ToWide(kProductTitle).c_str());
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    return TRUE;
}

}  // namespace

// --- operations --------------------------------------------------------------------------

int RegisterMainWindowClass(HINSTANCE instance) {
    g_main.instance = instance;
    const std::wstring className = Utf8ToWide(MainClassName());
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
    wc.hIconSm = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, kImageSize,
                                   kImageSize, 0);
    wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszMenuName = MAKEINTRESOURCEW(ResourceNumber(IDR_MAIN_MENU));
    wc.lpszClassName = className.c_str();
    if (RegisterClassExW(&wc)) return 1;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CreateMainWindow(HINSTANCE instance, const char* startFolder) {
    g_main.instance = instance;
    return CreateWindowExW(0, Utf8ToWide(MainClassName()).c_str(),
                           Utf8ToWide(kProductTitle).c_str(), WS_OVERLAPPEDWINDOW, 0, 0,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance,
                           (void*)startFolder);
}

int CommandLineFolder(const wchar_t* commandLine, char* out) {
    out[0] = 0;
    if (!commandLine) return 0;
    // The program's name goes as Windows' own start-up code takes it off: quoted up to its
    // closing quote, else up to the first blank; the blanks after it go too.
    const wchar_t* rest = commandLine;
    if (*rest == L'"') {
        rest++;
        while (*rest && *rest != L'"') rest++;
        if (*rest == L'"') rest++;
    } else {
        while (*rest > L' ') rest++;
    }
    while (*rest && *rest <= L' ') rest++;
    return FolderArgument(WideToUtf8(rest).c_str(), out);
}

void ShowAtStoredPlacement(HWND hwnd) {
    MoveWindow(hwnd, g_settings.x, g_settings.y, g_settings.cx, g_settings.cy, FALSE);
    ShowWindow(hwnd, (int)g_settings.cmdShow);
    // The tree had no size yet when the folder shown at start was selected.
    if (CurrentNode()) SendMessageW(g_main.tree, TVM_ENSUREVISIBLE, 0, (LPARAM)CurrentNode());
    UpdateWindow(hwnd);
}

HWND ShowSplash(HINSTANCE instance) {
    HWND splash =
        CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_SPLASH), nullptr, SplashProc, 0);
    if (splash) {
        ShowWindow(splash, SW_SHOWNORMAL);
        UpdateWindow(splash);
    }
    return splash;
}

int TranslateMainWindowKeys(HWND hwnd, HACCEL accelerators, MSG* msg) {
    // Ctrl+Z and Ctrl+Y belong to a text box that has them (its own undo of the typing), as
    // everywhere in Windows: the edit fields of the pages, the combo boxes' edits, the path
    // box and a label being edited.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) &&
        (msg->wParam == 'Z' || msg->wParam == 'Y') && IsTextBox(msg->hwnd))
        return 0;
    return TranslateAcceleratorW(hwnd, accelerators, msg) ? 1 : 0;
}

int RunMessageLoop(HWND hwnd, HACCEL accelerators) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // No dialog keyboard handling: the accelerators reach the main window from any field.
        if (TranslateMainWindowKeys(hwnd, accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return (int)msg.wParam;
}

void RunLayout() {
    RECT client;
    GetClientRect(g_main.hwnd, &client);
    SendMessageW(g_main.hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

void ReplacePage() {
    if (g_main.page) DestroyWindow(g_main.page);
    g_main.page = nullptr;
    int tab = CurrentPageTab(&g_main.tabs);
    int base = PageDialogBase(tab);
    if (!base) return;
    g_main.page = CreateDialogParamW(g_main.instance, MAKEINTRESOURCEW(ResourceNumber(base)),
                                     g_main.pageHost, PageDialogProc(base), 0);
    if (!g_main.page) return;  // the host stays empty until the next tab change
    SendMessageW(g_main.pageHost, kMsgHostPage, 0, (LPARAM)g_main.page);
    ShowWindow(g_main.page, SW_SHOWNORMAL);
}

void SwitchLanguage(int command) {
    SetLanguageIndex(command - CMD_LANGUAGE_ENGLISH);
    NMHDR header = {};
    header.hwndFrom = g_main.tabs.hwnd;
    header.idFrom = IDC_PAGE_TABS;
    header.code = TCN_SELCHANGE;
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_PAGE_TABS, (LPARAM)&header);
    RetitleColumns();
    ShowSummariesAgain();
    InstallToolTips(kToolTipsUpdate);
    for (int tab = 0; tab < kTabCount; tab++) SetPageTabText(&g_main.tabs, tab, PageTabTitle(tab));
    HMENU old = GetMenu(g_main.hwnd);
    HMENU menu = LoadMenuW(g_main.instance, MAKEINTRESOURCEW(ResourceNumber(IDR_MAIN_MENU)));
    SetMenu(g_main.hwnd, menu);
    if (old) DestroyMenu(old);
    if (menu) {
        const struct {
            int command;
            uint32_t on;
        } marks[] = {{CMD_VIEW_STATUS_BAR, g_settings.showStatusBar},
                     {CMD_VIEW_PATH, g_settings.showPath},
                     {CMD_VIEW_GRID, g_settings.showGrid},
                     {CMD_VIEW_PLAYBACK_PANEL, g_settings.showPlayDlg}};
        for (const auto& mark : marks)
            CheckMenuItem(menu, mark.command, MF_BYCOMMAND | (mark.on ? MF_CHECKED : MF_UNCHECKED));
    }
    RedrawVisibleRows();
}

int InstallToolTips(ToolTipMode mode) {
    const int panelIds[] = {IDC_PLAY, IDC_PAUSE, IDC_STOP};
    HWND panelButton[std::size(panelIds)] = {};
    for (size_t i = 0; i < std::size(panelIds); i++)
        panelButton[i] = g_main.panel ? GetDlgItem(g_main.panel, panelIds[i]) : nullptr;
    const struct {
        HWND control;
        MessageId text;
    } tools[] = {{g_main.pathButtons[0], kMsgTipAddFavourite},
                 {g_main.pathButtons[1], kMsgTipDeleteFavourite},
                 {g_main.pathBox, kMsgTipFavourites},
                 {g_main.pathEdit, kMsgTipFavourites},
                 {g_main.pathButtons[2], kMsgTipSubfolders},
                 {panelButton[0], kMsgTipPlay},
                 {panelButton[1], kMsgTipPause},
                 {panelButton[2], kMsgTipStop}};
    for (const auto& tool : tools) SetControlToolTip(tool.control, Msg(tool.text), mode);
    return 1;
}
