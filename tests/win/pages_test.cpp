// The tag pages inside the real main window: rows put into the file list by hand, the page
// driven by the messages a user's actions send, and the files checked byte for byte.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/field_codes.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "shell/main_window.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "resources/resource_ids.h"
#include "tags/text_convert.h"
#include "test_support.h"
#include "window_test_support.h"

using namespace vt;

namespace {

// Audio part of every test file: three MPEG frames built from kMp3Header128, with no tag; tests
// put tags before or after it and later check that it is still there byte for byte.
const Bytes kAudio = MpegFrames(kMp3Header128, 3);

// Reads a page control's text as UTF-16, so non-ASCII values can be compared; at most 255
// characters fit in the buffer.
std::wstring WideText(int id) {
    wchar_t text[256] = {};
    GetDlgItemTextW(g_main.page, id, text, 256);
    return text;
}

// Sends the page the BN_CLICKED notification a button would send, so the page's command handler
// runs without any button being pressed.
void Click(int id) {
    SendMessageA(g_main.page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 (LPARAM)GetDlgItem(g_main.page, id));
}

// Unlike Click, BM_CLICK makes the check box toggle its own state and then notify the page, the
// way a mouse click does.
void ClickBox(int id) { SendDlgItemMessageA(g_main.page, id, BM_CLICK, 0, 0); }

// Whether the page paints control as a marked field: white text on a red brush.
bool PaintedMarked(HWND control, UINT message = WM_CTLCOLOREDIT) {
    // A memory DC stands in for the control's DC: the page sets its text colour on it and returns
    // the brush it would paint with. The text colour is read before the DC is deleted; a null
    // brush means default painting, so the field is not marked.
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = (HBRUSH)SendMessageA(g_main.page, message, (WPARAM)dc, (LPARAM)control);
    COLORREF textColor = GetTextColor(dc);
    DeleteDC(dc);
    if (!brush) return false;
    LOGBRUSH info = {};
    GetObjectA(brush, sizeof info, &info);
    return info.lbColor == RGB(255, 0, 0) && textColor == RGB(255, 255, 255);
}
// Uses the edit-colour message, which is what the page receives for plain edit boxes.
bool Marked(int id) { return PaintedMarked(GetDlgItem(g_main.page, id)); }

// Number attached to the genre combo's selected entry, or -1.
int ChosenGenre(int id) {
    // CB_GETCURSEL gives a negative index (CB_ERR) when nothing is chosen, which is why -1 is
    // returned instead of item data.
    HWND combo = GetDlgItem(g_main.page, id);
    int index = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    return index < 0 ? -1 : (int)SendMessageA(combo, CB_GETITEMDATA, index, 0);
}

// Picks the genre entry carrying number, as a user's choice in the list.
void PickGenre(int id, int number) {
    // If no entry carries number, the selection stays as it was, but the change notification is
    // still sent.
    HWND combo = GetDlgItem(g_main.page, id);
    int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++)
        if ((int)SendMessageA(combo, CB_GETITEMDATA, i, 0) == number)
            SendMessageA(combo, CB_SETCURSEL, i, 0);
    // CB_SETCURSEL sends no notification, so CBN_SELCHANGE is sent by hand to make the page react
    // as it would to a user's pick.
    SendMessageA(g_main.page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

// Types over the editable genre box's edit part key by key, as a user does.
void TypeGenre(const std::string& text) {
    // The edit child of the combo is found through GetComboBoxInfo; only it takes EM_SETSEL and
    // WM_CHAR.
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    GetComboBoxInfo(GetDlgItem(g_main.page, IDC_V2_GENRE), &info);
    // Selecting everything first makes the first typed character replace the old text. An empty
    // text types nothing and leaves the old text selected.
    SendMessageA(info.hwndItem, EM_SETSEL, 0, -1);
    for (char c : text) SendMessageA(info.hwndItem, WM_CHAR, (WPARAM)(unsigned char)c, 0);
    // Lets the notifications posted by the typed keys reach the page before the test checks it.
    Pump();
}

// ---- ID3v1 page ---------------------------------------------------------------------------

class Id3v1PageTest : public PageTest {
  protected:
    // Every test here starts with the ID3v1 tab shown, so g_main.page is that page's window.
    void SetUp() override {
        PageTest::SetUp();
        ShowTab(kTabId3v1);
    }
};

TEST_F(Id3v1PageTest, AlbumChangedOnThreeFilesKeepsTheirOwnFields) {
    // A track of -1 builds a block without a track number; genre 255 is the unnamed entry.
    struct {
        const char* name;
        const char* title;
        int track;
        uint8_t genre;
    } files[] = {{"a.mp3", "First", 1, 17}, {"b.mp3", "Second", 2, 8}, {"c.mp3", "Third", -1, 255}};
    for (const auto& f : files)
        Put(f.name,
            Cat({kAudio, Id3v1Block(f.title, "Band", "Old", "2001", "", f.track, f.genre)}));
    // Row 1 is listed first and is the one shown, so the title box holds "Second". With nothing
    // edited yet, Save stays off.
    Select({1, 0, 2});
    EXPECT_EQ("Second", Text(IDC_V1_TITLE));
    EXPECT_FALSE(Enabled(IDC_V1_SAVE));

    // Only the edited field is marked, and Save turns on.
    Type(IDC_V1_ALBUM, "New");
    EXPECT_TRUE(Marked(IDC_V1_ALBUM));
    EXPECT_FALSE(Marked(IDC_V1_TITLE));
    EXPECT_TRUE(Enabled(IDC_V1_SAVE));
    Click(IDC_V1_SAVE);

    // Each file keeps its own title, track and genre; only the album changed. Fields that were not
    // marked are not copied from the shown file to the others.
    for (const auto& f : files)
        EXPECT_EQ(ReadBytes(dir.Path(f.name)),
                  Cat({kAudio, Id3v1Block(f.title, "Band", "New", "2001", "", f.track, f.genre)}))
            << f.name;
    // After saving, the marks are cleared, Save turns off again and the new value stays shown.
    EXPECT_FALSE(Marked(IDC_V1_ALBUM));
    EXPECT_FALSE(Enabled(IDC_V1_SAVE));
    EXPECT_EQ("New", Text(IDC_V1_ALBUM));
    EXPECT_TRUE(g_prompts.empty());
}

TEST_F(Id3v1PageTest, LoadShowsTrackAndGenreAsTheBlockHasThem) {
    // Genre 200 is given so the block holds a number with no name in the genre list.
    Bytes noTrack = Id3v1Block("NoTrack", "", "", "", "", -1, 200);
    noTrack[125] = 'x';  // the comment runs over the track's place
    Put("a.mp3", Cat({kAudio, Id3v1Block("Tracked", "", "", "", "", 7, 17)}));
    Put("b.mp3", Cat({kAudio, noTrack}));
    Select({0});
    // Byte 125 of a.mp3's block is zero, so by the ID3v1.1 layout byte 126 is the track and 7 is
    // shown.
    EXPECT_EQ("7", Text(IDC_V1_TRACK));
    EXPECT_EQ(17, ChosenGenre(IDC_V1_GENRE));
    EXPECT_EQ("Rock", Text(IDC_V1_GENRE));
    Select({1});
    // With byte 125 set to 'x', the block is read as a plain ID3v1 comment, so the track box stays
    // empty.
    EXPECT_EQ("", Text(IDC_V1_TRACK));
    EXPECT_EQ(255, ChosenGenre(IDC_V1_GENRE));  // 200 has no name
    EXPECT_EQ("", Text(IDC_V1_GENRE));
    EXPECT_FALSE(Marked(IDC_V1_TRACK));
    // Trim is enabled as soon as the shown file has an ID3v1 block.
    EXPECT_TRUE(Enabled(IDC_V1_TRIM));
}

TEST_F(Id3v1PageTest, ClearedTrackIsStoredAsTwoSpaces) {
    std::string path = Put("a.mp3", Cat({kAudio, Id3v1Block("T", "", "", "", "", 5)}));
    Select({0});
    Type(IDC_V1_TRACK, "");
    Click(IDC_V1_SAVE);
    Bytes expected = Id3v1Block("T", "", "", "", "", 5);
    // An empty track box is written as spaces in both the zero-marker byte and the track byte, not
    // as track 0.
    expected[125] = expected[126] = ' ';
    EXPECT_EQ(ReadBytes(path), Cat({kAudio, expected}));
    EXPECT_EQ("", Text(IDC_V1_TRACK));
}

TEST_F(Id3v1PageTest, GenreChangeIsMarkedInEveryPartOfTheList) {
    std::string path = Put("a.mp3", Cat({kAudio, Id3v1Block("T", "", "", "", "", 1, 17)}));
    Select({0});
    // Picks Jazz (8) in place of Rock (17).
    PickGenre(IDC_V1_GENRE, 8);
    HWND combo = GetDlgItem(g_main.page, IDC_V1_GENRE);
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    // The combo itself and its drop-down list both answer the list-box colour message with the
    // marked colours.
    EXPECT_TRUE(PaintedMarked(combo, WM_CTLCOLORLISTBOX));
    EXPECT_TRUE(PaintedMarked(info.hwndList, WM_CTLCOLORLISTBOX));
    Click(IDC_V1_SAVE);
    EXPECT_EQ(ReadBytes(path), Cat({kAudio, Id3v1Block("T", "", "", "", "", 1, 8)}));
    // After saving, the combo is painted normally again.
    EXPECT_FALSE(PaintedMarked(combo, WM_CTLCOLORLISTBOX));
}

TEST_F(Id3v1PageTest, FirstBlockWithOnlyTheTitle) {
    std::string path = Put("a.mp3", kAudio);
    Select({0});
    // A file without an ID3v1 block leaves the box unticked and the fields and Trim disabled.
    EXPECT_FALSE(IsDlgButtonChecked(g_main.page, IDC_V1_TAG));
    EXPECT_FALSE(Enabled(IDC_V1_TITLE));
    EXPECT_FALSE(Enabled(IDC_V1_TRIM));
    ClickBox(IDC_V1_TAG);
    EXPECT_TRUE(Enabled(IDC_V1_TITLE));
    Type(IDC_V1_TITLE, "Fresh");
    Click(IDC_V1_SAVE);
    // The new block takes the typed title, an empty value for every other text field, track 0 and
    // genre 255. The track box then shows "0".
    EXPECT_EQ(ReadBytes(path), Cat({kAudio, Id3v1Block("Fresh", "", "", "", "", 0, 255)}));
    EXPECT_EQ("0", Text(IDC_V1_TRACK));
}

// Ticking the box alone counts as a change, so Save turns on. Only files that had no block get an
// empty one; b.mp3 stays byte for byte as it was.
TEST_F(Id3v1PageTest, TickedBoxWithNothingChangedGivesEmptyBlocksToFilesWithout) {
    std::string bare = Put("a.mp3", kAudio);
    Bytes tagged = Cat({kAudio, Id3v1Block("Mine", "", "", "", "", 4, 17)});
    std::string other = Put("b.mp3", tagged);
    Select({0, 1});
    ClickBox(IDC_V1_TAG);
    EXPECT_TRUE(Enabled(IDC_V1_SAVE));
    Click(IDC_V1_SAVE);
    EXPECT_EQ(ReadBytes(bare), Cat({kAudio, Id3v1Block("", "", "", "", "", 0, 255)}));
    EXPECT_EQ(ReadBytes(other), tagged);
}

TEST_F(Id3v1PageTest, OneLetterOverALongerTitle) {
    std::string path = Put("a.mp3", Cat({kAudio, Id3v1Block("A much longer stored title")}));
    Select({0});
    Type(IDC_V1_TITLE, "X");
    Click(IDC_V1_SAVE);
    // The whole title field is rewritten, so no letters of the longer old title remain after the
    // "X".
    EXPECT_EQ(ReadBytes(path), Cat({kAudio, Id3v1Block("X")}));
}

TEST_F(Id3v1PageTest, UntickedBoxRemovesTheBlockFromEverySelectedFile) {
    std::string a = Put("a.mp3", Cat({kAudio, Id3v1Block("A")}));
    std::string b = Put("b.mp3", Cat({kAudio, Id3v1Block("B")}));
    std::string c = Put("c.mp3", Cat({kAudio, Id3v1Block("C")}));
    // Row 1 is skipped, so b.mp3 must keep its block.
    Select({0, 2});
    ClickBox(IDC_V1_TAG);
    Click(IDC_V1_SAVE);
    EXPECT_EQ(ReadBytes(a), kAudio);
    EXPECT_EQ(ReadBytes(c), kAudio);
    EXPECT_EQ(ReadBytes(b), Cat({kAudio, Id3v1Block("B")}));
    // The rows were reread: they show no ID3v1 values any more.
    char title[64];
    AudioFile view;
    // Row 0's data is read back from the list: it must have been reloaded from disk after the
    // block was cut off.
    RowAudioView(RowData(0), &view);
    EXPECT_EQ(0, Id3v1Text(&view, kFieldTitle, title, sizeof title));
    // The row's stored size shrank to the bare audio length, with the 128-byte block removed.
    EXPECT_EQ(kAudio.size(), RowData(0)->size);
    EXPECT_FALSE(IsDlgButtonChecked(g_main.page, IDC_V1_TAG));
}

TEST_F(Id3v1PageTest, RemoveSpacesFromTheEnd) {
    std::string path = Put("a.mp3", Cat({kAudio, Id3v1Block("Song   ", "", "", "", "", 2, 17)}));
    Select({0});
    EXPECT_EQ("Song   ", Text(IDC_V1_TITLE));
    // Trim writes to the file at once; no Save click follows.
    Click(IDC_V1_TRIM);
    EXPECT_EQ(ReadBytes(path), Cat({kAudio, Id3v1Block("Song", "", "", "", "", 2, 17)}));
    EXPECT_EQ("Song", Text(IDC_V1_TITLE));
}

TEST_F(Id3v1PageTest, RestorePutsBackTheFileAndClearsTheMarks) {
    std::string path = Put("a.mp3", Cat({kAudio, Id3v1Block("Kept", "Who")}));
    Bytes before = ReadBytes(path);
    Select({0});
    Type(IDC_V1_TITLE, "Edited");
    Type(IDC_V1_ARTIST, "Else");
    EXPECT_TRUE(Marked(IDC_V1_TITLE));
    // Restore reloads the fields from the file, clears every mark and disables itself. It writes
    // nothing.
    Click(IDC_V1_RESTORE);
    EXPECT_EQ("Kept", Text(IDC_V1_TITLE));
    EXPECT_EQ("Who", Text(IDC_V1_ARTIST));
    EXPECT_FALSE(Marked(IDC_V1_TITLE));
    EXPECT_FALSE(Marked(IDC_V1_ARTIST));
    EXPECT_FALSE(Enabled(IDC_V1_RESTORE));
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(Id3v1PageTest, NoSelectionDisablesThePage) {
    Put("a.mp3", Cat({kAudio, Id3v1Block("T")}));
    Select({0});
    // An empty selection clears and disables the page, including the tag box and Trim.
    Select({});
    EXPECT_FALSE(Enabled(IDC_V1_TAG));
    EXPECT_FALSE(Enabled(IDC_V1_TITLE));
    EXPECT_EQ("", Text(IDC_V1_TITLE));
    EXPECT_FALSE(Enabled(IDC_V1_TRIM));
}

TEST_F(Id3v1PageTest, ReadOnlyFileSkippedThroughItsPrompt) {
    std::string a = Put("a.mp3", Cat({kAudio, Id3v1Block("A")}));
    std::string b = Put("b.mp3", Cat({kAudio, Id3v1Block("B")}));
    // Sets a.mp3's read-only attribute so that saving it brings the read-only question. The
    // attribute is reset after the save so the directory can be cleaned up.
    SetReadOnly(a, true);
    Select({0, 1});
    Type(IDC_V1_ALBUM, "X");
    g_answers = {IDNO};  // skip the read-only file, go on with the next
    Click(IDC_V1_SAVE);
    SetReadOnly(a, false);
    // Only the read-only file prompts; b.mp3 is written with no question.
    ASSERT_EQ(1u, g_prompts.size());
    EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(L"a.mp3"));
    EXPECT_EQ(L"Writing ID3v1 Tags...", g_prompts[0].caption);
    EXPECT_EQ(ReadBytes(a), Cat({kAudio, Id3v1Block("A")}));
    EXPECT_EQ(ReadBytes(b), Cat({kAudio, Id3v1Block("B", "", "X")}));
}

// Only a file whose read-only attribute is set brings the read-only question. A file deleted
// since the scan, a folder in a file's place, a name the system refuses and a path longer than
// it opens each bring the write-error prompt with the file's name and the system's reason; Yes
// goes on, and nothing appears on disk where the file was.
TEST_F(Id3v1PageTest, FilesThatCannotBeOpenedNameTheCause) {
    const Bytes block = Cat({kAudio, Id3v1Block("T")});
    // Rows 0 to 2 come from Put in this order; the two paths after them are added as rows with no
    // file behind them, giving rows 3 and 4.
    std::string good = Put("good.mp3", block);
    std::string gone = Put("gone.mp3", block);
    std::string folder = Put("folder.mp3", block);
    // gone.mp3 and folder.mp3 are deleted after Put has listed them, then a folder takes
    // folder.mp3's name.
    ASSERT_TRUE(DeleteFileA(gone.c_str()));
    ASSERT_TRUE(DeleteFileA(folder.c_str()));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // '?' is not allowed in Windows file names.
    std::string invalid = dir.Path("bad?.mp3");
    // Two 150-character folder names make the path longer than MAX_PATH (260). Neither folder
    // exists.
    std::string tooLong =
        dir.Path(std::string(150, 'd') + "\\" + std::string(150, 'e') + "\\long.mp3");
    AddRow(invalid);
    AddRow(tooLong);
    Select({0, 1, 2, 3, 4});
    Type(IDC_V1_ALBUM, "X");
    Click(IDC_V1_SAVE);

    EXPECT_EQ(ReadBytes(good), Cat({kAudio, Id3v1Block("T", "", "X")}));
    EXPECT_FALSE(PathExists(gone));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY,
              GetFileAttributesW(Utf8ToWide(folder).c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // No file was created at any failed path, and the folder was not replaced by a file.
    EXPECT_EQ((std::vector<std::string>{"folder.mp3", "good.mp3"}), dir.Names());
    // Prompts come in row order; good.mp3 is written without one, so the four failing rows give
    // one prompt each.
    const char* names[] = {"gone.mp3", "folder.mp3", "bad?.mp3", "long.mp3"};
    ASSERT_EQ(4u, g_prompts.size());
    for (size_t i = 0; i < g_prompts.size(); i++) {
        const std::wstring& text = g_prompts[i].text;
        std::string name = names[i];
        // Each prompt begins with the quoted file name on its own line and ends with the question;
        // the system's reason sits between them.
        std::wstring head =
            L"Error writing to file:\r\n\"" + std::wstring(name.begin(), name.end()) + L"\"\r\n";
        std::wstring tail = L"\r\n\r\nContinue anyway?";
        ASSERT_EQ(0u, text.find(head)) << i;
        ASSERT_GT(text.size(), head.size() + tail.size()) << i;  // a reason between the two
        EXPECT_EQ(tail, text.substr(text.size() - tail.size())) << i;
        // None of these failures is reported as a read-only file.
        EXPECT_EQ(std::wstring::npos, text.find(L"only for reading")) << i;
        EXPECT_EQ(L"Writing ID3v1 Tags...", g_prompts[i].caption);
    }
    // A deleted file's prompt carries the system's text for ERROR_FILE_NOT_FOUND.
    EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(SystemErrorText(ERROR_FILE_NOT_FOUND)));
}

// Asks the main tooltip for the text of the tool registered with the control's handle as its id.
// The 256 passed matches the buffer length in characters.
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

TEST_F(Id3v1PageTest, RemoveSpacesButtonExplainsItselfInBothLanguages) {
    EXPECT_EQ(L"Change value of the fields, where you need to remove spaces from the end.",
              ToolText(GetDlgItem(g_main.page, IDC_V1_TRIM)));
    // Switching the language through the main window's command changes tooltips already shown.
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_RUSSIAN, 0);
    EXPECT_EQ(L"Измените значение тех полей, в которых требуется удалить с конца пробелы.",
              ToolText(GetDlgItem(g_main.page, IDC_V1_TRIM)));
    // The ID3v2 page's Trim button shows the same Russian text after its tab is shown.
    ShowTab(kTabId3v2);
    EXPECT_EQ(L"Измените значение тех полей, в которых требуется удалить с конца пробелы.",
              ToolText(GetDlgItem(g_main.page, IDC_V2_TRIM)));
}

// ---- ID3v2 page ---------------------------------------------------------------------------

class Id3v2PageTest : public PageTest {
  protected:
    // Every test here starts with the ID3v2 tab shown.
    void SetUp() override {
        PageTest::SetUp();
        ShowTab(kTabId3v2);
    }
};

// A small existing tag with a TIT2 frame "Title" and a TPE1 frame "Artist".
Bytes TitleArtistTag() {
    return Tag(3, 0,
               Cat({Frame23("TIT2", TextBody("Title")), Frame23("TPE1", TextBody("Artist"))}));
}

TEST_F(Id3v2PageTest, FieldsOfTheShownFileOnly) {
    Put("a.mp3",
        Cat({Tag(3, 0,
                 Cat({Frame23("TALB", TextBody("Album")), Frame23("TCON", TextBody("(17)Rock"))})),
             kAudio}));
    Put("b.mp3", Cat({TitleArtistTag(), kAudio}));
    Put("c.mp3", Cat({Tag(3, 0, Frame23("TCON", TextBody("Rock"))), kAudio}));
    // a.mp3's TCON text "(17)Rock" gives number 17, so the Rock entry is chosen.
    Select({0});
    EXPECT_EQ("Album", Text(IDC_V2_ALBUM));
    EXPECT_EQ(17, ChosenGenre(IDC_V2_GENRE));
    EXPECT_EQ("Rock", Text(IDC_V2_GENRE));
    Select({1});
    EXPECT_EQ("", Text(IDC_V2_ALBUM));
    EXPECT_EQ("Title", Text(IDC_V2_TITLE));
    // b.mp3 has no TCON frame, so the unnamed entry 255 is chosen; the album box is empty because
    // b has no TALB.
    EXPECT_EQ(255, ChosenGenre(IDC_V2_GENRE));
    // Free text: shown as it is, no entry chosen by it.
    Select({2});
    EXPECT_EQ("Rock", Text(IDC_V2_GENRE));
    EXPECT_EQ(-1, ChosenGenre(IDC_V2_GENRE));
    EXPECT_FALSE(Marked(IDC_V2_ALBUM));
    EXPECT_FALSE(Enabled(IDC_V2_SAVE));
}

TEST_F(Id3v2PageTest, ComposerAddedToTwoFilesWithEveryKnownFrame) {
    std::string a = Put("a.mp3", Cat({TitleArtistTag(), kAudio}));
    std::string b = Put("b.mp3", kAudio);
    Select({0, 1});
    // b.mp3 has no tag at all; the composer is still written to both selected files.
    Type(IDC_V2_COMPOSER, "Bach");
    EXPECT_TRUE(Marked(IDC_V2_COMPOSER));
    Click(IDC_V2_SAVE);
    for (const std::string& path : {a, b}) {
        Audio audio;
        ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
        ASSERT_EQ(1, ReadId3v2(audio.get())) << path;
        EXPECT_EQ("Bach", FrameTextOf(audio.get(), "TCOM"));
        // Saving creates every frame in kKnownFrames, empty or not, in each file, including the
        // one that had no tag before.
        for (uint32_t id : kKnownFrames) EXPECT_GE(FindFrame(audio.get(), id, 0), 0) << path;
        Bytes bytes = ReadBytes(path);
        // The audio must end the file unchanged, whatever size the new tag has.
        EXPECT_EQ(Slice(bytes, bytes.size() - kAudio.size()), kAudio);
    }
    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), a.c_str(), 0));
    ReadId3v2(audio.get());
    // Frames already in a.mp3 keep their values; only the composer was marked.
    EXPECT_EQ("Title", FrameTextOf(audio.get(), "TIT2"));
    EXPECT_EQ("Artist", FrameTextOf(audio.get(), "TPE1"));
}

