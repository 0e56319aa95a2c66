// The file browser in the real main window: folders reached through the path box, the rows
// and their texts, sorting, the selection summary, renaming, deleting and the Enter action.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/columns.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "shell/main_window.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "base/status_bar.h"
#include "base/subclass.h"
#include "shell/app_settings.h"
#include "resources/resource_ids.h"
#include "tags/text_convert.h"
#include "test_support.h"
#include "window_test_support.h"

namespace {

std::wstring Cell(int row, int column) {
    wchar_t text[256] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(g_main.list, LVM_GETITEMTEXTW, row, (LPARAM)&item);
    return text;
}

std::vector<std::wstring> Names() {
    std::vector<std::wstring> names;
    for (int row = 0; row < RowCount(); row++) names.push_back(Cell(row, 0));
    return names;
}

std::string PathText() { return WideToUtf8(WindowText(g_main.pathEdit).c_str()); }

void TypePath(const std::string& path) {
    SetWindowTextW(g_main.pathEdit, Utf8ToWide(path).c_str());
    SendMessageW(g_main.pathEdit, WM_KEYDOWN, VK_RETURN, 0);
}

// The test folder's path as the tree gives it, without a trailing backslash.
std::string Folder(const vt::TempDir& dir) {
    std::string path = dir.Path("x");
    return path.substr(0, path.size() - 2);
}

void Command(int command) { SendMessageW(g_main.hwnd, WM_COMMAND, command, 0); }

void SetSelected(int row, bool on) {
    LVITEMW item = {};
    item.state = on ? LVIS_SELECTED : 0;
    item.stateMask = LVIS_SELECTED;
    SendMessageW(g_main.list, LVM_SETITEMSTATE, row, (LPARAM)&item);
}

std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (int row = -1;
         (row = (int)SendMessageW(g_main.list, LVM_GETNEXTITEM, row, LVNI_SELECTED)) >= 0;)
        rows.push_back(row);
    return rows;
}

// A file of exactly size bytes: one 128 kbit/s frame run, an optional ID3v1 block.
void WriteAudio(const std::string& path, size_t size, int track = -1,
                const std::string& title = "") {
    vt::Bytes tail =
        track >= 0 || !title.empty() ? vt::Id3v1Block(title, "", "", "", "", track) : vt::Bytes();
    vt::Bytes frames = vt::MpegFrames(vt::kMp3Header128, (int)(size / 417) + 1);
    frames.resize(size - tail.size());
    vt::WriteBytes(path, vt::Cat({frames, tail}));
}

std::vector<std::wstring> g_prompts;
int g_promptAnswer = IDOK;
int RecordPrompt(HWND, const std::wstring& text, const std::wstring&, UINT) {
    g_prompts.push_back(text);
    return g_promptAnswer;
}

// Records the commands the playback panel receives.
std::vector<int> g_panelCommands;
LRESULT RecordPanelCommands(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        g_panelCommands.push_back(LOWORD(wParam));
        return 0;
    }
    return CallNextSubclass(hwnd, msg, wParam, lParam);
}

class BrowserTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OpenMainWindow(true)); }
    static void TearDownTestSuite() {
        SetPromptHandler(nullptr);
        CloseMainWindow();
    }
    void SetUp() override {
        if (LanguageIndex() != 0) Command(CMD_LANGUAGE_ENGLISH);
        lstrcpyA(g_settings.columnsMask, "fiHAT");
        BuildColumns();
        g_prompts.clear();
        g_promptAnswer = IDOK;
        SetPromptHandler(RecordPrompt);
    }
    // Shows dir's folder through the path box and checks that it got there.
    void Show(const std::string& folder) {
        CollapseDriveOf(folder);
        TypePath(folder);
        ASSERT_EQ(PathText(), folder);
    }
};

TEST_F(BrowserTest, StartShowsTheFirstFixedDiskInBold) {
    HTREEITEM node = CurrentNode();
    ASSERT_NE(node, nullptr);
    char path[kPathSize];
    NodePath(node, path);
    EXPECT_EQ(GetDriveTypeA(path), (UINT)DRIVE_FIXED);
    EXPECT_EQ(path[strlen(path) - 1], '\\');  // a drive root keeps its backslash
    EXPECT_TRUE(SendMessageW(g_main.tree, TVM_GETITEMSTATE, (WPARAM)node, TVIS_BOLD) & TVIS_BOLD);
}

