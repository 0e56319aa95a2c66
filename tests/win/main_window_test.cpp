// The real main window, created in-process and driven by messages as a user's actions would.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/progress.h"
#include "batch/undo.h"
#include "journal/journal.h"
#include "tags/text_convert.h"
#include "shell/layout.h"
#include "shell/main_window.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "shell/app_settings.h"
#include "resources/resource_ids.h"
#include "test_support.h"
#include "window_test_support.h"

namespace {

std::string ClassOf(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof(name));
    return name;
}

RECT ChildRect(HWND child) {
    RECT rc;
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, GetParent(child), (POINT*)&rc, 2);
    return rc;
}

std::wstring MenuText(HMENU menu, int position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

std::wstring TabText(int tab) {
    wchar_t text[128] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(g_main.tabs.hwnd, TCM_GETITEMW, tab, (LPARAM)&item);
    return text;
}

std::wstring ToolText(HWND control) {
    wchar_t text[256] = {};
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.hwnd = control;
    info.uId = (UINT_PTR)control;
    info.lpszText = text;
    SendMessageW(g_main.tooltip, TTM_GETTEXTW, 256, (LPARAM)&info);
    return text;
}

std::wstring DialogItemText(HWND dialog, int id) {
    wchar_t text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

bool MenuChecked(int command) {
    return (GetMenuState(GetMenu(g_main.hwnd), command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void SizeClient(int width, int height) {
    RECT rc = {0, 0, width, height};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, TRUE);
    SetWindowPos(g_main.hwnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOMOVE);
    RunLayout();
}

class MainWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OpenMainWindow(true)); }
    static void TearDownTestSuite() { CloseMainWindow(); }
    void SetUp() override {
        if (LanguageIndex() != 0) SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_ENGLISH, 0);
        SizeClient(900, 700);
    }
};

TEST_F(MainWindowTest, ChildrenExistWithTheirClassesAndIdentifiers) {
    struct Expected {
        HWND hwnd;
        const char* cls;
        int id;
    } children[] = {
        {g_main.pathBox, "ComboBox", 0xFFFF},
        {g_main.pathButtons[0], "Button", IDC_FAVOURITE_ADD},
        {g_main.pathButtons[1], "Button", IDC_FAVOURITE_DELETE},
        {g_main.pathButtons[2], "Button", IDC_SUBFOLDERS},
        {g_main.tree, "SysTreeView32", IDC_FOLDER_TREE},
        {g_main.list, "SysListView32", IDC_FILE_LIST},
        {g_main.tabs.hwnd, "SysTabControl32", IDC_PAGE_TABS},
        {g_main.statusBar, "msctls_statusbar32", IDC_STATUS_BAR},
    };
    // Creation order is the order of the main window's children from the bottom of the
    // Z-order up or from the top down; either way, the same sequence.
    std::vector<HWND> order;
    for (HWND child = GetWindow(g_main.hwnd, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT))
        order.push_back(child);
    std::vector<HWND> expected;
    for (const Expected& e : children) {
        ASSERT_TRUE(IsWindow(e.hwnd)) << e.cls;
        EXPECT_STRCASEEQ(ClassOf(e.hwnd).c_str(), e.cls);
        EXPECT_EQ((WORD)GetDlgCtrlID(e.hwnd), (WORD)e.id) << e.cls;
        EXPECT_EQ(GetParent(e.hwnd), g_main.hwnd) << e.cls;
        expected.push_back(e.hwnd);
    }
    std::vector<HWND> filtered;
    for (HWND h : order)
        for (HWND e : expected)
            if (h == e) filtered.push_back(h);
    std::vector<HWND> reversed(expected.rbegin(), expected.rend());
    EXPECT_TRUE(filtered == expected || filtered == reversed);

    EXPECT_EQ(GetParent(g_main.pageHost), g_main.tabs.hwnd);
    wchar_t hostClass[64] = {};
    GetClassNameW(g_main.pageHost, hostClass, 64);
    EXPECT_STREQ(hostClass, kPageHostClass);
    EXPECT_EQ(HostedPage(g_main.pageHost), g_main.page);
    EXPECT_EQ(SendMessageW(g_main.tabs.hwnd, TCM_GETITEMCOUNT, 0, 0), kTabCount);
    EXPECT_EQ(SendMessageW(g_main.statusBar, SB_GETPARTS, 0, 0), kStatusParts);
    EXPECT_EQ(GetWindowTextLengthA(g_main.hwnd), (int)strlen(kProductTitle));
    // Column 0 holds the file name; the default mask adds Subfolder, Size, Length, Artist, Title.
    HWND header = (HWND)SendMessageW(g_main.list, LVM_GETHEADER, 0, 0);
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 6);
}