TEST_F(Id3v2PageTest, GenrePickedTypedOrEmptied) {
    // pick -1 means the genre is typed instead of picked; the stored value is the TCON text
    // expected after saving.
    struct {
        const char* what;
        int pick;
        const char* typed;
        const char* stored;
    } cases[] = {
        {"picked Rock", 17, nullptr, "(17)Rock"},
        {"typed Chiptune", -1, "Chiptune", "Chiptune"},
        {"picked the empty entry", 255, nullptr, "(255)"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh list and a fresh file holding "(8)Jazz", so one case's
        // save cannot affect the next.
        ClearRows();
        std::string path =
            Put("g.mp3", Cat({Tag(3, 0, Frame23("TCON", TextBody("(8)Jazz"))), kAudio}));
        Select({0});
        if (c.pick >= 0) PickGenre(IDC_V2_GENRE, c.pick);
        if (c.typed) TypeGenre(c.typed);
        EXPECT_TRUE(Enabled(IDC_V2_SAVE)) << c.what;
        EXPECT_TRUE(Marked(IDC_V2_GENRE)) << c.what;
        Click(IDC_V2_SAVE);
        Audio audio;
        ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
        ReadId3v2(audio.get());
        EXPECT_EQ(c.stored, FrameTextOf(audio.get(), "TCON")) << c.what;
    }
}

TEST_F(Id3v2PageTest, ReWriteEnablesSaveAndKeepsTheTagSize) {
    // The last argument builds a tag of at least 4000 bytes, so the test can check that ReWrite
    // does not shrink it.
    Bytes tag = Tag(3, 0, Frame23("TIT2", TextBody("Big")), 4000);
    std::string path = Put("a.mp3", Cat({tag, kAudio}));
    Select({0});
    EXPECT_FALSE(Enabled(IDC_V2_SAVE));
    // Ticking ReWrite alone enables Save, and unticking it turns Save off again. The box is ticked
    // a third time before saving.
    ClickBox(IDC_V2_REWRITE);
    EXPECT_TRUE(Enabled(IDC_V2_SAVE));
    ClickBox(IDC_V2_REWRITE);
    EXPECT_FALSE(Enabled(IDC_V2_SAVE));  // nothing marked
    ClickBox(IDC_V2_REWRITE);
    Click(IDC_V2_SAVE);
    // The save clears the ReWrite box.
    EXPECT_FALSE(IsDlgButtonChecked(g_main.page, IDC_V2_REWRITE));
    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
    ASSERT_EQ(1, ReadId3v2(audio.get()));
    // The rewritten tag still takes at least its old 4000 bytes, holds its title and gains every
    // known frame.
    EXPECT_GE(audio->id3v2.tagSize, 4000u);
    EXPECT_EQ("Big", FrameTextOf(audio.get(), "TIT2"));
    for (uint32_t id : kKnownFrames) EXPECT_GE(FindFrame(audio.get(), id, 0), 0);
    Bytes bytes = ReadBytes(path);
    EXPECT_EQ(Slice(bytes, bytes.size() - kAudio.size()), kAudio);
}

TEST_F(Id3v2PageTest, UntickedBoxRemovesTheTagSoTheAudioStartsAtZero) {
    std::string a = Put("a.mp3", Cat({TitleArtistTag(), kAudio, Id3v1Block("v1")}));
    std::string b = Put("b.mp3", Cat({TitleArtistTag(), kAudio}));
    Select({0, 1});
    ClickBox(IDC_V2_TAG);
    Click(IDC_V2_SAVE);
    // Only the ID3v2 tag is removed; a.mp3's ID3v1 block at the end stays.
    EXPECT_EQ(ReadBytes(a), Cat({kAudio, Id3v1Block("v1")}));
    EXPECT_EQ(ReadBytes(b), kAudio);
    // Row 1 was reloaded after the removal and reports no frames.
    EXPECT_EQ(0u, RowData(1)->frameCount);
}

TEST_F(Id3v2PageTest, TitleLongerThan255BytesIsSavedCut) {
    std::string path = Put("a.mp3", Cat({TitleArtistTag(), kAudio}));
    Select({0});
    // A 300-byte title is stored as its first 255 bytes.
    Type(IDC_V2_TITLE, std::string(300, 't'));
    Click(IDC_V2_SAVE);
    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
    ReadId3v2(audio.get());
    EXPECT_EQ(std::string(255, 't'), FrameTextOf(audio.get(), "TIT2"));
}

TEST_F(Id3v2PageTest, LongFrameTextIsShownCutAndKeptWhole) {
    std::string longText(700, 'L');
    std::string path = Put(
        "a.mp3",
        Cat({Tag(3, 0, Cat({Frame23("TALB", TextBody(longText)), Frame23("TIT2", TextBody("t"))})),
             kAudio}));
    Select({0});
    // The 700-byte album text is shown as its first 255 characters.
    EXPECT_EQ(std::string(255, 'L'), Text(IDC_V2_ALBUM));
    Type(IDC_V2_TITLE, "u");
    Click(IDC_V2_SAVE);
    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
    ReadId3v2(audio.get());
    char text[1024];
    // Saving an edit to another field leaves the album frame at its full 700 bytes.
    EXPECT_EQ(
        700, FrameText(audio.get(), FindFrame(audio.get(), FrameId("TALB"), 0), text, sizeof text));
}

TEST_F(Id3v2PageTest, RemoveSpacesLeavesAFileWithoutTagAlone) {
    std::string a = Put("a.mp3", kAudio);
    std::string b = Put(
        "b.mp3",
        Cat({Tag(3, 0,
                 Cat({Frame23("TIT2", TextBody("Song   ")), Frame23("TCON", TextBody("Rock "))})),
             kAudio}));
    // b.mp3 is shown, so Trim works from its values; a.mp3, which has no tag, must stay untouched.
    Select({1, 0});
    Click(IDC_V2_TRIM);
    EXPECT_EQ(ReadBytes(a), kAudio);
    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), b.c_str(), 0));
    ReadId3v2(audio.get());
    EXPECT_EQ("Song", FrameTextOf(audio.get(), "TIT2"));
    // The genre's trailing space stays, and Trim adds no TCOM frame, unlike a Save.
    EXPECT_EQ("Rock ", FrameTextOf(audio.get(), "TCON"));
    EXPECT_EQ(-1, FindFrame(audio.get(), FrameId("TCOM"), 0));
    EXPECT_EQ("Song", Text(IDC_V2_TITLE));
}