TEST_F(BrowserTest, ScanWithAndWithoutSubfoldersKeepsNameOrder) {
    vt::TempDir dir;
    CreateDirectoryA(dir.Path("sub").c_str(), nullptr);
    WriteAudio(dir.Path("c.mp1"), 1000);
    WriteAudio(dir.Path("sub\\bb.mp3"), 1000);
    WriteAudio(dir.Path("a.mp3"), 1000);
    WriteAudio(dir.Path("B.MP2"), 1000);
    vt::WriteBytes(dir.Path("notes.txt"), vt::Str("not audio"));
    // Names whose extension only starts like an audio one, and a folder named like a file.
    vt::WriteBytes(dir.Path("d.mp3x"), vt::Str("not audio"));
    vt::WriteBytes(dir.Path("mp3"), vt::Str("not audio"));
    CreateDirectoryA(dir.Path("e.mp3").c_str(), nullptr);
    Show(Folder(dir));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.mp3", L"B.MP2", L"c.mp1"}));
    EXPECT_EQ(StatusText(kStatusListSummary), L"3 Files - 3000 Bytes");

    Command(IDC_SUBFOLDERS);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.mp3", L"B.MP2", L"bb.mp3", L"c.mp1"}));
    EXPECT_EQ(StatusText(kStatusListSummary), L"4 Files - 4000 Bytes");
    EXPECT_EQ(Cell(2, 1), L"sub");  // column f, no leading backslash
    EXPECT_EQ(Cell(0, 1), L"");
    char path[kPathSize];
    RowPath(CurrentNode(), 2, path);
    EXPECT_EQ(std::string(path), dir.Path("sub\\bb.mp3"));
    RowPath(CurrentNode(), 0, path);
    EXPECT_EQ(std::string(path), dir.Path("a.mp3"));
    // Showing the same folder again does not rescan: the subfolder row stays.
    TypePath(Folder(dir));
    EXPECT_EQ(RowCount(), 4);
}

TEST_F(BrowserTest, SubfolderTextsAtADriveRootHaveNoLeadingBackslash) {
    // The drive root as scanned folder: its path ends in the backslash the base counts.
    vt::TempDir dir;
    WriteAudio(dir.Path("x.mp3"), 500);
    char drive[] = "C:\\";
    std::string full = dir.Path("x.mp3");
    drive[0] = full[0];
    std::string relative = full.substr(3, full.size() - 3 - strlen("\\x.mp3"));
    TypePath(drive);
    ASSERT_EQ(PathText(), drive);
    // Only rows under the test's folder are looked at; the rest of the drive may hold others.
    Command(IDC_SUBFOLDERS);
    bool found = false;
    for (int row = 0; row < RowCount(); row++) {
        if (Cell(row, 0) != L"x.mp3") continue;
        char path[kPathSize];
        RowPath(CurrentNode(), row, path);
        if (std::string(path) != full) continue;
        found = true;
        EXPECT_EQ(Cell(row, 1), std::wstring(relative.begin(), relative.end()));
    }
    EXPECT_TRUE(found);
}

TEST_F(BrowserTest, PathBoxFollowsTypedPaths) {
    vt::TempDir dir;
    CreateDirectoryA(dir.Path("Music").c_str(), nullptr);
    WriteAudio(dir.Path("Music\\song.mp3"), 800);
    struct Case {
        std::string typed, shown;
    } cases[] = {
        {dir.Path("Music") + "\\", dir.Path("Music")},
        {Folder(dir), Folder(dir)},
        {dir.Path("Music"), dir.Path("Music")},
    };
    CollapseDriveOf(Folder(dir));
    for (const Case& c : cases) {
        TypePath(c.typed);
        EXPECT_EQ(PathText(), c.shown) << c.typed;
    }
    TypePath(dir.Path("Music"));
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"song.mp3"});
    // A path that matches nothing selects nothing and keeps the list.
    TypePath(dir.Path("Missing"));
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"song.mp3"});
}

// The names of the current folder's subfolders as the tree shows them.
std::vector<std::string> CurrentSubfolderNodes() {
    std::vector<std::string> names;
    for (HTREEITEM node = TreeView_GetChild(g_main.tree, CurrentNode()); node;
         node = TreeView_GetNextSibling(g_main.tree, node))
        names.push_back(NodeText(node));
    return names;
}

// Folders made or removed on disk after their parent's branch was read: F5 shows them in the
// tree, a typed path goes to one, and a path that exists nowhere leaves the box naming the
// folder the list shows.
TEST_F(BrowserTest, PathBoxAndTreeFollowFoldersMadeAfterTheirBranchWasRead) {
    vt::TempDir dir;
    ASSERT_TRUE(MakeFolderAt(dir.Path("Old")));
    WriteAudio(dir.Path("Old\\old.mp3"), 800);
    Show(dir.Path("Old"));  // reads the branch of dir: Old alone
    TypePath(Folder(dir));
    ASSERT_EQ(CurrentPath(), Folder(dir));
    ASSERT_EQ(CurrentSubfolderNodes(), std::vector<std::string>{"Old"});

    ASSERT_TRUE(MakeFolderAt(dir.Path("Later")));
    Command(CMD_UPDATE);
    EXPECT_EQ(CurrentSubfolderNodes(), (std::vector<std::string>{"Later", "Old"}));

    TypePath(dir.Path("Old"));
    for (const std::string& missing : {dir.Path("Missing"), dir.Path("Old\\Missing\\Deeper")}) {
        TypePath(missing);
        EXPECT_EQ(PathText(), dir.Path("Old")) << missing;
        EXPECT_EQ(Names(), std::vector<std::wstring>{L"old.mp3"}) << missing;
    }

    ASSERT_TRUE(MakeFolderAt(dir.Path("New")));
    WriteAudio(dir.Path("New\\new.mp3"), 800);
    TypePath(dir.Path("New"));
    EXPECT_EQ(PathText(), dir.Path("New"));
    EXPECT_EQ(CurrentPath(), dir.Path("New"));
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"new.mp3"});

    TypePath(Folder(dir));
    DeleteFileW(Utf8ToWide(dir.Path("Old\\old.mp3")).c_str());
    ASSERT_TRUE(RemoveDirectoryW(Utf8ToWide(dir.Path("Old")).c_str()));
    Command(CMD_UPDATE);
    EXPECT_EQ(CurrentSubfolderNodes(), (std::vector<std::string>{"Later", "New"}));
    EXPECT_EQ(PathText(), Folder(dir));
}