TEST_F(MainWindowTest, LayoutFollowsTheShownParts) {
    const int W = 900, H = 700;
    RECT client;
    GetClientRect(g_main.hwnd, &client);
    ASSERT_EQ(client.right, W);
    ASSERT_EQ(client.bottom, H);
    RECT panel, status;
    GetClientRect(g_main.panel, &panel);
    GetClientRect(g_main.statusBar, &status);
    const int P = panel.bottom, PR = g_main.pathRowHeight, SB = status.bottom;
    const int split = H - g_settings.height;

    RECT tree = ChildRect(g_main.tree), list = ChildRect(g_main.list),
         tabs = ChildRect(g_main.tabs.hwnd);
    EXPECT_EQ(tree.left, 0);
    EXPECT_EQ(tree.top, P + PR);
    EXPECT_EQ(tree.right, g_settings.width);
    EXPECT_EQ(tree.bottom, split);
    EXPECT_EQ(list.left, g_settings.width + kSplitterGap);
    EXPECT_EQ(list.right, W);
    EXPECT_EQ(tabs.top, split + kSplitterGap);
    EXPECT_EQ(tabs.bottom - tabs.top, g_settings.height - SB - kSplitterGap);
    RECT plus = ChildRect(g_main.pathButtons[0]);
    EXPECT_EQ(plus.left, W - 85);
    EXPECT_EQ(plus.top, P);

    // Status bar hidden: the tab control grows by its height, the splitter stays.
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_STATUS_BAR, 0);
    EXPECT_FALSE(MenuChecked(CMD_VIEW_STATUS_BAR));
    EXPECT_FALSE(IsWindowVisible(g_main.statusBar));
    RECT tabs2 = ChildRect(g_main.tabs.hwnd);
    EXPECT_EQ(tabs2.bottom - tabs2.top, g_settings.height - kSplitterGap);
    EXPECT_EQ(tabs2.top, tabs.top);
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_STATUS_BAR, 0);
    EXPECT_TRUE(MenuChecked(CMD_VIEW_STATUS_BAR));

    // Path row hidden: tree and list move up by its height.
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_PATH, 0);
    EXPECT_EQ(ChildRect(g_main.tree).top, P);
    EXPECT_EQ(ChildRect(g_main.list).top, P);
    EXPECT_EQ(ChildRect(g_main.pathButtons[0]).right, ChildRect(g_main.pathButtons[0]).left);
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_PATH, 0);

    // Panel hidden: everything below moves up by its height; the panel keeps zero width.
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_PLAYBACK_PANEL, 0);
    EXPECT_EQ(ChildRect(g_main.tree).top, PR);
    EXPECT_EQ(ChildRect(g_main.panel).right - ChildRect(g_main.panel).left, 0);
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_PLAYBACK_PANEL, 0);
    EXPECT_EQ(ChildRect(g_main.tree).top, P + PR);
}

