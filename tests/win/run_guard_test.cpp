// Runs and sorts that nothing the user does can break. While a sort of a few thousand rows or
// a run of each kind goes, a click on another folder of the tree, F5, Delete (the key and the
// command), a click on another column's heading, Select all, a click on another tab, Options
// and the language switch arrive as they would from the user: posted, so that the run's own
// message pumps deliver them. Each must be refused, and the run must end over exactly the files
// it started with: the selected files changed as the run changes them, no other file touched,
// every row's record still that of its file, and the folder, the tree's and the list's
// selection and the page as they were.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/prompt.h"
#include "base/settings.h"
#include "batch/progress.h"
#include "browser/browser.h"
#include "browser/columns.h"
#include "browser/file_list.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "test_support.h"
#include "window_test_support.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (int row = 0; row < RowCount(); row++) names.push_back(RowText(row));
    return names;
}

std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (int row = -1;
         (row = (int)SendMessageA(g_main.list, LVM_GETNEXTITEM, row, LVNI_SELECTED)) >= 0;)
        rows.push_back(row);
    return rows;
}

HTREEITEM TreeCaret() {
    return (HTREEITEM)SendMessageA(g_main.tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
}

// The sibling of the current node named name, or nullptr.
HTREEITEM SiblingNamed(const std::string& name) {
    HTREEITEM parent =
        (HTREEITEM)SendMessageA(g_main.tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)CurrentNode());
    for (HTREEITEM node =
             (HTREEITEM)SendMessageA(g_main.tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent);
         node;
         node = (HTREEITEM)SendMessageA(g_main.tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)node))
        if (NodeText(node) == name) return node;
    return nullptr;
}

void Click(int id) { SendDlgItemMessageA(g_main.page, id, BM_CLICK, 0, 0); }

// ---- what the user does meanwhile -------------------------------------------------------

struct Posted {
    HWND hwnd;
    UINT message;
};