TEST_F(BrowserTest, DefaultMaskGivesSixColumnsWithSizesRightAligned) {
    const wchar_t* titles[] = {L"File", L"Subfolder", L"Size", L"Length", L"Artist", L"Title"};
    const int formats[] = {LVCFMT_LEFT,  LVCFMT_LEFT, LVCFMT_RIGHT,
                           LVCFMT_RIGHT, LVCFMT_LEFT, LVCFMT_LEFT};
    for (int i = 0; i < 6; i++) {
        wchar_t text[64] = {};
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_FMT;
        column.pszText = text;
        column.cchTextMax = 64;
        ASSERT_TRUE(SendMessageW(g_main.list, LVM_GETCOLUMNW, i, (LPARAM)&column));
        EXPECT_STREQ(text, titles[i]);
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, formats[i]) << i;
    }
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT;
    EXPECT_FALSE(SendMessageW(g_main.list, LVM_GETCOLUMNW, 6, (LPARAM)&column));
}

TEST_F(BrowserTest, CellTextsComeFromTheCachedTagsInBothLanguages) {
    vt::TempDir dir;
    WriteAudio(dir.Path("t.mp3"), 4000000, 3, "Tagged");
    Show(Folder(dir));
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Cell(0, 2), L"3906 KB");
    EXPECT_EQ(Cell(0, 3), L"04:10");
    EXPECT_EQ(Cell(0, 5), L"Tagged");
    // The list never rereads the file to paint: a file gone keeps its row's texts.
    DeleteFileA(dir.Path("t.mp3").c_str());
    InvalidateRect(g_main.list, nullptr, TRUE);
    UpdateWindow(g_main.list);
    EXPECT_EQ(Cell(0, 5), L"Tagged");
    Command(CMD_LANGUAGE_RUSSIAN);
    EXPECT_EQ(Cell(0, 2), L"3906 \u041a\u0411");
    // The status bar's summaries follow the language too.
    EXPECT_EQ(StatusText(0), L"1 Файлов - 3,81 МБ");
    EXPECT_EQ(StatusText(1), L"Выделено: 0 Файлов - 0 Байт");
}

// Tags of today's taggers (ID3v2.3 in UTF-16, ID3v2.4 in UTF-8) show their texts in the list.
TEST_F(BrowserTest, TodaysTagTextsShowInTheList) {
    vt::TempDir dir;
    vt::WriteBytes(dir.Path("a.mp3"),
                   vt::Cat({vt::UnicodeTag(false), vt::MpegFrames(vt::kMp3Header128, 3)}));
    vt::WriteBytes(dir.Path("b.mp3"),
                   vt::Cat({vt::UnicodeTag(true), vt::MpegFrames(vt::kMp3Header128, 3)}));
    Show(Folder(dir));
    ASSERT_EQ(RowCount(), 2);
    for (int row = 0; row < 2; row++) {
        EXPECT_EQ(Cell(row, 4), L"Caf\u00E9") << row;
        EXPECT_EQ(Cell(row, 5), L"Bj\u00F6rk") << row;
    }
}

TEST_F(BrowserTest, HeadingClickSortsNumericSizesAndTextualTracks) {
    vt::TempDir dir;
    lstrcpyA(g_settings.columnsMask, "i0");
    BuildColumns();
    WriteAudio(dir.Path("a.mp3"), 1200 * 1024, 9);
    WriteAudio(dir.Path("b.mp3"), 900 * 1024, 10);
    WriteAudio(dir.Path("c.mp3"), 1000 * 1024, 1);
    Show(Folder(dir));
    for (int click = 0; click < 2; click++) {
        ClickHeading(1);
        EXPECT_EQ(Names(), (std::vector<std::wstring>{L"b.mp3", L"c.mp3", L"a.mp3"})) << click;
    }
    for (int click = 0; click < 2; click++) {
        ClickHeading(2);
        EXPECT_EQ(Names(), (std::vector<std::wstring>{L"c.mp3", L"b.mp3", L"a.mp3"})) << click;
    }
    ClickHeading(0);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.mp3", L"b.mp3", L"c.mp3"}));
    EXPECT_EQ(Cell(1, 2), L"10");  // the rows' records moved with their names
}