TEST_F(MainWindowTest, SplittersStopAtTheirLimits) {
    const int W = 900, H = 700;
    g_settings.width = 300;
    g_settings.height = 300;
    RunLayout();
    const int y = 200;
    auto move = [&](int x, int yy) {
        SendMessageW(g_main.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, yy));
    };
    // Vertical splitter (grabbed at x 302, tree 300 wide): left to the 40-pixel limit and
    // past it, then right to W - 41 and past it.
    SendMessageW(g_main.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(302, y));
    move(42, y);
    EXPECT_EQ(g_settings.width, kMinTreeWidth);
    move(41, y);
    move(0, y);
    EXPECT_EQ(g_settings.width, kMinTreeWidth);
    EXPECT_EQ(ChildRect(g_main.tree).right, kMinTreeWidth);
    move(42 + (W - 41 - kMinTreeWidth), y);
    EXPECT_EQ(g_settings.width, W - 41);
    move(42 + (W - 41 - kMinTreeWidth) + 1, y);
    move(W, y);
    EXPECT_EQ(g_settings.width, W - 41);
    EXPECT_EQ(ChildRect(g_main.list).right - ChildRect(g_main.list).left, 37);
    SendMessageW(g_main.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(W, y));
    // A move after the button is up changes nothing.
    SendMessageW(g_main.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(100, y));
    EXPECT_EQ(g_settings.width, W - 41);

    // Horizontal splitter (lower band 300, grabbed inside the gap): up to a band of H - 101,
    // then down to 101; one pixel further is refused each time.
    g_settings.width = 300;
    RunLayout();
    const int gap = H - g_settings.height + 2;
    SendMessageW(g_main.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, gap));
    move(500, gap - (H - 101 - 300));
    EXPECT_EQ(g_settings.height, H - 101);
    move(500, gap - (H - 101 - 300) - 1);
    move(500, 0);
    EXPECT_EQ(g_settings.height, H - 101);
    const int top = gap - (H - 101 - 300);
    move(500, top + (H - 101 - 101));
    EXPECT_EQ(g_settings.height, 101);
    move(500, top + (H - 101 - 101) + 1);
    move(500, H);
    EXPECT_EQ(g_settings.height, 101);
    SendMessageW(g_main.hwnd, WM_LBUTTONUP, 0, 0);
    g_settings.height = 300;
    RunLayout();
}

TEST_F(MainWindowTest, PageHostScrollsWithinItsLimitsAndResetsOnTabChange) {
    // A lower band too small for the page makes both bars meaningful.
    g_settings.height = 120;
    RunLayout();
    SCROLLINFO si = {sizeof(si), SIF_ALL};
    GetScrollInfo(g_main.pageHost, SB_VERT, &si);
    RECT page;
    GetWindowRect(g_main.page, &page);
    EXPECT_EQ(si.nMax, page.bottom - page.top);
    ASSERT_LT((int)si.nPage, si.nMax);
    for (int i = 0; i < 20; i++) SendMessageW(g_main.pageHost, WM_VSCROLL, SB_PAGEDOWN, 0);
    GetScrollInfo(g_main.pageHost, SB_VERT, &si);
    EXPECT_EQ(si.nPos, si.nMax - (int)si.nPage + 1);
    EXPECT_EQ(ChildRect(g_main.page).top, -si.nPos);
    SendMessageW(g_main.pageHost, WM_VSCROLL, SB_LINEUP, 0);
    GetScrollInfo(g_main.pageHost, SB_VERT, &si);
    EXPECT_EQ(si.nPos, si.nMax - (int)si.nPage);
    for (int i = 0; i < 20; i++) SendMessageW(g_main.pageHost, WM_VSCROLL, SB_PAGEUP, 0);
    GetScrollInfo(g_main.pageHost, SB_VERT, &si);
    EXPECT_EQ(si.nPos, 0);

    SendMessageW(g_main.pageHost, WM_VSCROLL, SB_PAGEDOWN, 0);
    HWND oldPage = g_main.page;
    TabCtrl_SetCurSel(g_main.tabs.hwnd, 1);
    NMHDR header = {g_main.tabs.hwnd, IDC_PAGE_TABS, (UINT)TCN_SELCHANGE};
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_PAGE_TABS, (LPARAM)&header);
    EXPECT_FALSE(IsWindow(oldPage));
    EXPECT_EQ(HostedPage(g_main.pageHost), g_main.page);
    EXPECT_NE(GetDlgItem(g_main.page, IDC_V2_TAG), nullptr);
    GetScrollInfo(g_main.pageHost, SB_VERT, &si);
    EXPECT_EQ(si.nPos, 0);
    EXPECT_EQ(ChildRect(g_main.page).top, 0);
    TabCtrl_SetCurSel(g_main.tabs.hwnd, 0);
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_PAGE_TABS, (LPARAM)&header);
    g_settings.height = 300;
    RunLayout();
}