// A write that fails (here: a tag whose size runs past the end of the file, so where the audio
// starts cannot be told) asks whether to go on; No ends the run, Yes goes on with the next file.
TEST_F(Id3v2PageTest, FailedWriteAsksWhetherToGoOn) {
    // The same run is made once with each answer.
    for (int answer : {IDNO, IDYES}) {
        ClearRows();
        g_prompts.clear();
        // The header declares a 100000-byte tag, longer than the whole file.
        Bytes cut = Cat({TagHeader(3, 0, 100000), kAudio});
        std::string a = Put("a.mp3", cut);
        std::string b = Put("b.mp3", Cat({TitleArtistTag(), kAudio}));
        Select({1, 0});  // b is shown: its tag ticks the box
        Type(IDC_V2_TITLE, "New");
        g_answers = {answer};
        Click(IDC_V2_SAVE);
        // Only a.mp3 fails; b.mp3 writes without a question.
        ASSERT_EQ(1u, g_prompts.size()) << answer;
        EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(L"a.mp3"));
        EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(L"Continue anyway?"));
        EXPECT_EQ(L"Writing ID3v2 Tags...", g_prompts[0].caption);
        // The failed file is left unchanged in both runs.
        EXPECT_EQ(ReadBytes(a), cut);
        Audio audio;
        ASSERT_EQ(1, Open(audio.get(), b.c_str(), 0));
        ReadId3v2(audio.get());
        // With No, b.mp3 keeps "Title", so the run stopped before b. a.mp3, the earlier row, is
        // written first even though b was selected first.
        EXPECT_EQ(answer == IDYES ? "New" : "Title", FrameTextOf(audio.get(), "TIT2")) << answer;
    }
}