// A variable bit rate file whose first frame's rate would make it look shortest: its length
// comes from the encoder's header, in the columns and in the order of a heading click.
TEST_F(BrowserTest, VariableBitRateLengthInTheColumnsAndTheSort) {
    vt::TempDir dir;
    lstrcpyA(g_settings.columnsMask, "hH");
    BuildColumns();
    vt::WriteBytes(dir.Path("a.mp3"),
                   vt::ReadBytes(vt::FixturePath("info_headers/vbr-mpeg2-mono.mp3")));
    WriteAudio(dir.Path("b.mp3"), 32000);  // 2 s at 128 kbit/s
    WriteAudio(dir.Path("c.mp3"), 16000);  // 1 s
    Show(Folder(dir));
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(Cell(0, 1), L"3 s");
    EXPECT_EQ(Cell(0, 2), L"00:03");
    ClickHeading(1);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"c.mp3", L"b.mp3", L"a.mp3"}));
}

TEST_F(BrowserTest, SelectionSummaryFollowsTheSelection) {
    vt::TempDir dir;
    WriteAudio(dir.Path("a.mp3"), 9215);
    WriteAudio(dir.Path("b.mp3"), 1);
    WriteAudio(dir.Path("c.mp3"), 2785);
    WriteAudio(dir.Path("d.mp3"), 1048576 - 9216);
    Show(Folder(dir));
    EXPECT_EQ(StatusText(kStatusSelectionSummary), L"Selected: 0 Files - 0 Bytes");
    struct Step {
        int row;
        bool on;
        const wchar_t* summary;
    } steps[] = {
        {0, true, L"Selected: 1 Files - 9215 Bytes"}, {1, true, L"Selected: 2 Files - 9,00 KB"},
        {2, true, L"Selected: 3 Files - 11,71 KB"},   {2, false, L"Selected: 2 Files - 9,00 KB"},
        {3, true, L"Selected: 3 Files - 1,00 MB"},
    };
    for (const Step& s : steps) {
        SetSelected(s.row, s.on);
        EXPECT_EQ(StatusText(kStatusSelectionSummary), s.summary) << s.row;
    }
    Command(CMD_REMOVE_SELECTION);
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(StatusText(kStatusSelectionSummary), L"Selected: 0 Files - 0 Bytes");
    EXPECT_EQ(g_browser.selection.currentRow, -1);
}

TEST_F(BrowserTest, SelectAllInvertAndRemove) {
    vt::TempDir dir;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) WriteAudio(dir.Path(name), 100);
    Show(Folder(dir));
    Command(CMD_INVERT_SELECTION);  // nothing selected: everything becomes selected
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SendMessageW(g_main.list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED), 0);
    SetSelected(0, false);
    Command(CMD_INVERT_SELECTION);
    EXPECT_EQ(SelectedRows(), std::vector<int>{0});
    Command(CMD_SELECT_ALL);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(StatusText(kStatusSelectionSummary), L"Selected: 3 Files - 300 Bytes");
}

TEST_F(BrowserTest, EnterSendsStopAndPlayForEachSelectedRow) {
    vt::TempDir dir;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) WriteAudio(dir.Path(name), 100);
    Show(Folder(dir));
    for (int row : {0, 2, 3}) SetSelected(row, true);
    g_settings.openOnKey = 0;
    g_panelCommands.clear();
    SubclassControl(g_main.panel, RecordPanelCommands);
    NMLVKEYDOWN key = {};
    key.hdr.hwndFrom = g_main.list;
    key.hdr.idFrom = IDC_FILE_LIST;
    key.hdr.code = LVN_KEYDOWN;
    key.wVKey = VK_RETURN;
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FILE_LIST, (LPARAM)&key);
    RemoveSubclass(g_main.panel, RecordPanelCommands);
    EXPECT_EQ(g_panelCommands,
              (std::vector<int>{IDC_STOP, IDC_PLAY, IDC_STOP, IDC_PLAY, IDC_STOP, IDC_PLAY}));
}

// Label editing as the list reports it: begin on a row, end with a new text.
void RenameRow(int row, const wchar_t* newName) {
    NMLVDISPINFOW info = {};
    info.hdr.hwndFrom = g_main.list;
    info.hdr.idFrom = IDC_FILE_LIST;
    info.hdr.code = LVN_BEGINLABELEDITW;
    info.item.iItem = row;
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FILE_LIST, (LPARAM)&info);
    std::wstring text = newName;
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.pszText = &text[0];
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FILE_LIST, (LPARAM)&info);
}