TEST_F(MainWindowTest, LanguageSwitchRebuildsMenuTabsToolTipsAndPageKeepingCheckMarks) {
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_GRID, 0);  // one View item unchecked
    ASSERT_FALSE(MenuChecked(CMD_VIEW_GRID));
    HWND oldPage = g_main.page;
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_RUSSIAN, 0);
    EXPECT_EQ(LanguageIndex(), 1);
    HMENU menu = GetMenu(g_main.hwnd);
    int items = GetMenuItemCount(menu);
    EXPECT_EQ(MenuText(menu, 0), L"Файл");
    EXPECT_EQ(MenuText(menu, items - 1), L"English");
    EXPECT_EQ(TabText(kTabId3v1), L"ID3v1 Тэг");
    EXPECT_EQ(TabText(kTabRename), L"Переименование файлов");
    EXPECT_EQ(ToolText(g_main.pathButtons[0]), L"Добавить в Избранное");
    EXPECT_FALSE(IsWindow(oldPage));
    EXPECT_EQ(DialogItemText(g_main.page, IDC_V1_TAG), L"ID3v1 Тэг");
    EXPECT_FALSE(MenuChecked(CMD_VIEW_GRID));
    EXPECT_TRUE(MenuChecked(CMD_VIEW_STATUS_BAR));
    HWND header = (HWND)SendMessageW(g_main.list, LVM_GETHEADER, 0, 0);
    wchar_t title[64] = {};
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = title;
    item.cchTextMax = 64;
    SendMessageW(header, HDM_GETITEMW, 0, (LPARAM)&item);
    EXPECT_STREQ(title, L"Файл");

    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_ENGLISH, 0);
    menu = GetMenu(g_main.hwnd);
    EXPECT_EQ(MenuText(menu, 0), L"File");
    EXPECT_EQ(MenuText(menu, GetMenuItemCount(menu) - 1), L"Русский");
    EXPECT_EQ(ToolText(g_main.pathButtons[0]), L"Add to Favourites");
    EXPECT_FALSE(MenuChecked(CMD_VIEW_GRID));
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_GRID, 0);
    EXPECT_TRUE(MenuChecked(CMD_VIEW_GRID));
}

// --- OpenForWriting -------------------------------------------------------------------------

int g_answer = IDNO;
HANDLE g_lock = INVALID_HANDLE_VALUE;
std::vector<std::wstring> g_prompts;
// The user answers; by then the other program has let go of the file.
int AnswerAndUnlock(HWND, const std::wstring& text, const std::wstring&, UINT) {
    g_prompts.push_back(text);
    if (g_lock != INVALID_HANDLE_VALUE && g_answer == IDYES) {
        CloseHandle(g_lock);
        g_lock = INVALID_HANDLE_VALUE;
    }
    return g_answer;
}