// Tags of today's taggers: ID3v2.3 in UTF-16 and ID3v2.4 in UTF-8, the plain comment after a
// described one, the 2.4 year in its recording time.
TEST_F(Id3v2PageTest, TodaysTagsShowTheirTexts) {
    Put("a.mp3", Cat({UnicodeTag(false), kAudio}));
    Put("b.mp3", Cat({UnicodeTag(true), kAudio}));
    for (int row : {0, 1}) {
        Select({row});
        // Both tag versions must show the same texts once decoded.
        EXPECT_EQ(L"Bj\u00F6rk", WideText(IDC_V2_TITLE)) << row;
        EXPECT_EQ(L"Caf\u00E9", WideText(IDC_V2_ARTIST)) << row;
        EXPECT_EQ(L"1997", WideText(IDC_V2_YEAR)) << row;
        EXPECT_EQ(L"Nice", WideText(IDC_V2_COMMENT)) << row;
    }
}

// The file plays: its first frame is found with a miss limit of 1, where the scan starts.
bool PlaysFrom(const std::string& path) {
    Audio audio;
    // The file counts as playing only if the first frame found is layer 3 at 128000 bit/s.
    return Open(audio.get(), path.c_str(), 0) && ScanFrames(audio.get(), 1, 1) == 1 &&
           audio->mpeg.layer == 3 && audio->mpeg.bitRate == 128000;
}