TEST_F(BrowserTest, RenamingKeepsTheFileInItsSubfolderAndReportsFailures) {
    vt::TempDir dir;
    CreateDirectoryA(dir.Path("CD1").c_str(), nullptr);
    WriteAudio(dir.Path("CD1\\old.mp3"), 100);
    WriteAudio(dir.Path("other.mp3"), 100);
    Show(Folder(dir));
    Command(IDC_SUBFOLDERS);
    ASSERT_EQ(Names(), (std::vector<std::wstring>{L"old.mp3", L"other.mp3"}));
    RenameRow(0, L"new.mp3");
    EXPECT_TRUE(vt::PathExists(dir.Path("CD1\\new.mp3")));
    EXPECT_FALSE(vt::PathExists(dir.Path("CD1\\old.mp3")));
    EXPECT_EQ(Cell(0, 0), L"new.mp3");
    EXPECT_TRUE(g_prompts.empty());

    Show(Folder(dir));  // now without subfolders: one row
    ASSERT_EQ(Names(), std::vector<std::wstring>{L"other.mp3"});
    WriteAudio(dir.Path("taken.mp3"), 100);
    RenameRow(0, L"taken.mp3");
    ASSERT_EQ(g_prompts.size(), 1u);
    EXPECT_NE(g_prompts[0].find(L"Failed to rename file."), std::wstring::npos);
    EXPECT_EQ(Cell(0, 0), L"other.mp3");
    EXPECT_TRUE(vt::PathExists(dir.Path("other.mp3")));

    // A name too long for any path: the message shows the path as far as it goes.
    RenameRow(0, std::wstring(kPathSize + 100, L'n').c_str());
    ASSERT_EQ(g_prompts.size(), 2u);
    const std::string path = Folder(dir);
    const std::wstring folder(path.begin(), path.end());
    EXPECT_NE(g_prompts[1].find(L"To: \"" + folder + L"\\nnn"), std::wstring::npos);
    EXPECT_NE(g_prompts[1].find(L"n...\""), std::wstring::npos);
    EXPECT_EQ(Cell(0, 0), L"other.mp3");
}

TEST_F(BrowserTest, FavouritesIgnoreLetterCaseAndMinusRestoresThePath) {
    vt::TempDir dir;
    Show(Folder(dir));
    int before = (int)SendMessageW(g_main.pathBox, CB_GETCOUNT, 0, 0);
    std::wstring lower = Utf8ToWide(Folder(dir));
    CharLowerBuffW(&lower[0], (DWORD)lower.size());
    SetWindowTextW(g_main.pathEdit, Utf8ToWide(Folder(dir)).c_str());
    Command(IDC_FAVOURITE_ADD);
    SetWindowTextW(g_main.pathEdit, lower.c_str());
    Command(IDC_FAVOURITE_ADD);
    EXPECT_EQ(SendMessageW(g_main.pathBox, CB_GETCOUNT, 0, 0), before + 1);
    SendMessageW(g_main.pathBox, CB_SETCURSEL, before, 0);
    SetWindowTextW(g_main.pathEdit, L"typed elsewhere");
    Command(IDC_FAVOURITE_DELETE);
    EXPECT_EQ(SendMessageW(g_main.pathBox, CB_GETCOUNT, 0, 0), before);
    EXPECT_EQ(PathText(), Folder(dir));
}

int g_shellAnswer = IDYES;
// Answers the shell's own confirmation (and any question after it) when it appears.
void CALLBACK AnswerShellDialog(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM) -> BOOL {
            wchar_t cls[16] = {};
            GetClassNameW(hwnd, cls, 16);
            if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
            int id = g_shellAnswer;
            if (!GetDlgItem(hwnd, id)) id = id == IDYES ? IDOK : IDCANCEL;
            PostMessageW(hwnd, WM_COMMAND, id, (LPARAM)GetDlgItem(hwnd, id));
            return TRUE;
        },
        0);
}

void DeleteWithAnswer(int answer) {
    g_shellAnswer = answer;
    UINT_PTR timer = SetTimer(nullptr, 0, 200, AnswerShellDialog);
    Command(CMD_DELETE);
    KillTimer(nullptr, timer);
}

TEST_F(BrowserTest, DeleteRemovesOnlyRowsWhoseFilesAreGone) {
    vt::TempDir dir;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) WriteAudio(dir.Path(name), 100);
    Show(Folder(dir));
    for (int row : {1, 2, 3}) SetSelected(row, true);
    SetFocus(g_main.list);
    DeleteWithAnswer(IDNO);  // declined: every file and row stays
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.mp3", L"b.mp3", L"c.mp3", L"d.mp3"}));
    DeleteWithAnswer(IDYES);
    for (const char* name : {"b.mp3", "c.mp3", "d.mp3"})
        EXPECT_FALSE(vt::PathExists(dir.Path(name))) << name;
    EXPECT_TRUE(vt::PathExists(dir.Path("a.mp3")));
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"a.mp3"});
}

TEST_F(BrowserTest, DeleteOnADriveNodeDoesNothing) {
    vt::TempDir dir;
    char drive[] = "C:\\";
    drive[0] = Folder(dir)[0];
    TypePath(drive);
    HTREEITEM node = CurrentNode();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(SendMessageW(g_main.tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)node), 0);
    SetFocus(g_main.tree);
    DeleteWithAnswer(IDYES);
    EXPECT_EQ(CurrentNode(), node);
    EXPECT_TRUE(vt::PathExists(Folder(dir)));
    char path[kPathSize];
    EXPECT_GT(NodePath(node, path), 0);
}