// Another program holds the file without sharing it, so every opening for writing fails until
// it lets go.
HANDLE LockFile(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST_F(MainWindowTest, OpenForWritingOnAReadOnlyFileFollowsTheAnswer) {
    vt::TempDir dir;
    const std::string path = dir.Path("locked.mp3");
    SetPromptHandler(AnswerAndUnlock);
    struct Case {
        int answer;
        OpenOutcome outcome;
        bool writable;
    } cases[] = {
        {IDYES, kOpenOpened, true}, {IDNO, kOpenSkip, false}, {IDCANCEL, kOpenStop, false}};
    for (const Case& c : cases) {
        vt::WriteBytes(path, vt::Str("audio"));
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        g_lock = LockFile(path);
        ASSERT_NE(g_lock, INVALID_HANDLE_VALUE);
        g_prompts.clear();
        g_answer = c.answer;
        AudioFile audio;
        Reset(&audio);
        audio.handle = nullptr;
        EXPECT_EQ(OpenForWriting(&audio, path.c_str(), "locked.mp3", g_main.hwnd, "Writing"),
                  c.outcome);
        ASSERT_EQ(g_prompts.size(), 1u);
        EXPECT_NE(g_prompts[0].find(L"\"locked.mp3\""), std::wstring::npos);
        EXPECT_EQ(audio.readOnly, 0);
        Release(&audio);
        if (g_lock != INVALID_HANDLE_VALUE) CloseHandle(g_lock);
        g_lock = INVALID_HANDLE_VALUE;
        DWORD attributes = GetFileAttributesA(path.c_str());
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) == 0, c.writable);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);  // only the read-only flag is cleared
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(vt::ReadBytes(path), vt::Str("audio"));
    }
    // A file another program holds: without the read-only attribute, clearing it cannot help,
    // so the write-error prompt comes at once and names the cause; with the attribute set, the
    // read-only question comes first and its Yes leads to the same prompt while the file stays
    // held. The last prompt's Yes skips the file, its No stops the run.
    const std::wstring reason = SystemErrorText(ERROR_SHARING_VIOLATION);
    ASSERT_FALSE(reason.empty());
    for (bool readOnly : {false, true}) {
        for (int lastAnswer : {IDYES, IDNO}) {
            vt::WriteBytes(path, vt::Str("audio"));
            if (readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
            HANDLE lock = LockFile(path);
            g_prompts.clear();
            static int answers[2];
            static int next;
            answers[0] = readOnly ? IDYES : lastAnswer;
            answers[1] = lastAnswer;
            next = 0;
            SetPromptHandler([](HWND, const std::wstring& text, const std::wstring&, UINT) {
                g_prompts.push_back(text);
                return answers[next++];
            });
            AudioFile audio;
            Reset(&audio);
            audio.handle = nullptr;
            OpenOutcome outcome =
                OpenForWriting(&audio, path.c_str(), "locked.mp3", g_main.hwnd, "Writing");
            EXPECT_EQ(outcome, lastAnswer == IDYES ? kOpenSkip : kOpenStop);
            ASSERT_EQ(g_prompts.size(), readOnly ? 2u : 1u);
            if (readOnly)
                EXPECT_NE(g_prompts[0].find(L"File available only for reading."),
                          std::wstring::npos);
            EXPECT_EQ(g_prompts.back(), L"Error writing to file:\r\n\"locked.mp3\"\r\n" + reason +
                                            L"\r\n\r\nContinue anyway?");
            Release(&audio);
            CloseHandle(lock);
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            EXPECT_EQ(vt::ReadBytes(path), vt::Str("audio"));
        }
    }
    SetPromptHandler(nullptr);
}

TEST_F(MainWindowTest, ProgressBarSitsInTheStatusBarDuringARun) {
    SetPumpInterval(0);  // the bar shows every step
    ProgressWindow progress = BeginProgress(Msg(kMsgUpdating), 3);
    ASSERT_TRUE(IsWindow(progress.bar));
    EXPECT_EQ(GetParent(progress.bar), g_main.statusBar);
    RECT part, bar;
    SendMessageW(g_main.statusBar, SB_GETRECT, kStatusProgress, (LPARAM)&part);
    bar = ChildRect(progress.bar);
    EXPECT_EQ(bar.left, part.left + 2);
    EXPECT_EQ(bar.right, part.right - 2);
    wchar_t text[64] = {};
    SendMessageW(g_main.statusBar, SB_GETTEXTW, kStatusActivity, (LPARAM)text);
    EXPECT_STREQ(text, L"Updating...");
    EXPECT_TRUE(StepProgress(&progress));
    EXPECT_EQ(SendMessageW(progress.bar, PBM_GETPOS, 0, 0), 1);
    EndProgress(&progress);
    SetPumpInterval(kPumpIntervalMs);
    SendMessageW(g_main.statusBar, SB_GETTEXTW, kStatusActivity, (LPARAM)text);
    EXPECT_STREQ(text, L"");
}