void PostClick(HWND hwnd, const RECT& area, std::vector<Posted>* posted) {
    LPARAM at = MAKELPARAM((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(hwnd, WM_LBUTTONUP, 0, at);
    posted->push_back({hwnd, WM_LBUTTONDOWN});
    posted->push_back({hwnd, WM_LBUTTONUP});
}

// A click on another column's heading, as the header control gets it.
void PostHeadingClick(int column, std::vector<Posted>* posted) {
    HWND header = (HWND)SendMessageA(g_main.list, LVM_GETHEADER, 0, 0);
    RECT area = {};
    SendMessageA(header, HDM_GETITEMRECT, column, (LPARAM)&area);
    PostClick(header, area, posted);
}

void PostTabClick(int tab, std::vector<Posted>* posted) {
    RECT area = {};
    SendMessageA(g_main.tabs.hwnd, TCM_GETITEMRECT, tab, (LPARAM)&area);
    PostClick(g_main.tabs.hwnd, area, posted);
}

void PostCommand(int command, std::vector<Posted>* posted) {
    PostMessageA(g_main.hwnd, WM_COMMAND, command, 0);
    posted->push_back({g_main.hwnd, WM_COMMAND});
}

void PostKey(HWND hwnd, WPARAM key, std::vector<Posted>* posted) {
    PostMessageA(hwnd, WM_KEYDOWN, key, 0);
    posted->push_back({hwnd, WM_KEYDOWN});
}

void PostTreeSelection(HTREEITEM node, std::vector<Posted>* posted) {
    PostMessageA(g_main.tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)node);
    posted->push_back({g_main.tree, TVM_SELECTITEM});
}

// Everything at once, in the order a restless user might do it.
std::vector<Posted> PostDisturbances(HTREEITEM otherFolder, int headingColumn, int otherTab) {
    std::vector<Posted> posted;
    PostTreeSelection(otherFolder, &posted);
    PostCommand(CMD_UPDATE, &posted);  // F5, as the accelerator delivers it
    PostKey(g_main.list, VK_DELETE, &posted);
    PostCommand(CMD_DELETE, &posted);
    PostHeadingClick(headingColumn, &posted);
    PostCommand(CMD_SELECT_ALL, &posted);
    PostTabClick(otherTab, &posted);
    PostCommand(CMD_OPTIONS, &posted);
    PostCommand(CMD_LANGUAGE_RUSSIAN, &posted);
    return posted;
}

// 1 when a posted disturbance still waits: the run did not take it while it ran.
int Waiting(const std::vector<Posted>& posted) {
    MSG msg;
    for (const Posted& p : posted)
        if (PeekMessageA(&msg, p.hwnd, p.message, p.message, PM_NOREMOVE)) return 1;
    return 0;
}

// Dialogs of the system (the shell's delete confirmation) that appear, each answered No.
std::vector<std::string> g_dialogs;
void CALLBACK AnswerDialogs(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM) -> BOOL {
            char cls[16] = {};
            GetClassNameA(hwnd, cls, sizeof(cls));
            if (strcmp(cls, "#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
            char title[128] = {};
            GetWindowTextA(hwnd, title, sizeof(title));
            g_dialogs.push_back(title);
            int id = GetDlgItem(hwnd, IDNO) ? IDNO : IDCANCEL;
            PostMessageA(hwnd, WM_COMMAND, id, (LPARAM)GetDlgItem(hwnd, id));
            return TRUE;
        },
        0);
}

// Texts the status bar's activity part is given: each run sets its text and clears it.
std::vector<std::wstring> g_activity;
HHOOK g_activityHook = nullptr;
LRESULT CALLBACK RecordActivity(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = (const CWPSTRUCT*)lParam;
    if (code == HC_ACTION && call->hwnd == g_main.statusBar && call->message == SB_SETTEXTW &&
        LOWORD(call->wParam) == kStatusActivity)
        g_activity.push_back((const wchar_t*)call->lParam);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The list's paints taken from the queue while a run goes.
int g_runPaints = 0;
HHOOK g_paintHook = nullptr;
LRESULT CALLBACK CountRunPaints(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = (const MSG*)lParam;
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_PAINT &&
        msg->hwnd == g_main.list && BatchRunActive())
        g_runPaints++;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::vector<std::wstring> g_runPrompts;
int RecordPrompt(HWND, const std::wstring& text, const std::wstring&, UINT) {
    g_runPrompts.push_back(text);
    return IDCANCEL;
}

// ---- the rows against the files ---------------------------------------------------------

// "" when the row's record holds what its file holds now, else what differs.
std::string RowAgainstFile(int row) {
    FileRow* record = RowData(row);
    if (!record) return "no record";
    char path[kPathSize] = "";
    RowPath(CurrentNode(), row, path);
    if (!PathExists(path)) return std::string("no file ") + path;
    // The file read afresh into a record of its own, as a scan keeps it.
    FileRow* fresh = NewRowRecord(nullptr);
    if (!fresh) return "no memory";
    struct Freed {
        FileRow* record;
        ~Freed() { FreeRowRecord(record); }
    } freed{fresh};
    if (!ReadRowRecord(fresh, path, 256, nullptr)) return std::string("cannot open ") + path;
    if (record->size != fresh->size) return "size";
    if (memcmp(record->id3v1, fresh->id3v1, sizeof record->id3v1) != 0) return "ID3v1 block";
    if (record->mpeg.bitRate != fresh->mpeg.bitRate) return "first frame";
    if (record->frameCount != fresh->frameCount) return "frame count";
    for (uint32_t i = 0; i < record->frameCount; i++) {
        const Id3v2Frame& x = record->frames[i];
        const Id3v2Frame& y = fresh->frames[i];
        if (x.identifier != y.identifier || x.size != y.size ||
            (x.size && memcmp(x.data, y.data, x.size) != 0))
            return "frame " + std::to_string(i);
    }
    return "";
}

void ExpectRowsMatchTheirFiles() {
    for (int row = 0; row < RowCount(); row++)
        EXPECT_EQ("", RowAgainstFile(row)) << "row " << row << " " << RowText(row);
}

// Every file below root with its bytes.
std::map<std::string, Bytes> Files(const fs::path& root) {
    std::map<std::string, Bytes> files;
    for (auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[entry.path().string()] = ReadBytes(entry.path().string());
    return files;
}

// Every file below root with its size and time of last change: any write changes the time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Listing(const fs::path& root) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    for (auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
    return files;
}

Bytes V2Tag(const std::string& title, const std::string& artist) {
    return Tag(3, 0, Cat({Frame23("TIT2", TextBody(title)), Frame23("TPE1", TextBody(artist))}));
}

std::string ReadFrame(const std::string& path, const char (&id)[5]) {
    Audio audio;
    if (!Open(audio.get(), path.c_str(), 0)) return "?";
    ReadId3v2(audio.get());
    return FrameTextOf(audio.get(), id);
}

std::string ReadV1Title(const std::string& path) {
    Audio audio;
    if (!Open(audio.get(), path.c_str(), 0) || !ReadId3v1(audio.get())) return "?";
    char text[64];
    Id3v1Text(audio.get(), kFieldTitle, text, sizeof text);
    return text;
}

class RunGuardTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OpenMainWindow(false)); }
    static void TearDownTestSuite() {
        SetPromptHandler(nullptr);
        CloseMainWindow();
    }
    void SetUp() override {
        if (LanguageIndex() != 0) SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_ENGLISH, 0);
        lstrcpyA(g_settings.columnsMask, "iT");
        BuildColumns();
        g_runPrompts.clear();
        g_dialogs.clear();
        SetPromptHandler(RecordPrompt);
        dialogTimer = SetTimer(nullptr, 0, 50, AnswerDialogs);
    }
    void TearDown() override {
        KillTimer(nullptr, dialogTimer);
        SetPumpInterval(kPumpIntervalMs);
        Pump();
        ShowTab(kTabId3v1);
        EXPECT_TRUE(g_runPrompts.empty());
        EXPECT_TRUE(g_dialogs.empty()) << g_dialogs.front();
    }
    // Starts recording what a run does: its activity texts and the list's paints.
    void Watch() {
        g_activity.clear();
        g_runPaints = 0;
        g_activityHook =
            SetWindowsHookExW(WH_CALLWNDPROC, RecordActivity, nullptr, GetCurrentThreadId());
        g_paintHook =
            SetWindowsHookExW(WH_GETMESSAGE, CountRunPaints, nullptr, GetCurrentThreadId());
    }
    void StopWatching() {
        if (g_activityHook) UnhookWindowsHookEx(g_activityHook);
        if (g_paintHook) UnhookWindowsHookEx(g_paintHook);
        g_activityHook = g_paintHook = nullptr;
    }
    UINT_PTR dialogTimer = 0;
    TempDir dir;
};

