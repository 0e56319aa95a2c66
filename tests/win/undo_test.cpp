// Edit > Undo and Redo in the real main window: changes made through the pages and by label
// editing taken back from the menu (also after the program was closed and started again) and
// made again, byte for byte and name for name, with the rows and the tree showing the files as
// they are; a file changed since is left alone with a prompt and the rest are undone; Ctrl+Z in
// a text box stays the box's own; the menu names the change in both languages, and a damaged
// journal is reported at start and never trusted.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/prompt.h"
#include "base/status_bar.h"
#include "batch/progress.h"
#include "batch/undo.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "tags/file_io.h"
#include "tags/text_convert.h"
#include "test_support.h"
#include "window_test_support.h"

using namespace vt;

namespace {

// The row's record read as an AudioFile (a view over it, valid until the next call).
const AudioFile* RowView(const FileRow* record) {
    static AudioFile view;
    RowAudioView(record, &view);
    return &view;
}

const Bytes kAudio = MpegFrames(kMp3Header128, 6);
const int kEditMenu = 1;  // File, Edit, View, Help

Bytes TitleFile(const std::string& title, int64_t tagSize = -1) {
    return Cat({Tag(3, 0, Frame23("TIT2", TextBody(title)), tagSize), kAudio});
}

void Click(int id) { SendDlgItemMessageW(g_main.page, id, BM_CLICK, 0, 0); }

void SelectAllRows() {
    LVITEMW state = {};
    state.stateMask = state.state = LVIS_SELECTED;
    SendMessageW(g_main.list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
    SendMessageW(g_main.page, WM_COMMAND, CMD_REFRESH, 0);
}

void Command(int command) { SendMessageW(g_main.hwnd, WM_COMMAND, command, 0); }

// An item of the Edit menu as the user sees it when the menu opens.
struct MenuItem {
    std::wstring text;
    bool grayed;
};
MenuItem EditItem(int command) {
    HMENU edit = GetSubMenu(GetMenu(g_main.hwnd), kEditMenu);
    SendMessageW(g_main.hwnd, WM_INITMENUPOPUP, (WPARAM)edit, MAKELPARAM(kEditMenu, FALSE));
    wchar_t text[256] = {};
    GetMenuStringW(edit, command, text, 256, MF_BYCOMMAND);
    return {text, (GetMenuState(edit, command, MF_BYCOMMAND) & MF_GRAYED) != 0};
}

uint64_t WriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data);
    return (uint64_t)data.ftLastWriteTime.dwHighDateTime << 32 | data.ftLastWriteTime.dwLowDateTime;
}

std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (int row = 0; row < RowCount(); row++) names.push_back(RowText(row));
    std::sort(names.begin(), names.end());
    return names;
}

int RowNamed(const std::string& name) {
    for (int row = 0; row < RowCount(); row++)
        if (RowText(row) == name) return row;
    return -1;
}

// A label edit of a row, ended with text, as the list reports it.
void EditRowLabel(int row, const std::string& text) {
    NMLVDISPINFOW info = {};
    info.hdr.hwndFrom = g_main.list;
    info.hdr.idFrom = IDC_FILE_LIST;
    info.hdr.code = LVN_BEGINLABELEDITW;
    info.item.iItem = row;
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FILE_LIST, (LPARAM)&info);
    std::wstring wide = Utf8ToWide(text);
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.pszText = &wide[0];
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FILE_LIST, (LPARAM)&info);
}

// The same for a node of the folder tree.
void EditNodeLabel(HTREEITEM node, const std::string& text) {
    NMTVDISPINFOW info = {};
    info.hdr.hwndFrom = g_main.tree;
    info.hdr.idFrom = IDC_FOLDER_TREE;
    info.hdr.code = TVN_BEGINLABELEDITW;
    info.item.hItem = node;
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FOLDER_TREE, (LPARAM)&info);
    std::wstring wide = Utf8ToWide(text);
    info.hdr.code = TVN_ENDLABELEDITW;
    info.item.pszText = &wide[0];
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FOLDER_TREE, (LPARAM)&info);
}

// A file's bytes and last write time.
struct FileState {
    Bytes bytes;
    uint64_t time;
    bool operator==(const FileState& other) const {
        return bytes == other.bytes && time == other.time;
    }
};
FileState StateOf(const std::string& path) { return {ReadFileAt(path), WriteTime(path)}; }

class UndoTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        SetUndoFolder(journal.Path("journal").c_str());
    }
    void TearDown() override {
        SetUndoLimits(nullptr);
        SetUndoFolder(TestJournalFolder().c_str());
        SetSubfolderScan(0);
        PageTest::TearDown();
    }
    // The test folder shown through the path box: rows with a current node, as a user has them.
    void ShowTestFolder() {
        std::string folder = dir.Path("x");
        folder.resize(folder.size() - 2);
        ShowFolderOf(folder);
    }
    TempDir journal;
};

// A wrong mask renames a folder's files; Undo from the menu gives every file its name back,
// byte for byte, and the rows show the names; Redo renames them again.
TEST_F(UndoTest, RenameFilesOverAFolderIsUndoneFromTheMenuAndRedone) {
    const int kFiles = 12;
    std::vector<std::string> original, renamed;
    std::vector<FileState> states;
    for (int i = 0; i < kFiles; i++) {
        const std::string name = "song " + std::to_string(i + 10) + ".mp3";
        WriteFileAt(PathIn(dir, name), TitleFile("Title " + std::to_string(i + 10)));
        original.push_back(name);
        renamed.push_back("Title " + std::to_string(i + 10) + ".mp3");
        states.push_back(StateOf(PathIn(dir, name)));
    }
    ShowTestFolder();
    ASSERT_EQ(kFiles, RowCount());
    ShowTab(kTabRename);
    SelectAllRows();
    Type(IDC_RENAME_MASK, ">t");
    Click(IDC_RENAME_RUN);
    ASSERT_EQ(renamed, NamesIn(dir.Dir().u8string()));

    MenuItem undo = EditItem(CMD_UNDO);
    EXPECT_EQ(L"Undo Rename Files (12 files)\tCtrl+Z", undo.text);
    EXPECT_FALSE(undo.grayed);
    EXPECT_TRUE(EditItem(CMD_REDO).grayed);

    Command(CMD_UNDO);
    EXPECT_EQ(original, NamesIn(dir.Dir().u8string()));
    EXPECT_EQ(original, RowNames());
    for (int i = 0; i < kFiles; i++)
        EXPECT_TRUE(states[i] == StateOf(PathIn(dir, original[i]))) << original[i];
    EXPECT_TRUE(EditItem(CMD_UNDO).grayed);
    EXPECT_EQ(L"Redo Rename Files (12 files)\tCtrl+Y", EditItem(CMD_REDO).text);

    Command(CMD_REDO);
    EXPECT_EQ(renamed, NamesIn(dir.Dir().u8string()));
    EXPECT_EQ(renamed, RowNames());
    // Every row leads to its file as it is named now.
    for (int row = 0; row < RowCount(); row++) {
        char path[kPathSize] = "";
        RowPath(CurrentNode(), row, path);
        EXPECT_TRUE(ExistsAt(path)) << path;
    }
    EXPECT_TRUE(g_prompts.empty());
}

// A rename that changes only the letter case is taken back to the old case and done again, on
// the disk and not only in the system's answer (some systems answer such a move as done without
// doing it).
TEST_F(UndoTest, ARenameOfLetterCaseOnlyIsUndoneAndRedoneOnTheDisk) {
    WriteFileAt(PathIn(dir, "song.mp3"), TitleFile("Song"));
    const FileState state = StateOf(PathIn(dir, "song.mp3"));
    ShowTestFolder();
    ASSERT_EQ(1, RowCount());
    ShowTab(kTabRename);
    SelectAllRows();
    Type(IDC_RENAME_MASK, ">t");
    Click(IDC_RENAME_RUN);
    ASSERT_EQ(std::vector<std::string>{"Song.mp3"}, NamesIn(dir.Dir().u8string()));

    Command(CMD_UNDO);
    EXPECT_EQ(std::vector<std::string>{"song.mp3"}, NamesIn(dir.Dir().u8string()));
    EXPECT_TRUE(state == StateOf(PathIn(dir, "song.mp3")));
    Command(CMD_REDO);
    EXPECT_EQ(std::vector<std::string>{"Song.mp3"}, NamesIn(dir.Dir().u8string()));
    EXPECT_TRUE(g_prompts.empty());
}