// A status bar the user hid stays hidden at the next start, as the View menu says, and the
// layout keeps no room for it; shown again, it takes its place at the bottom.
TEST_F(MainWindowTest, HiddenStatusBarStaysHiddenAtTheNextStart) {
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_STATUS_BAR, 0);
    ASSERT_FALSE(IsWindowVisible(g_main.statusBar));
    SendMessageW(g_main.hwnd, WM_CLOSE, 0, 0);  // stores the settings
    Pump();
    ASSERT_TRUE(OpenMainWindow(true));
    SizeClient(900, 700);
    EXPECT_FALSE(IsWindowVisible(g_main.statusBar));
    EXPECT_FALSE(MenuChecked(CMD_VIEW_STATUS_BAR));
    EXPECT_EQ(ChildRect(g_main.tabs.hwnd).bottom, 700);

    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_STATUS_BAR, 0);
    EXPECT_TRUE(IsWindowVisible(g_main.statusBar));
    RECT bar = ChildRect(g_main.statusBar);
    EXPECT_EQ(bar.bottom, 700);
    EXPECT_EQ(ChildRect(g_main.tabs.hwnd).bottom, bar.top);
}

// A write that failed on a disk with too little room says so on the write-error prompt's reason
// line: when the system's error says the disk is full, or when the disk holds less than a copy
// of the file takes (a save that moves the audio writes one). The engine's own reason comes
// first; a disk with room gives none.
TEST_F(MainWindowTest, AWriteThatFailedOnAFullDiskSaysSo) {
    vt::TempDir dir;
    const std::string path = dir.Path("song.mp3");
    const size_t kFileBytes = 8192;
    vt::WriteBytes(path, vt::Bytes(kFileBytes, 0));
    AudioFile audio;
    Reset(&audio);
    ASSERT_TRUE(Open(&audio, path.c_str(), 1));
    const std::wstring full = Utf8ToWide(Msg(kMsgDiskFull));
    const struct {
        uint64_t freeBytes;
        DWORD error;
        int problem;
        std::wstring reason;
    } cases[] = {
        {kFreeSpaceAsItIs, ERROR_SUCCESS, kWriteProblemNone, L""},
        {kFreeSpaceAsItIs, ERROR_ACCESS_DENIED, kWriteProblemNone, L""},
        {kFreeSpaceAsItIs, ERROR_DISK_FULL, kWriteProblemNone, full},
        {kFreeSpaceAsItIs, ERROR_HANDLE_DISK_FULL, kWriteProblemNone, full},
        {kFileBytes - 1, ERROR_SUCCESS, kWriteProblemNone, full},
        {0, ERROR_SUCCESS, kWriteProblemNone, full},
        {kFileBytes * 2, ERROR_SUCCESS, kWriteProblemNone, L""},
        {0, ERROR_DISK_FULL, kWriteProblemTagNotWhole, Utf8ToWide(Msg(kMsgTagNotReadWhole))},
    };
    for (const auto& c : cases) {
        FreeSpaceLimit(c.freeBytes);
        audio.writeProblem = c.problem;
        SetLastError(c.error);
        EXPECT_EQ(c.reason, WriteProblemText(&audio))
            << c.freeBytes << " free, error " << c.error << ", problem " << c.problem;
    }
    FreeSpaceLimit(kFreeSpaceAsItIs);
    audio.writeProblem = kWriteProblemNone;
    // The prompt a run shows with it.
    static std::vector<std::wstring> shown;
    shown.clear();
    SetPromptHandler([](HWND, const std::wstring& text, const std::wstring&, UINT) {
        shown.push_back(text);
        return IDYES;
    });
    SetLastError(ERROR_DISK_FULL);
    EXPECT_EQ(1, ContinueAfterWriteError("song.mp3", g_main.hwnd, "Writing",
                                         WriteProblemText(&audio)));
    SetPromptHandler(nullptr);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"Error writing to file:\r\n\"song.mp3\"\r\n" + full + L"\r\n\r\nContinue anyway?",
              shown[0]);
    Release(&audio);
}