TEST_F(BrowserTest, TreeFolderRenameRefusesDrivesAndReportsClashes) {
    vt::TempDir dir;
    CreateDirectoryA(dir.Path("one").c_str(), nullptr);
    CreateDirectoryA(dir.Path("two").c_str(), nullptr);
    Show(dir.Path("one"));
    HTREEITEM node = CurrentNode();
    NMTVDISPINFOW info = {};
    info.hdr.hwndFrom = g_main.tree;
    info.hdr.idFrom = IDC_FOLDER_TREE;
    info.hdr.code = TVN_BEGINLABELEDITW;
    info.item.hItem = node;
    EXPECT_EQ(SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FOLDER_TREE, (LPARAM)&info), 0);
    wchar_t taken[] = L"two";
    info.hdr.code = TVN_ENDLABELEDITW;
    info.item.pszText = taken;
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FOLDER_TREE, (LPARAM)&info);
    ASSERT_EQ(g_prompts.size(), 1u);
    char path[kPathSize];
    NodePath(node, path);
    EXPECT_EQ(std::string(path), dir.Path("one"));
    wchar_t fresh[] = L"three";
    info.item.pszText = fresh;
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FOLDER_TREE, (LPARAM)&info);
    NodePath(node, path);
    EXPECT_EQ(std::string(path), dir.Path("three"));
    EXPECT_TRUE(vt::PathExists(dir.Path("three")));

    HTREEITEM root = (HTREEITEM)SendMessageW(g_main.tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    info.hdr.code = TVN_BEGINLABELEDITW;
    info.item.hItem = root;
    EXPECT_EQ(SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FOLDER_TREE, (LPARAM)&info), 1);
    TypePath(Folder(dir));  // leave the renamed folder so the temporary folder can go
}

// --- names and texts in any script ---------------------------------------------------------
// These suites run on a Western (1252) and on a Russian (1251) system: nothing here may depend
// on the ANSI code page.

// An ID3v2.3 text frame in UTF-16 with its byte-order mark, as today's taggers write it.
vt::Bytes Utf16Frame(const char* id, const std::string& text) {
    vt::Bytes body = {1, 0xFF, 0xFE};
    for (char16_t unit : Utf8ToUtf16(text.c_str())) {
        body.push_back((uint8_t)(unit & 0xFF));
        body.push_back((uint8_t)(unit >> 8));
    }
    return vt::Frame23(id, body);
}

const int kPaddedTagSize = 1024;
const int kAudioFrames = 100;  // 2.6 s at 128 kbit/s
const size_t kPaddedFileSize = 10 + kPaddedTagSize + kAudioFrames * 417;

// A file whose size is the same whatever its texts: a tag padded to a fixed size, then frames.
vt::Bytes TaggedAudio(const std::string& artist, const std::string& title) {
    const vt::Bytes frames = vt::Cat({Utf16Frame("TPE1", artist), Utf16Frame("TIT2", title)});
    return vt::Cat({vt::Tag(3, 0, frames, kPaddedTagSize),
                    vt::MpegFrames(vt::kMp3Header128, kAudioFrames)});
}

struct ScriptFile {
    const char* name;
    const char* artist;
    const char* title;
};
const ScriptFile kScriptFiles[] = {
    {"plain - Song.mp3", "plain", "Song"},
    {"Sigur Rós - Hoppípolla.mp3", "Sigur Rós", "Hoppípolla"},
    {"Кино - Группа крови.mp3", "Кино", "Группа крови"},
    {"坂本龍一 - Energy Flow.mp3", "坂本龍一", "Energy Flow"},
    {"Emoji 🎵 - Note.mp3", "Emoji 🎵", "Note 🎶"},
};

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8); }

class UnicodeBrowserTest : public BrowserTest {};

TEST_F(UnicodeBrowserTest, EveryFileIsListedWithItsSizeLengthAndTags) {
    vt::TempDir dir;
    for (const ScriptFile& file : kScriptFiles)
        WriteFileAt(PathIn(dir, file.name), TaggedAudio(file.artist, file.title));
    lstrcpyA(g_settings.columnsMask, "iHAT");
    BuildColumns();
    Show(Folder(dir));
    // Latin, then Cyrillic, then CJK: the user's string order.
    EXPECT_EQ(Names(), (std::vector<std::wstring>{
                           L"Emoji 🎵 - Note.mp3", L"plain - Song.mp3",
                           L"Sigur Rós - Hoppípolla.mp3", L"Кино - Группа крови.mp3",
                           L"坂本龍一 - Energy Flow.mp3"}));
    for (const ScriptFile& file : kScriptFiles) {
        int row = 0;
        while (row < RowCount() && Cell(row, 0) != Wide(file.name)) row++;
        ASSERT_LT(row, RowCount()) << file.name;
        EXPECT_EQ(RowText(row), file.name);
        // A size and a length: the file was opened and its first frame found.
        EXPECT_EQ(Cell(row, 1), std::to_wstring(kPaddedFileSize / 1024) + L" KB") << file.name;
        EXPECT_EQ(Cell(row, 2), L"00:02") << file.name;
        EXPECT_EQ(Cell(row, 3), Wide(file.artist)) << file.name;
        EXPECT_EQ(Cell(row, 4), Wide(file.title)) << file.name;
    }
    EXPECT_EQ(StatusText(kStatusListSummary), L"5 Files - 208,66 KB");
}