// A Save on forty rows with one field typed wrong, undone after the program was closed and
// started again: every file byte for byte as before (the time too), and the rows show it.
TEST_F(UndoTest, AFortyFileSaveIsUndoneAfterARestart) {
    const int kFiles = 40;
    std::vector<std::string> paths;
    std::vector<FileState> before;
    for (int i = 0; i < kFiles; i++) {
        // Half the tags have room for the new frames, half do not (the audio moves).
        Bytes bytes = TitleFile("Song " + std::to_string(i), i % 2 ? 4096 : -1);
        if (i % 3 == 0) bytes = Cat({bytes, Id3v1Block("Song", "Artist")});
        paths.push_back(Put("file " + std::to_string(i) + ".mp3", bytes));
        before.push_back(StateOf(paths.back()));
    }
    ShowTab(kTabId3v2);
    SelectAllRows();
    Type(IDC_V2_ALBUM, "Wrong Album");
    Click(IDC_V2_SAVE);
    for (const std::string& path : paths) {
        Audio audio;
        ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
        ReadId3v2(audio.get());
        EXPECT_EQ("Wrong Album", FrameTextOf(audio.get(), "TALB")) << path;
    }

    SendMessageW(g_main.hwnd, WM_CLOSE, 0, 0);
    Pump();
    ASSERT_FALSE(IsWindow(g_main.hwnd));
    ASSERT_TRUE(OpenMainWindow(true));
    ForgetCurrentNode();
    ClearRows();
    for (const std::string& path : paths) AddRow(path);
    EXPECT_EQ(L"Undo Save ID3v2 Tags (40 files)\tCtrl+Z", EditItem(CMD_UNDO).text);

    Command(CMD_UNDO);
    for (int i = 0; i < kFiles; i++) {
        EXPECT_TRUE(before[i] == StateOf(paths[i])) << paths[i];
        FileRow* record = RowData(i);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ("", FrameTextOf(RowView(record), "TALB")) << "row " << i;
        EXPECT_EQ("Song " + std::to_string(i), FrameTextOf(RowView(record), "TIT2"));
    }
    EXPECT_TRUE(g_prompts.empty());
}

// Renames by label editing are changes like any other: a file's in the list, a folder's in
// the tree, each undone with its row or node.
TEST_F(UndoTest, LabelEditRenamesOfAFileAndAFolderAreUndone) {
    const std::string album = PathIn(dir, "Album");
    ASSERT_TRUE(MakeFolderAt(album));
    const Bytes bytes = TitleFile("Kept");
    WriteFileAt(album + "\\old.mp3", bytes);
    ShowFolderOf(album);
    ASSERT_EQ(1, RowCount());

    EditRowLabel(0, "new.mp3");
    ASSERT_EQ(std::vector<std::string>{"new.mp3"}, NamesIn(album));
    EXPECT_EQ(L"Undo Rename File \"new.mp3\"\tCtrl+Z", EditItem(CMD_UNDO).text);
    Command(CMD_UNDO);
    EXPECT_EQ(std::vector<std::string>{"old.mp3"}, NamesIn(album));
    EXPECT_EQ("old.mp3", RowText(0));

    HTREEITEM node = CurrentNode();
    ASSERT_NE(nullptr, node);
    EditNodeLabel(node, "Disc");
    ASSERT_EQ(std::vector<std::string>{"Disc"}, NamesIn(dir.Dir().u8string()));
    EXPECT_EQ(L"Undo Rename Folder \"Disc\"\tCtrl+Z", EditItem(CMD_UNDO).text);
    Command(CMD_UNDO);
    EXPECT_EQ(std::vector<std::string>{"Album"}, NamesIn(dir.Dir().u8string()));
    EXPECT_EQ("Album", NodeText(node));
    EXPECT_EQ(album, CurrentPath());
    // The row still leads to its file, through the folder's name as it is now.
    char path[kPathSize] = "";
    RowPath(CurrentNode(), 0, path);
    EXPECT_EQ(album + "\\old.mp3", std::string(path));
    EXPECT_EQ(bytes, ReadFileAt(path));
    EXPECT_TRUE(g_prompts.empty());
}