// A second running copy finds the journal held by the first and works without undo: before its
// first change it says that the change cannot be undone. No keeps the file as it is and asks
// again at the next change; once the user goes on, later changes go without a word.
TEST_F(MainWindowTest, ASecondCopyWithoutUndoSaysSoOnceBeforeItsFirstChange) {
    vt::TempDir dir;
    const std::string folder = dir.Path("journal");
    Journal* first = nullptr;
    ASSERT_EQ(kJournalOpened, JournalOpen(folder.c_str(), JournalDefaultLimits(), &first));
    SetUndoFolder(folder.c_str());
    EXPECT_EQ(nullptr, UndoJournal());
    static std::vector<std::wstring> shown;
    static std::vector<int> answers;
    shown.clear();
    answers = {IDNO, IDYES};
    SetPromptHandler([](HWND, const std::wstring& text, const std::wstring&, UINT) {
        shown.push_back(text);
        const int answer = answers.empty() ? IDCANCEL : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return answer;
    });
    const std::string a = dir.Path("a.mp3"), b = dir.Path("b.mp3"), c = dir.Path("c.mp3");
    vt::WriteBytes(a, vt::Str("audio"));
    EXPECT_EQ(0, MoveWithUndo(kChangeRenameFile, a.c_str(), b.c_str(), 0, g_main.hwnd));
    EXPECT_TRUE(vt::PathExists(a));
    EXPECT_EQ(1, MoveWithUndo(kChangeRenameFile, a.c_str(), b.c_str(), 0, g_main.hwnd));
    EXPECT_EQ(1, MoveWithUndo(kChangeRenameFile, b.c_str(), c.c_str(), 0, g_main.hwnd));
    EXPECT_TRUE(vt::PathExists(c));
    SetPromptHandler(nullptr);
    ASSERT_EQ(2u, shown.size());
    for (const std::wstring& text : shown) EXPECT_EQ(Utf8ToWide(Msg(kMsgUndoOffOtherCopy)), text);
    JournalClose(first);
    SetUndoFolder(TestJournalFolder().c_str());
    EXPECT_EQ(1, OpenUndoJournal());
}

// Runs last in this suite's order: closing during a run ends the run, then the window.
TEST_F(MainWindowTest, ZzCloseDuringARunStopsTheRunAndThenCloses) {
    SetPumpInterval(0);  // every step takes the waiting messages
    ProgressWindow progress = BeginProgress(Msg(kMsgUpdating), 5);
    PostMessageW(g_main.hwnd, WM_CLOSE, 0, 0);
    int steps = 0;
    while (StepProgress(&progress) && steps < 5) steps++;
    EXPECT_LT(steps, 5);  // the run stopped early
    EXPECT_TRUE(IsWindow(g_main.hwnd));
    // A close sent straight to the window during the run is deferred as well.
    SendMessageW(g_main.hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(g_main.hwnd));
    EndProgress(&progress);
    SetPumpInterval(kPumpIntervalMs);
    // The deferred close destroys the window, which asks the message loop to end.
    bool quit = false;
    const DWORD start = GetTickCount();
    MSG msg;
    while (!quit && GetTickCount() - start < 5000) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(1);
            continue;
        }
        if (msg.message == WM_QUIT) quit = true;
        else DispatchMessageW(&msg);
    }
    EXPECT_TRUE(quit);
    EXPECT_FALSE(IsWindow(g_main.hwnd));
}

}  // namespace