// Tags whose declared size holds the audio: a save, a ReWrite and a removal keep every audio
// byte, and each file still plays.
TEST_F(Id3v2PageTest, SaveReWriteAndRemovalKeepTheAudioOfTagsWhoseSizeHoldsIt) {
    std::vector<OverlongTagFile> files = OverlongTagFiles();
    // The selection below lists five rows, so the list must give exactly five files.
    ASSERT_EQ(5u, files.size());  // the selection below holds every one
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size(); i++)
        paths.push_back(Put("f" + std::to_string(i) + ".mp3", files[i].file));
    // Checks that each file still ends with its audio and still plays.
    auto expectAudioKept = [&](const char* step) {
        for (size_t i = 0; i < files.size(); i++) {
            Bytes bytes = ReadBytes(paths[i]);
            ASSERT_GE(bytes.size(), files[i].audio.size()) << step << ", " << files[i].name;
            EXPECT_EQ(files[i].audio, Slice(bytes, bytes.size() - files[i].audio.size()))
                << step << ", " << files[i].name;
            EXPECT_TRUE(PlaysFrom(paths[i])) << step << ", " << files[i].name;
        }
    };
    Select({0, 1, 2, 3, 4});
    Type(IDC_V2_COMPOSER, "Bach");
    Click(IDC_V2_SAVE);
    // No file asks a question, although each declares a tag size that holds its audio.
    EXPECT_TRUE(g_prompts.empty());
    expectAudioKept("save");
    for (const std::string& path : paths) {
        Audio audio;
        ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
        ASSERT_EQ(1, ReadId3v2(audio.get()));
        EXPECT_EQ("Bach", FrameTextOf(audio.get(), "TCOM")) << path;
    }
    ClickBox(IDC_V2_REWRITE);
    Click(IDC_V2_SAVE);
    expectAudioKept("ReWrite");
    ClickBox(IDC_V2_TAG);
    Click(IDC_V2_SAVE);
    // Removing the tag leaves exactly the audio, with nothing before it.
    for (size_t i = 0; i < files.size(); i++) EXPECT_EQ(files[i].audio, ReadBytes(paths[i]));
    EXPECT_TRUE(g_prompts.empty());
}