// Each disturbance does what it is meant to when no run is going: the guard, not a flaw of
// the test, is what stops it during a run.
TEST_F(RunGuardTest, DisturbancesActWhenNoRunIsGoing) {
    CreateDirectoryA(dir.Path("shown").c_str(), nullptr);
    CreateDirectoryA(dir.Path("other").c_str(), nullptr);
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        WriteBytes(dir.Path(std::string("shown\\") + name),
                   Cat({V2Tag(std::string("z") + name, ""), MpegFrames(kMp3Header128, 3)}));
    WriteBytes(dir.Path("other\\d.mp3"), MpegFrames(kMp3Header128, 3));
    ShowFolderOf(dir.Path("shown"));
    ASSERT_EQ(3, RowCount());
    std::vector<Posted> posted;

    Select({0});
    PostCommand(CMD_SELECT_ALL, &posted);
    Pump();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), SelectedRows());

    // Titles "za.mp3", "zb.mp3", "zc.mp3" sort as the names do, until F5 rereads a new one.
    WriteBytes(dir.Path("shown\\a.mp3"), Cat({V2Tag("zz", ""), MpegFrames(kMp3Header128, 3)}));
    PostCommand(CMD_UPDATE, &posted);
    Watch();
    Pump();
    StopWatching();
    EXPECT_NE(std::find(g_activity.begin(), g_activity.end(), L"Updating..."), g_activity.end());
    PostHeadingClick(2, &posted);
    Pump();
    EXPECT_EQ((std::vector<std::string>{"b.mp3", "c.mp3", "a.mp3"}), RowNames());

    SetFocus(g_main.list);
    PostKey(g_main.list, VK_DELETE, &posted);
    Pump();
    EXPECT_EQ(1u, g_dialogs.size());  // the shell's confirmation, answered No
    PostCommand(CMD_DELETE, &posted);
    Pump();
    EXPECT_EQ(2u, g_dialogs.size());
    EXPECT_EQ(3, RowCount());
    g_dialogs.clear();

    HWND page = g_main.page;
    PostTabClick(kTabCopyTags, &posted);
    Pump();
    EXPECT_EQ(kTabCopyTags, CurrentPageTab(&g_main.tabs));
    EXPECT_NE(page, g_main.page);

    PostCommand(CMD_OPTIONS, &posted);
    Pump();
    EXPECT_EQ(1u, g_dialogs.size());  // the Options dialog, cancelled
    g_dialogs.clear();
    PostCommand(CMD_LANGUAGE_RUSSIAN, &posted);
    Pump();
    EXPECT_EQ(1, LanguageIndex());
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_ENGLISH, 0);

    HTREEITEM other = SiblingNamed("other");
    ASSERT_NE(nullptr, other);
    PostTreeSelection(other, &posted);
    Pump();
    EXPECT_EQ(other, CurrentNode());
    EXPECT_EQ((std::vector<std::string>{"d.mp3"}), RowNames());
}