// A file changed since the Save is left as it is, with a prompt naming it, and the others are
// undone; a file made read-only since gets the read-only prompt and, cleared, is undone too.
TEST_F(UndoTest, AFileChangedSinceIsSkippedWithItsPromptAndTheRestAreUndone) {
    std::vector<std::string> paths;
    std::vector<FileState> before;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
        paths.push_back(Put(name, Cat({kAudio, Id3v1Block("Old", "Artist")})));
        before.push_back(StateOf(paths.back()));
    }
    ShowTab(kTabId3v1);
    SelectAllRows();
    Type(IDC_V1_TITLE, "New");
    Click(IDC_V1_SAVE);
    ASSERT_TRUE(g_prompts.empty());
    // b: its block written by another program since; c: made read-only.
    const Bytes changed = Cat({kAudio, Id3v1Block("Another program", "Artist")});
    ASSERT_TRUE(WriteFileAt(paths[1], changed));
    SetReadOnly(paths[2], true);

    g_answers = {IDYES, IDYES};  // c: clear the attribute; b: go on
    Command(CMD_UNDO);
    ASSERT_EQ(2u, g_prompts.size());
    EXPECT_EQ(FormatText(Msg(kMsgReadOnlyPrompt), "c.mp3"), g_prompts[0].text);
    EXPECT_EQ(FormatText(Msg(kMsgUndoChangedSince), paths[1].c_str()), g_prompts[1].text);
    EXPECT_EQ(Utf8ToWide(Msg(kMsgUndoing)), g_prompts[1].caption);
    EXPECT_TRUE(before[0] == StateOf(paths[0]));
    EXPECT_EQ(changed, ReadFileAt(paths[1]));
    EXPECT_EQ(before[2].bytes, ReadFileAt(paths[2]));
    EXPECT_TRUE(before[3] == StateOf(paths[3]));
    // The rows show the files as they are: the old titles, and b's.
    char title[64] = "";
    Id3v1Text(RowView(RowData(0)), kFieldTitle, title, sizeof title);
    EXPECT_STREQ("Old", title);
    Id3v1Text(RowView(RowData(1)), kFieldTitle, title, sizeof title);
    EXPECT_STREQ("Another program", title);
}