// The sort and the scan's own name order compare Cyrillic texts as Windows' string order does,
// without regard to case, never by the codes of the characters (which put every capital before
// every small letter, and Ё before А).
TEST_F(UnicodeBrowserTest, CyrillicNamesAndTitlesSortInTheUsersStringOrder) {
    vt::TempDir dir;
    const std::vector<std::string> names = {"Борис.mp3", "алла.mp3", "Ёж.mp3", "жук.mp3",
                                            "Вера.mp3"};
    for (size_t i = 0; i < names.size(); i++)
        WriteFileAt(PathIn(dir, names[i]), TaggedAudio("", names[(i + 1) % names.size()]));
    std::vector<std::wstring> expected;
    for (const std::string& name : names) expected.push_back(Wide(name));
    const auto windowsOrder = [](const std::wstring& a, const std::wstring& b) {
        return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(),
                              -1) == CSTR_LESS_THAN;
    };
    std::sort(expected.begin(), expected.end(), windowsOrder);
    ASSERT_EQ(expected.front(), L"алла.mp3");  // a small letter before the capitals
    ASSERT_FALSE(std::is_sorted(expected.begin(), expected.end()));  // not the codes' order

    lstrcpyA(g_settings.columnsMask, "T");
    BuildColumns();
    Show(Folder(dir));
    EXPECT_EQ(Names(), expected);
    ClickHeading(1);  // by title: each file carries the next file's name as its title
    std::vector<std::wstring> titles;
    for (int row = 0; row < RowCount(); row++) titles.push_back(Cell(row, 1));
    EXPECT_EQ(titles, expected);
    ClickHeading(0);
    EXPECT_EQ(Names(), expected);
}

// The scan places each row by its name's order key, the sort and the tree compare the names
// themselves: both must give one order, whatever the script, case, digits or punctuation.
TEST(UnicodeNameOrder, KeysOrderAsTheNamesCompare) {
    const std::vector<std::string> names = {
        "abc.mp3",   "ABC.mp3",   "abd.mp3",   "ab.mp3",   "a-b.mp3", "ab-.mp3",
        "a'b.mp3",   "co-op.mp3", "coop.mp3",  "10.mp3",   "9.mp3",   "_x.mp3",
        "Ünter.mp3", "unter.mp3", "Éte.mp3",   "ete.mp3",  "ß.mp3",   "ss.mp3",
        "Ёж.mp3",    "еж.mp3",    "Борис.mp3", "алла.mp3", "Жук.mp3", "坂本.mp3",
        "さか.mp3",  "サカ.mp3",  "😀.mp3",     "x 1.mp3",  "x1.mp3",  ""};
    for (const std::string& a : names)
        for (const std::string& b : names) {
            const std::wstring wideA = Wide(a), wideB = Wide(b);
            const int byNames = CompareNoCase(wideA.c_str(), wideB.c_str());
            const std::string keyA = NameOrderKey(wideA.c_str());
            const std::string keyB = NameOrderKey(wideB.c_str());
            ASSERT_FALSE(keyA.empty()) << a;
            const int byKeys = keyA < keyB ? -1 : keyB < keyA ? 1 : 0;
            EXPECT_EQ(byKeys, (byNames > 0) - (byNames < 0)) << a << " / " << b;
        }
}

// The node of a child of the current node, by its text (UTF-8), once the node is open.
HTREEITEM ChildNode(const std::string& text) {
    SendMessageW(g_main.tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)CurrentNode());
    HTREEITEM child =
        (HTREEITEM)SendMessageW(g_main.tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)CurrentNode());
    for (; child;
         child = (HTREEITEM)SendMessageW(g_main.tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)child))
        if (NodeText(child) == text) return child;
    return nullptr;
}

TEST_F(UnicodeBrowserTest, TreeAndPathBoxReachAFolderNamedInJapanese) {
    vt::TempDir dir;
    const std::string folder = PathIn(dir, "坂本龍一");
    ASSERT_TRUE(MakeFolderAt(folder));
    ASSERT_TRUE(WriteFileAt(folder + "\\Energy Flow.mp3", TaggedAudio("坂本龍一", "Energy Flow")));

    Show(folder);  // typed into the path box
    EXPECT_EQ(CurrentPath(), folder);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Energy Flow.mp3"});

    TypePath(Folder(dir));
    ASSERT_EQ(CurrentPath(), Folder(dir));
    HTREEITEM node = ChildNode("坂本龍一");  // the node the folder search made
    ASSERT_NE(node, nullptr);
    SendMessageW(g_main.tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)node);
    EXPECT_EQ(CurrentNode(), node);
    EXPECT_EQ(PathText(), folder);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Energy Flow.mp3"});
    TypePath(Folder(dir));
}