// A sort of a few thousand rows by title, pumping at every comparison so that every
// disturbance arrives in the middle of it (a click on the size heading among them); Escape
// too, which a sort does not heed. The status bar is hidden meanwhile: its progress bar would
// repaint at nearly every step, and the test needs the steps, not the bar.
TEST_F(RunGuardTest, SortOfThousandsOfRowsRefusesEverything) {
    const int kRows = 2000;
    CreateDirectoryA(dir.Path("shown").c_str(), nullptr);
    CreateDirectoryA(dir.Path("other").c_str(), nullptr);
    WriteBytes(dir.Path("other\\x.mp3"), MpegFrames(kMp3Header128, 3));
    for (int n = 0; n < kRows; n++) {
        char name[32], title[32];
        snprintf(name, sizeof name, "f%05d.mp3", n);
        snprintf(title, sizeof title, "t%05d", (n * 7919) % kRows);
        // Sizes from 3 to 27 frames, in no relation to names or titles.
        WriteBytes(dir.Path(std::string("shown\\") + name),
                   Cat({V2Tag(title, ""), MpegFrames(kMp3Header128, 3 + (n * 37) % 25)}));
    }
    ShowFolderOf(dir.Path("shown"));
    ASSERT_EQ(kRows, RowCount());
    HTREEITEM shown = CurrentNode();
    HTREEITEM other = SiblingNamed("other");
    ASSERT_NE(nullptr, other);
    Select({5, 700});
    std::set<std::string> selected = {RowText(5), RowText(700)};
    const auto before = Listing(dir.Dir());
    HWND page = g_main.page;

    std::vector<Posted> posted = PostDisturbances(other, 1, kTabCopyTags);
    PostKey(g_main.list, VK_ESCAPE, &posted);
    InvalidateRect(g_main.list, nullptr, TRUE);
    SendMessageA(g_main.hwnd, WM_COMMAND, CMD_VIEW_STATUS_BAR, 0);
    SetPumpInterval(0);
    Watch();
    ClickHeading(2);
    StopWatching();
    SendMessageA(g_main.hwnd, WM_COMMAND, CMD_VIEW_STATUS_BAR, 0);
    EXPECT_FALSE(Waiting(posted));  // every disturbance arrived during the sort

    EXPECT_EQ((std::vector<std::wstring>{L"Sorting...", L""}), g_activity);  // no other run
    EXPECT_EQ(0, LanguageIndex());
    EXPECT_GT(g_runPaints, 0);  // the list repainted while the sort went on
    EXPECT_EQ(shown, CurrentNode());
    EXPECT_EQ(shown, TreeCaret());
    EXPECT_EQ(page, g_main.page);
    EXPECT_EQ(kTabId3v1, CurrentPageTab(&g_main.tabs));
    ASSERT_EQ(kRows, RowCount());
    for (int row = 0; row < kRows; row++) {
        char title[32];
        snprintf(title, sizeof title, "t%05d", row);
        AudioFile view;
        RowAudioView(RowData(row), &view);
        ASSERT_EQ(title, FrameTextOf(&view, "TIT2")) << "row " << row;
    }
    std::set<std::string> selectedAfter;
    for (int row : SelectedRows()) selectedAfter.insert(RowText(row));
    EXPECT_EQ(selected, selectedAfter);
    ExpectRowsMatchTheirFiles();
    EXPECT_TRUE(before == Listing(dir.Dir()));
}