// A file another program changed in place since the Save, keeping its size and its time (as
// taggers that keep the file's time do), is told apart by its bytes: left alone with its
// prompt, and the other file is undone.
TEST_F(UndoTest, AFileChangedInPlaceKeepingItsSizeAndTimeIsSkippedWithItsPrompt) {
    std::vector<std::string> paths;
    std::vector<FileState> before;
    for (const char* name : {"a.mp3", "b.mp3"}) {
        paths.push_back(Put(name, Cat({kAudio, Id3v1Block("Old", "Artist")})));
        before.push_back(StateOf(paths.back()));
    }
    ShowTab(kTabId3v1);
    SelectAllRows();
    Type(IDC_V1_TITLE, "New");
    Click(IDC_V1_SAVE);
    ASSERT_TRUE(g_prompts.empty());
    const FileState saved = StateOf(paths[1]);
    const Bytes changed = Cat({kAudio, Id3v1Block("Mew", "Artist")});
    ASSERT_EQ(saved.bytes.size(), changed.size());
    ASSERT_TRUE(WriteFileAt(paths[1], changed));
    {
        HANDLE file = CreateFileW(Utf8ToWide(paths[1]).c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        FILETIME time = {(DWORD)saved.time, (DWORD)(saved.time >> 32)};
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
        CloseHandle(file);
    }
    const FileState other = StateOf(paths[1]);
    ASSERT_EQ(saved.time, other.time);

    g_answers = {IDYES};
    Command(CMD_UNDO);
    ASSERT_EQ(1u, g_prompts.size());
    EXPECT_EQ(FormatText(Msg(kMsgUndoChangedSince), paths[1].c_str()), g_prompts[0].text);
    EXPECT_TRUE(other == StateOf(paths[1]));
    EXPECT_TRUE(before[0] == StateOf(paths[0]));
}

// Files renamed by a run and then moved away or deleted by hand are left alone, each with a
// prompt that names it as the run left it, and the others get their names back.
TEST_F(UndoTest, RenamedFilesMovedOrDeletedSinceAreSkippedWithTheirPrompts) {
    const Bytes kept = TitleFile("Kept"), moved = TitleFile("Moved");
    WriteFileAt(PathIn(dir, "a.mp3"), kept);
    WriteFileAt(PathIn(dir, "b.mp3"), moved);
    WriteFileAt(PathIn(dir, "c.mp3"), TitleFile("Deleted"));
    ShowTestFolder();
    ASSERT_EQ(3, RowCount());
    ShowTab(kTabRename);
    SelectAllRows();
    Type(IDC_RENAME_MASK, ">t");
    Click(IDC_RENAME_RUN);
    ASSERT_EQ((std::vector<std::string>{"Deleted.mp3", "Kept.mp3", "Moved.mp3"}),
              NamesIn(dir.Dir().u8string()));
    const std::string elsewhere = PathIn(dir, "elsewhere");
    ASSERT_TRUE(MakeFolderAt(elsewhere));
    ASSERT_TRUE(MoveFileExW(Utf8ToWide(PathIn(dir, "Moved.mp3")).c_str(),
                            Utf8ToWide(elsewhere + "\\Moved.mp3").c_str(), 0));
    ASSERT_TRUE(DeleteFileW(Utf8ToWide(PathIn(dir, "Deleted.mp3")).c_str()));

    Command(CMD_UNDO);
    std::vector<std::wstring> prompts, expected;
    for (const PromptSeen& prompt : g_prompts) prompts.push_back(prompt.text);
    for (const char* name : {"Deleted.mp3", "Moved.mp3"})
        expected.push_back(FormatText(Msg(kMsgUndoMissing), PathIn(dir, name).c_str()));
    std::sort(prompts.begin(), prompts.end());
    EXPECT_EQ(expected, prompts);
    EXPECT_EQ((std::vector<std::string>{"a.mp3", "elsewhere"}), NamesIn(dir.Dir().u8string()));
    EXPECT_EQ(kept, ReadFileAt(PathIn(dir, "a.mp3")));
    EXPECT_EQ(moved, ReadFileAt(elsewhere + "\\Moved.mp3"));
    EXPECT_NE(-1, RowNamed("a.mp3"));
}

// Escape while the third file of an undo is in hand (its read-only prompt is up): the undo
// stops after that file, each file is either undone or not, the menu still offers the change,
// and the next Undo finishes it.
int g_escapes = 0;
int PostEscapeAndAnswerYes(HWND owner, const std::wstring& text, const std::wstring& caption,
                           UINT) {
    g_prompts.push_back({text, caption, owner});
    g_escapes++;
    PostMessageW(g_main.list, WM_KEYDOWN, VK_ESCAPE, 0);
    Sleep(kPumpIntervalMs + 20);
    return IDYES;
}

TEST_F(UndoTest, AnUndoStoppedByEscapeIsFinishedByTheNextUndo) {
    const int kFiles = 6;
    std::vector<std::string> paths;
    std::vector<FileState> before;
    for (int i = 0; i < kFiles; i++) {
        const std::string name = std::string(1, (char)('a' + i)) + ".mp3";
        paths.push_back(Put(name, Cat({kAudio, Id3v1Block("Old", "Artist")})));
        before.push_back(StateOf(paths.back()));
    }
    ShowTab(kTabId3v1);
    SelectAllRows();
    Type(IDC_V1_TITLE, "New");
    Click(IDC_V1_SAVE);
    std::vector<Bytes> after;
    for (const std::string& path : paths) after.push_back(ReadFileAt(path));
    ASSERT_NE(before[0].bytes, after[0]);
    // An undo goes back from the last file changed: f, e, then d, whose prompt brings Escape.
    SetReadOnly(paths[3], true);

    g_escapes = 0;
    SetPromptHandler(PostEscapeAndAnswerYes);
    Command(CMD_UNDO);
    EXPECT_EQ(1, g_escapes);
    EXPECT_EQ(FormatText(Msg(kMsgReadOnlyPrompt), "d.mp3"), g_prompts.at(0).text);
    EXPECT_EQ(Utf8ToWide(Msg(kMsgRunCancelled)), StatusText(kStatusActivity));
    for (int i = 0; i < kFiles; i++)
        EXPECT_EQ(i >= 3 ? before[i].bytes : after[i], ReadFileAt(paths[i])) << paths[i];
    EXPECT_EQ(L"Undo Save ID3v1 Tags (6 files)\tCtrl+Z", EditItem(CMD_UNDO).text);

    Command(CMD_UNDO);
    EXPECT_EQ(1, g_escapes);  // no prompt this time
    for (int i = 0; i < kFiles; i++) EXPECT_TRUE(before[i] == StateOf(paths[i])) << paths[i];
    EXPECT_TRUE(EditItem(CMD_UNDO).grayed);
    char title[64] = "";
    for (int row = 0; row < kFiles; row++) {
        Id3v1Text(RowView(RowData(row)), kFieldTitle, title, sizeof title);
        EXPECT_STREQ("Old", title) << "row " << row;
    }
}

// A change larger than the journal may hold is refused up front with a question: No stops it
// before any file is touched, Yes makes it without undo.
TEST_F(UndoTest, AChangeTooLargeToKeepIsAskedAboutFirst) {
    const JournalLimits small = {kJournalMaxChanges, 4096};
    SetUndoLimits(&small);
    std::vector<std::string> paths;
    std::vector<FileState> before;
    for (const char* name : {"a.mp3", "b.mp3"}) {
        paths.push_back(Put(name, TitleFile("Old", 3000)));
        before.push_back(StateOf(paths.back()));
    }
    ShowTab(kTabId3v2);
    SelectAllRows();
    Type(IDC_V2_ALBUM, "New");
    const std::wstring question = Utf8ToWide(Msg(kMsgUndoTooLarge));

    g_answers = {IDNO};
    Click(IDC_V2_SAVE);
    ASSERT_EQ(1u, g_prompts.size());
    EXPECT_EQ(question, g_prompts[0].text);
    for (size_t i = 0; i < paths.size(); i++) EXPECT_TRUE(before[i] == StateOf(paths[i]));

    g_prompts.clear();
    g_answers = {IDYES};
    Type(IDC_V2_ALBUM, "New");  // a Save clears the marks of the typed fields, stopped or not
    Click(IDC_V2_SAVE);
    ASSERT_EQ(1u, g_prompts.size());
    EXPECT_EQ(question, g_prompts[0].text);
    for (const std::string& path : paths) {
        Audio audio;
        ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
        ReadId3v2(audio.get());
        EXPECT_EQ("New", FrameTextOf(audio.get(), "TALB")) << path;
    }
    EXPECT_TRUE(EditItem(CMD_UNDO).grayed);
}

// Ctrl+Z in a text box undoes the typing there, as everywhere in Windows, and leaves the files
// alone, as does Ctrl+Y; elsewhere in the window they undo and redo the last change to files.
TEST_F(UndoTest, CtrlZAndCtrlYInThePathBoxStayTheBoxsOwn) {
    const std::string old = Put("old.mp3", TitleFile("T"));
    EditRowLabel(0, "new.mp3");
    ASSERT_EQ(std::vector<std::string>{"new.mp3"}, dir.Names());

    HACCEL accelerators =
        LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    ASSERT_NE(nullptr, accelerators);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    BYTE held[256];
    std::copy(keys, keys + 256, held);
    held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
    SetKeyboardState(held);
    auto pressCtrl = [&](HWND window, WPARAM key) {
        MSG msg = {window, WM_KEYDOWN, key, key == 'Z' ? 0x002C0001 : 0x00150001};
        if (TranslateMainWindowKeys(g_main.hwnd, accelerators, &msg)) return true;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        Pump();
        return false;
    };

    SetWindowTextW(g_main.pathEdit, L"C:\\Music");
    SendMessageW(g_main.pathEdit, EM_SETSEL, 8, 8);
    SendMessageW(g_main.pathEdit, EM_REPLACESEL, TRUE, (LPARAM)L"\\typed");
    ASSERT_EQ(L"C:\\Music\\typed", WindowText(g_main.pathEdit));
    SetFocus(g_main.pathEdit);
    EXPECT_FALSE(pressCtrl(g_main.pathEdit, 'Z'));
    EXPECT_EQ(L"C:\\Music", WindowText(g_main.pathEdit));
    EXPECT_EQ(std::vector<std::string>{"new.mp3"}, dir.Names());
    EXPECT_FALSE(EditItem(CMD_UNDO).grayed);

    // The same keys in the list take the rename back.
    SetFocus(g_main.list);
    EXPECT_TRUE(pressCtrl(g_main.list, 'Z'));
    EXPECT_EQ(std::vector<std::string>{"old.mp3"}, dir.Names());
    EXPECT_EQ("old.mp3", RowText(0));

    SetFocus(g_main.pathEdit);
    EXPECT_FALSE(pressCtrl(g_main.pathEdit, 'Y'));
    EXPECT_EQ(std::vector<std::string>{"old.mp3"}, dir.Names());
    SetFocus(g_main.list);
    EXPECT_TRUE(pressCtrl(g_main.list, 'Y'));
    SetKeyboardState(keys);
    EXPECT_EQ(std::vector<std::string>{"new.mp3"}, dir.Names());
    EXPECT_EQ("new.mp3", RowText(0));
    EXPECT_TRUE(g_prompts.empty());
}

// The items name the change in the interface's language and are greyed while there is nothing
// to act on, or while a run is going (when the command is refused as well).
TEST_F(UndoTest, MenuItemsNameTheChangeInBothLanguagesAndAreGreyedWithNothingToDo) {
    struct Expected {
        int language;
        const wchar_t* undo;
        const wchar_t* redo;
    };
    auto check = [](const Expected(&cases)[2], bool undoGrayed, bool redoGrayed) {
        for (const Expected& c : cases) {
            Command(c.language);
            MenuItem undo = EditItem(CMD_UNDO), redo = EditItem(CMD_REDO);
            EXPECT_EQ(c.undo, undo.text);
            EXPECT_EQ(c.redo, redo.text);
            EXPECT_EQ(undoGrayed, undo.grayed) << undo.text;
            EXPECT_EQ(redoGrayed, redo.grayed) << redo.text;
        }
        Command(CMD_LANGUAGE_ENGLISH);
    };
    const Expected nothing[2] = {{CMD_LANGUAGE_ENGLISH, L"Undo\tCtrl+Z", L"Redo\tCtrl+Y"},
                                 {CMD_LANGUAGE_RUSSIAN, L"Отменить\tCtrl+Z", L"Повторить\tCtrl+Y"}};
    check(nothing, true, true);

    Put("a.mp3", Cat({kAudio, Id3v1Block("A")}));
    Put("b.mp3", Cat({kAudio, Id3v1Block("B")}));
    ShowTab(kTabId3v1);
    SelectAllRows();
    Type(IDC_V1_TITLE, "T");
    Click(IDC_V1_SAVE);
    const Expected saved[2] = {
        {CMD_LANGUAGE_ENGLISH, L"Undo Save ID3v1 Tags (2 files)\tCtrl+Z", L"Redo\tCtrl+Y"},
        {CMD_LANGUAGE_RUSSIAN, L"Отменить: Запись тэгов ID3v1 (файлов: 2)\tCtrl+Z",
         L"Повторить\tCtrl+Y"}};
    check(saved, false, true);

    ProgressWindow progress = BeginProgress(Msg(kMsgUpdating), 1);
    EXPECT_TRUE(EditItem(CMD_UNDO).grayed);
    Command(CMD_UNDO);
    EndProgress(&progress);
    EXPECT_EQ(L"Undo Save ID3v1 Tags (2 files)\tCtrl+Z", EditItem(CMD_UNDO).text);

    Command(CMD_UNDO);
    const Expected undone[2] = {
        {CMD_LANGUAGE_ENGLISH, L"Undo\tCtrl+Z", L"Redo Save ID3v1 Tags (2 files)\tCtrl+Y"},
        {CMD_LANGUAGE_RUSSIAN, L"Отменить\tCtrl+Z",
         L"Повторить: Запись тэгов ID3v1 (файлов: 2)\tCtrl+Y"}};
    check(undone, true, false);
}

// An entry of the journal that was damaged while the program was closed is set aside at the
// next start with a message that names its change, and nothing is undone from it.
TEST_F(UndoTest, ADamagedEntryIsReportedAtStartAndNotTrusted) {
    Put("old.mp3", TitleFile("T"));
    EditRowLabel(0, "new.mp3");
    SendMessageW(g_main.hwnd, WM_CLOSE, 0, 0);
    Pump();
    std::vector<std::string> entries;
    for (const std::string& name : NamesIn(journal.Path("journal")))
        if (name.rfind("entry-", 0) == 0) entries.push_back(name);
    ASSERT_EQ(1u, entries.size());
    const std::string entry = journal.Path("journal") + "\\" + entries[0];
    Bytes bytes = ReadFileAt(entry);
    ASSERT_GT(bytes.size(), 40u);
    bytes[bytes.size() - 20] ^= 0x5A;
    ASSERT_TRUE(WriteFileAt(entry, bytes));

    g_answers = {IDOK};
    ASSERT_TRUE(OpenMainWindow(true));
    ASSERT_EQ(1u, g_prompts.size());
    const std::wstring& text = g_prompts[0].text;
    EXPECT_NE(std::wstring::npos, text.find(L"Rename File \"new.mp3\"")) << text;
    EXPECT_NE(std::wstring::npos, text.find(Utf8ToWide(journal.Path("journal")))) << text;
    EXPECT_TRUE(EditItem(CMD_UNDO).grayed);
    Command(CMD_UNDO);
    EXPECT_EQ(std::vector<std::string>{"new.mp3"}, dir.Names());
    EXPECT_TRUE(ExistsAt(entry + ".damaged"));
}

}  // namespace