TEST_F(Id3v2PageTest, CommentSavedInEnglishAndUnreadableFramesKeptByteForByte) {
    Bytes odd = UninterpretableFrames();
    std::string path =
        Put("a.mp3", Cat({Tag(3, 0, Cat({odd, Frame23("TIT2", TextBody("T"))}), 600), kAudio}));
    Select({0});
    // A multi-line edit reports no change for WM_SETTEXT: the comment is typed key by key.
    HWND commentBox = GetDlgItem(g_main.page, IDC_V2_COMMENT);
    SendMessageA(commentBox, EM_SETSEL, 0, -1);
    // Pump then delivers the edit's change notifications to the page.
    for (char c : std::string("Nice")) SendMessageA(commentBox, WM_CHAR, (WPARAM)c, 0);
    Pump();
    EXPECT_TRUE(Marked(IDC_V2_COMMENT));
    Click(IDC_V2_SAVE);
    Bytes bytes = ReadBytes(path);
    // The unreadable frames stay first in the tag, right after the 10-byte header.
    EXPECT_EQ(odd, Slice(bytes, 10, odd.size()));
    // A COMM body as ID3v2.3 lays it out: encoding byte 0, language "eng", an empty description
    // ended by a zero, then the text.
    Bytes comment = Frame23("COMM", Cat({Bytes{0}, Str("eng"), Bytes{0}, Str("Nice")}));
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), comment.begin(), comment.end()), bytes.end());
    // The tag kept its 600 bytes, so the audio still starts at byte 610.
    EXPECT_EQ(kAudio, Slice(bytes, 610));
}