// One kind of run: the tab it runs from, how it starts, and what it makes of a selected file
// (the file's path before and after the run; the run's own check of it).
struct RunKind {
    const char* name;
    int tab;
    std::function<void()> start;
    // The path a selected file has after the run, from its number.
    std::function<std::string(const TempDir&, int)> pathAfter;
    // "" when the selected file shows the run's work.
    std::function<std::string(const std::string&, int)> check;
    bool rereads;  // the run rereads every row's file (F5)
};

std::string ShownFile(const TempDir& dir, int n) {
    return dir.Path("shown\\Artist " + std::to_string(n) + " - Song " + std::to_string(n) + ".mp3");
}

std::string Expect(const std::string& what, const std::string& got, const std::string& wanted) {
    return got == wanted ? "" : what + " is \"" + got + "\", not \"" + wanted + "\"";
}

const RunKind kRunKinds[] = {
    {"ID3v1 Save", kTabId3v1,
     [] {
         Type(IDC_V1_TITLE, "Saved");
         Click(IDC_V1_SAVE);
     },
     ShownFile,
     [](const std::string& path, int) { return Expect("ID3v1 title", ReadV1Title(path), "Saved"); },
     false},
    {"ID3v2 Save", kTabId3v2,
     [] {
         Type(IDC_V2_TITLE, "Saved");
         Click(IDC_V2_SAVE);
     },
     ShownFile,
     [](const std::string& path, int) { return Expect("TIT2", ReadFrame(path, "TIT2"), "Saved"); },
     false},
    {"Make Tags", kTabMakeTags,
     [] {
         Type(IDC_MAKE_MASK, ">a - >t");
         Click(IDC_MAKE_RUN);
     },
     ShownFile,
     [](const std::string& path, int n) {
         return Expect("TIT2", ReadFrame(path, "TIT2"), "Song " + std::to_string(n));
     },
     false},
    {"Copy Tags", kTabCopyTags,
     [] {
         Click(IDC_COPY_SELECT_ALL);
         Click(IDC_COPY_RUN);
     },
     ShownFile,
     [](const std::string& path, int n) {
         return Expect("TIT2", ReadFrame(path, "TIT2"), "V1 title " + std::to_string(n));
     },
     false},
    {"Rename", kTabRename,
     [] {
         Type(IDC_RENAME_MASK, ">t");
         Click(IDC_RENAME_RUN);
     },
     [](const TempDir& dir, int n) {
         return dir.Path("shown\\Title " + std::to_string(n) + ".mp3");
     },
     [](const std::string& path, int) { return PathExists(path) ? "" : "no " + path; }, false},
    {"Update", kTabId3v1, [] { SendMessageA(g_main.hwnd, WM_COMMAND, CMD_UPDATE, 0); }, ShownFile,
     [](const std::string&, int) { return std::string(); }, true},
};

class RunGuardKinds : public RunGuardTest, public ::testing::WithParamInterface<int> {};