// ---- Undo and Redo while a scan goes ------------------------------------------------------

namespace {

const int kScanFiles = 120;
const int kScanOpenDelayMs = 2;  // a slow disk: the scan then takes a while
const UINT kScanTickMs = 10;

// What a timer does once while the scan goes: Undo, then Redo, from the menu.
struct UndoDuringScan {
    bool tried = false;
    std::vector<std::string> namesAfterUndo;
    std::string album;
};
UndoDuringScan g_duringScan;

void CALLBACK TryUndoDuringScan(HWND, UINT, UINT_PTR, DWORD) {
    if (g_duringScan.tried || !ScanActive()) return;
    g_duringScan.tried = true;
    Command(CMD_UNDO);
    g_duringScan.namesAfterUndo = NamesIn(g_duringScan.album);
    Command(CMD_REDO);
}

// Undo and Redo wait for the scan's end as every other write does: chosen while another
// folder is read, neither touches a file, and the change is still there to undo afterwards.
TEST_F(UndoTest, UndoAndRedoWaitForTheScansEnd) {
    const std::string album = PathIn(dir, "Album"), many = PathIn(dir, "Many");
    ASSERT_TRUE(MakeFolderAt(album));
    ASSERT_TRUE(MakeFolderAt(many));
    WriteFileAt(album + "\\old.mp3", TitleFile("Kept"));
    const Bytes song = TitleFile("Song");
    for (int n = 0; n < kScanFiles; n++)
        WriteFileAt(many + "\\f" + std::to_string(1000 + n) + ".mp3", song);
    ShowFolderOf(album);
    ASSERT_EQ(1, RowCount());
    EditRowLabel(0, "new.mp3");
    ASSERT_EQ(std::vector<std::string>{"new.mp3"}, NamesIn(album));

    g_duringScan = UndoDuringScan();
    g_duringScan.album = album;
    const UINT_PTR timer = SetTimer(nullptr, 0, kScanTickMs, TryUndoDuringScan);
    ASSERT_NE(0u, timer);
    FileOpenDelay(kScanOpenDelayMs);
    ShowFolderOf(many);
    FileOpenDelay(0);
    KillTimer(nullptr, timer);
    ASSERT_TRUE(g_duringScan.tried) << "the scan ended before the timer saw it";
    EXPECT_EQ(std::vector<std::string>{"new.mp3"}, g_duringScan.namesAfterUndo);
    EXPECT_EQ(std::vector<std::string>{"new.mp3"}, NamesIn(album));
    EXPECT_EQ(kScanFiles, RowCount());

    // Once the scan is over the change is undone as usual.
    EXPECT_EQ(L"Undo Rename File \"new.mp3\"\tCtrl+Z", EditItem(CMD_UNDO).text);
    Command(CMD_UNDO);
    EXPECT_EQ(std::vector<std::string>{"old.mp3"}, NamesIn(album));
    EXPECT_TRUE(g_prompts.empty());
}

}  // namespace