// ---- MPEG info page -------------------------------------------------------------------------

class MpegInfoPageTest : public PageTest {
  protected:
    // Every test here starts with the MPEG info tab shown.
    void SetUp() override {
        PageTest::SetUp();
        ShowTab(kTabMpegInfo);
    }
};

// Boxes in the order of the expected-text arrays below.
const int kInfoIds[] = {IDC_INFO_SIZE,     IDC_INFO_LENGTH, IDC_INFO_VERSION,     IDC_INFO_BITRATE,
                        IDC_INFO_SAMPLING, IDC_INFO_CRC,    IDC_INFO_COPYRIGHTED, IDC_INFO_ORIGINAL,
                        IDC_INFO_EMPHASIS, IDC_INFO_PRIVATE};

// Four real frames followed by zero bytes up to 4,000,000 bytes. 4000000 × 8 / 128000 gives the
// 250 seconds expected below.
Bytes FourMillionBytes() {
    Bytes bytes = MpegFrames(kMp3Header128, 4);
    bytes.resize(4000000, 0);
    return bytes;
}

TEST_F(MpegInfoPageTest, Mp3ThenTextFileInBothLanguages) {
    Put("a.mp3", FourMillionBytes());
    // The text is 33 bytes long, including its CR LF, and contains no MPEG frame.
    Put("b.mp3", Str("just some text, no audio at all\r\n"));
    Select({0});
    const wchar_t* english[] = {L"4000000 bytes",
                                L"250 seconds",
                                L"MPEG 1.0 layer 3",
                                L"128 kbit 9592 frames",
                                L"44100 Hz Joint Stereo",
                                L"No",
                                L"No",
                                L"Yes",
                                L"None",
                                L"No"};
    for (int i = 0; i < 10; i++) EXPECT_EQ(english[i], WideText(kInfoIds[i])) << i;
    // The boxes are enabled while a file is selected.
    EXPECT_TRUE(Enabled(IDC_INFO_SIZE));
    Select({1});
    EXPECT_EQ(L"33 bytes", WideText(IDC_INFO_SIZE));
    // For a file without audio, only the size is shown; the other nine boxes are empty.
    for (int i = 1; i < 10; i++) EXPECT_EQ(L"", WideText(kInfoIds[i])) << i;

    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_RUSSIAN, 0);
    // Lets the language change finish before the row is shown again.
    Pump();
    Select({0});
    const wchar_t* russian[] = {L"4000000 байт",
                                L"250 секунд",
                                L"MPEG 1.0 layer 3",
                                L"128 кбит 9592 кадров",
                                L"44100 Гц Joint Stereo",
                                L"Нет",
                                L"Нет",
                                L"Да",
                                L"None",
                                L"Нет"};
    for (int i = 0; i < 10; i++) EXPECT_EQ(russian[i], WideText(kInfoIds[i])) << i;
}