TEST_P(RunGuardKinds, RunEndsOverTheFilesItStartedWith) {
    const RunKind& kind = kRunKinds[GetParam()];
    const int kFiles = 8;
    const std::vector<int> kSelected = {1, 3, 4, 6};
    CreateDirectoryA(dir.Path("shown").c_str(), nullptr);
    CreateDirectoryA(dir.Path("other").c_str(), nullptr);
    WriteBytes(dir.Path("other\\x.mp3"),
               Cat({V2Tag("Other", "Other"), MpegFrames(kMp3Header128, 3)}));
    for (int n = 0; n < kFiles; n++) {
        std::string k = std::to_string(n);
        WriteBytes(ShownFile(dir, n),
                   Cat({V2Tag("Title " + k, "Artist " + k), MpegFrames(kMp3Header128, 3),
                        Id3v1Block("V1 title " + k, "V1 artist " + k)}));
    }
    ShowFolderOf(dir.Path("shown"));
    ASSERT_EQ(kFiles, RowCount());
    HTREEITEM shown = CurrentNode();
    HTREEITEM other = SiblingNamed("other");
    ASSERT_NE(nullptr, other);
    ShowTab(kind.tab);
    Select({1, 3, 4, 6});
    // F5 must find something to reread: a file changed by another program since the scan.
    if (kind.rereads)
        WriteBytes(ShownFile(dir, 2),
                   Cat({V2Tag("Changed outside", ""), MpegFrames(kMp3Header128, 3)}));
    const std::map<std::string, Bytes> before = Files(dir.Dir());
    HWND page = g_main.page;

    std::vector<Posted> posted =
        PostDisturbances(other, 2, kind.tab == kTabRename ? 0 : kTabRename);
    SetPumpInterval(0);
    Watch();
    kind.start();
    StopWatching();
    EXPECT_FALSE(Waiting(posted)) << kind.name;

    ASSERT_EQ(2u, g_activity.size()) << kind.name;  // one run began and ended, no other
    EXPECT_EQ(L"", g_activity[1]);
    EXPECT_EQ(0, LanguageIndex());
    EXPECT_EQ(shown, CurrentNode());
    EXPECT_EQ(shown, TreeCaret());
    EXPECT_EQ(page, g_main.page);
    EXPECT_EQ(kind.tab, CurrentPageTab(&g_main.tabs));
    EXPECT_EQ(kSelected, SelectedRows()) << kind.name;
    ASSERT_EQ(kFiles, RowCount());
    ExpectRowsMatchTheirFiles();

    // The selected files show the run's work; every other file is as it was.
    std::map<std::string, Bytes> after = Files(dir.Dir());
    std::map<std::string, Bytes> expected = before;
    for (int n : kSelected) {
        std::string path = kind.pathAfter(dir, n);
        EXPECT_EQ("", kind.check(path, n)) << kind.name << ", file " << n;
        EXPECT_EQ(fs::path(path).filename().string(), RowText(n)) << kind.name;
        expected.erase(ShownFile(dir, n));
        after.erase(path);
    }
    EXPECT_TRUE(expected == after) << kind.name;
}

INSTANTIATE_TEST_SUITE_P(EachKind, RunGuardKinds, ::testing::Range(0, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = kRunKinds[info.param].name;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

// Escape while the third of ten files is in hand (its read-only prompt is up, and the user
// takes a moment over it): that file is finished, the run stops before the fourth, and the
// status bar says the run was cancelled.
int g_escapeAtPrompt = 0;
int PostEscapeAndAnswerYes(HWND, const std::wstring& text, const std::wstring&, UINT) {
    g_escapeAtPrompt++;
    PostMessageA(g_main.list, WM_KEYDOWN, VK_ESCAPE, 0);
    Sleep(kPumpIntervalMs + 20);
    return IDYES;
}

TEST_F(RunGuardTest, EscapeStopsARunAfterTheFileInHand) {
    const int kFiles = 10;
    CreateDirectoryA(dir.Path("shown").c_str(), nullptr);
    std::vector<std::string> paths;
    for (int n = 0; n < kFiles; n++) {
        char name[32];
        snprintf(name, sizeof name, "shown\\%02d.mp3", n);
        paths.push_back(dir.Path(name));
        WriteBytes(paths.back(), Cat({MpegFrames(kMp3Header128, 3), Id3v1Block("Old")}));
    }
    SetReadOnly(paths[2], true);
    ShowFolderOf(dir.Path("shown"));
    ASSERT_EQ(kFiles, RowCount());
    ShowTab(kTabId3v1);
    Select({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const Bytes untouched = ReadBytes(paths[3]);
    SetPromptHandler(PostEscapeAndAnswerYes);
    Type(IDC_V1_TITLE, "New");
    Click(IDC_V1_SAVE);
    SetPromptHandler(RecordPrompt);

    EXPECT_EQ(1, g_escapeAtPrompt);
    for (int n = 0; n < 3; n++) EXPECT_EQ("New", ReadV1Title(paths[n])) << n;
    for (int n = 3; n < kFiles; n++) EXPECT_EQ(untouched, ReadBytes(paths[n])) << n;
    EXPECT_EQ(L"Cancelled", StatusText(kStatusActivity));
    ExpectRowsMatchTheirFiles();
}

}  // namespace