// The Favourites are stored when the window closes and read when it opens again.
TEST_F(UnicodeBrowserTest, FavouritesKeepAFolderNamedInJapaneseAcrossARestart) {
    vt::TempDir dir;
    const std::string folder = PathIn(dir, "音楽 - 坂本龍一");
    ASSERT_TRUE(MakeFolderAt(folder));
    Show(folder);
    Command(IDC_FAVOURITE_ADD);
    const auto find = [&] {
        return SendMessageW(g_main.pathBox, CB_FINDSTRINGEXACT, (WPARAM)-1,
                            (LPARAM)Wide(folder).c_str());
    };
    ASSERT_NE(find(), CB_ERR);
    SendMessageW(g_main.hwnd, WM_CLOSE, 0, 0);
    Pump();
    ASSERT_TRUE(OpenMainWindow(true));
    const LRESULT index = find();
    ASSERT_NE(index, CB_ERR);
    wchar_t entry[MAX_PATH] = {};
    SendMessageW(g_main.pathBox, CB_GETLBTEXT, (WPARAM)index, (LPARAM)entry);
    EXPECT_EQ(std::wstring(entry), Wide(folder));

    // Put the store back as it was.
    SendMessageW(g_main.pathBox, CB_SETCURSEL, (WPARAM)index, 0);
    Command(IDC_FAVOURITE_DELETE);
    SendMessageW(g_main.hwnd, WM_CLOSE, 0, 0);
    Pump();
    ASSERT_TRUE(OpenMainWindow(true));
    EXPECT_EQ(find(), CB_ERR);
}

// Label editing as the tree reports it: begin on a node, end with a new text.
void RenameNode(HTREEITEM node, const wchar_t* newName) {
    NMTVDISPINFOW info = {};
    info.hdr.hwndFrom = g_main.tree;
    info.hdr.idFrom = IDC_FOLDER_TREE;
    info.hdr.code = TVN_BEGINLABELEDITW;
    info.item.hItem = node;
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FOLDER_TREE, (LPARAM)&info);
    std::wstring text = newName;
    info.hdr.code = TVN_ENDLABELEDITW;
    info.item.pszText = &text[0];
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FOLDER_TREE, (LPARAM)&info);
}

// Names Windows refuses, which some file systems (and Wine) would take: each is refused with
// the rename prompt, and nothing on disk changes.
const wchar_t* const kRefusedNames[] = {
    L"CON.mp3", L"nul", L"COM1.tar.mp3", L"a?.mp3", L"a<b>.mp3", L"a:b.mp3", L"a|b.mp3",
    L"a\"b.mp3", L"a*.mp3", L"a/b.mp3", L"sub\\x.mp3", L"dot.", L"space.mp3 ", L"tab\t.mp3",
};

TEST_F(UnicodeBrowserTest, LabelEditsRenameToAnyScriptAndRefuseWhatWindowsRefuses) {
    vt::TempDir dir;
    ASSERT_TRUE(MakeFolderAt(PathIn(dir, "sub")));
    ASSERT_TRUE(WriteFileAt(PathIn(dir, "old.mp3"), TaggedAudio("a", "b")));
    Show(Folder(dir));
    ASSERT_EQ(Names(), std::vector<std::wstring>{L"old.mp3"});
    for (const wchar_t* name : {L"Кино - Звезда по имени Солнце.mp3", L"Ā.mp3", L"坂本龍一.mp3"}) {
        const std::wstring before = Cell(0, 0);
        RenameRow(0, name);
        EXPECT_EQ(Cell(0, 0), name);
        EXPECT_TRUE(ExistsAt(PathIn(dir, WideToUtf8(name)))) << WideToUtf8(name);
        EXPECT_FALSE(ExistsAt(PathIn(dir, WideToUtf8(before.c_str()))));
    }
    EXPECT_TRUE(g_prompts.empty());

    const std::vector<std::string> onDisk = NamesIn(Folder(dir));
    for (const wchar_t* name : kRefusedNames) {
        g_prompts.clear();
        RenameRow(0, name);
        ASSERT_EQ(g_prompts.size(), 1u) << WideToUtf8(name);
        EXPECT_NE(g_prompts[0].find(L"Failed to rename file."), std::wstring::npos);
        EXPECT_EQ(Cell(0, 0), L"坂本龍一.mp3");
        EXPECT_EQ(NamesIn(Folder(dir)), onDisk) << WideToUtf8(name);
    }

    // A folder of the tree likewise.
    g_prompts.clear();
    HTREEITEM node = ChildNode("sub");
    ASSERT_NE(node, nullptr);
    RenameNode(node, L"Музыка 音楽");
    EXPECT_TRUE(g_prompts.empty());
    EXPECT_TRUE(ExistsAt(PathIn(dir, "Музыка 音楽")));
    for (const wchar_t* name : {L"CON", L"a?b", L"dot.", L"a\\b"}) {
        g_prompts.clear();
        RenameNode(node, name);
        EXPECT_EQ(g_prompts.size(), 1u) << WideToUtf8(name);
    }
    char path[kPathSize];
    NodePath(node, path);
    EXPECT_EQ(std::string(path), PathIn(dir, "Музыка 音楽"));
    EXPECT_TRUE(ExistsAt(PathIn(dir, "Музыка 音楽")));
}

}  // namespace