// A tag whose declared size holds the audio: the first frame shows as it is, where it is.
TEST_F(MpegInfoPageTest, ATagSizeHoldingTheAudioShowsItsFirstFrame) {
    std::vector<OverlongTagFile> files = OverlongTagFiles();
    for (size_t i = 0; i < files.size(); i++) Put("f" + std::to_string(i) + ".mp3", files[i].file);
    for (int row = 0; row < (int)files.size(); row++) {
        Select({row});
        EXPECT_EQ(L"MPEG 1.0 layer 3", WideText(IDC_INFO_VERSION)) << files[row].name;
        // Only the start of the bit-rate text is checked; the frame count after it is left
        // unchecked.
        EXPECT_EQ(0u, WideText(IDC_INFO_BITRATE).find(L"128 kbit")) << files[row].name;
    }
}

TEST_F(MpegInfoPageTest, VariableBitRateFileShowsItsHeadersTotals) {
    Put("v.mp3", ReadBytes(FixturePath("info_headers/vbr-mpeg2-mono.mp3")));
    Select({0});
    // Length, version and frame count are expected as this variable-bit-rate fixture's header
    // gives them.
    EXPECT_EQ(L"3 seconds", WideText(IDC_INFO_LENGTH));
    EXPECT_EQ(L"MPEG 2.0 layer 3", WideText(IDC_INFO_VERSION));
    EXPECT_EQ(L"10 kbit 86 frames", WideText(IDC_INFO_BITRATE));
}

TEST_F(MpegInfoPageTest, NoSelectionEmptiesAndDisablesTheBoxes) {
    Put("a.mp3", kAudio);
    Select({0});
    Select({});
    for (int id : kInfoIds) {
        // An empty selection clears and disables every info box.
        EXPECT_EQ(L"", WideText(id));
        EXPECT_FALSE(Enabled(id));
    }
}

}  // namespace
