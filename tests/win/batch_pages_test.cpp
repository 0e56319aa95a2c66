// The Make Tags, Rename Files and Copy Tags pages inside the real main window: files built in
// a temporary folder, rows selected, the page's button pressed, prompts answered, and the
// files checked on disk.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/paths.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "shell/main_window.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "base/scramble.h"
#include "base/status_bar.h"
#include "tags/text_convert.h"
#include "resources/resource_ids.h"
#include "test_support.h"
#include "window_test_support.h"

using namespace vt;

namespace {

const Bytes kAudio = MpegFrames(kMp3Header128, 3);
const char* const kKnownFrames[] = {"TRCK", "TIT2", "TPE1", "TALB", "TYER", "COMM",
                                    "TCOM", "TOPE", "TCOP", "WXXX", "TENC", "TCON"};

bool Contains(const std::wstring& text, const std::string& part) {
    return text.find(std::wstring(part.begin(), part.end())) != std::wstring::npos;
}

int RowNamed(const std::string& name) {
    for (int row = 0; row < RowCount(); row++)
        if (RowText(row) == name) return row;
    return -1;
}

void SelectAllRows() {
    LVITEMA state = {};
    state.stateMask = state.state = LVIS_SELECTED;
    SendMessageA(g_main.list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
    SendMessageA(g_main.page, WM_COMMAND, CMD_REFRESH, 0);
}

void Click(int id) { SendDlgItemMessageA(g_main.page, id, BM_CLICK, 0, 0); }
bool Checked(int id) { return IsDlgButtonChecked(g_main.page, id) == BST_CHECKED; }

// Both tags of a file as the engine reads them back.
struct Tags {
    std::string v1[5];  // title, artist, album, year, comment
    int track = -1, genre = 255;
    bool hasV1 = false;
    std::vector<std::string> frameIds;
    std::string Frame(const char (&id)[5]) const { return frames.count(id) ? frames.at(id) : "?"; }
    std::map<std::string, std::string> frames;
};
Tags ReadTags(const std::string& path) {
    Tags tags;
    Audio audio;
    EXPECT_EQ(1, Open(audio.get(), path.c_str(), 0)) << path;
    tags.hasV1 = ReadId3v1(audio.get()) == 1;
    for (int field = kFieldTitle; field <= kFieldComment; field++) {
        char text[64];
        Id3v1Text(audio.get(), (Id3v1Field)field, text, sizeof text);
        tags.v1[field] = text;
    }
    tags.track = Id3v1Track(audio.get());
    tags.genre = audio->id3v1[kV1Genre];
    ReadId3v2(audio.get());
    for (uint32_t i = 0; i < audio->frameCount; i++) {
        uint32_t id = audio->frames[i].identifier;
        if (!id) continue;
        std::string name((const char*)&id, 4);
        char text[kPathSize] = "";
        FrameText(audio.get(), (int)i, text, sizeof text);
        tags.frameIds.push_back(name);
        tags.frames[name] = text;
    }
    return tags;
}

Bytes V2Tag(std::initializer_list<std::pair<const char*, std::string>> frames) {
    Bytes content;
    for (const auto& f : frames) {
        char id[5] = {};
        memcpy(id, f.first, 4);
        content =
            Cat({content, Frame23(id, f.first == std::string("COMM")
                                          ? Cat({Str(std::string("\0eng\0", 5)), Str(f.second)})
                                          : TextBody(f.second))});
    }
    return Tag(3, 0, content);
}

// Catches the system About box the hidden phrase opens (a modal loop of its own), keeps its
// texts and closes it.
std::wstring g_aboutTexts;
bool g_aboutSeen = false;
BOOL CALLBACK CollectText(HWND window, LPARAM) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    g_aboutTexts += text;
    g_aboutTexts += L"\n";
    return TRUE;
}
BOOL CALLBACK CloseAboutBox(HWND window, LPARAM) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (wcscmp(className, L"#32770") || !IsWindowVisible(window)) return TRUE;
    g_aboutSeen = true;
    CollectText(window, 0);
    EnumChildWindows(window, CollectText, 0);
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return FALSE;
}
void CALLBACK WatchForAboutBox(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_aboutSeen) EnumThreadWindows(GetCurrentThreadId(), CloseAboutBox, 0);
}

// ---- Make Tags ------------------------------------------------------------------------------

class BatchPagesMakeTags : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        ShowTab(kTabMakeTags);
    }
};

TEST_F(BatchPagesMakeTags, HelpTextAndButtonFollowTheSelection) {
    EXPECT_EQ(Utf8ToWide(Msg(kMsgMakeTagsHelp)).size(),
              (size_t)GetWindowTextLengthW(GetDlgItem(g_main.page, IDC_MAKE_HELP)));
    EXPECT_EQ("", Text(IDC_MAKE_MASK));
    EXPECT_FALSE(Enabled(IDC_MAKE_RUN));
    Put("a.mp3", kAudio);
    Select({0});
    EXPECT_TRUE(Enabled(IDC_MAKE_RUN));
}

// The codes of the mask decide which tags are written: upper case both, digits ID3v1 only,
// lower case ID3v2 only; a tag the mask does not name stays byte for byte.
TEST_F(BatchPagesMakeTags, MaskCodesDecideWhichTagsAreWritten) {
    const Bytes oldV2 = V2Tag({{"TIT2", "Old"}});
    const Bytes oldV1 = Id3v1Block("Old title", "Old artist");
    std::string both = Put("01. Artist - Title (other info).mp3", kAudio);
    std::string v1Only = Put("Band - Song.mp3", Cat({oldV2, kAudio}));
    std::string v2Only = Put("Band - Song.mp2", Cat({kAudio, oldV1}));
    std::string anyCase = Put("Singer FEAT Guest.mp3", kAudio);
    struct {
        int row;
        const char* mask;
    } runs[] = {{0, ">R. >A - >T (>N)"}, {1, ">1 - >2"}, {2, ">a - >t"}, {3, ">a feat >t"}};
    for (const auto& run : runs) {
        Select({run.row});
        Type(IDC_MAKE_MASK, run.mask);
        Click(IDC_MAKE_RUN);
    }
    EXPECT_TRUE(g_prompts.empty());

    Tags t = ReadTags(both);
    EXPECT_EQ(1, t.track);
    EXPECT_EQ("Artist", t.v1[kFieldArtist]);
    EXPECT_EQ("Title", t.v1[kFieldTitle]);
    EXPECT_EQ(std::vector<std::string>(std::begin(kKnownFrames), std::end(kKnownFrames)),
              t.frameIds);
    EXPECT_EQ("01", t.Frame("TRCK"));
    EXPECT_EQ("Artist", t.Frame("TPE1"));
    EXPECT_EQ("Title", t.Frame("TIT2"));
    EXPECT_EQ("", t.Frame("TALB"));

    Bytes bytes = ReadBytes(v1Only);
    EXPECT_EQ(oldV2, Slice(bytes, 0, oldV2.size()));
    t = ReadTags(v1Only);
    EXPECT_EQ("Band", t.v1[kFieldArtist]);
    EXPECT_EQ("Song", t.v1[kFieldTitle]);

    bytes = ReadBytes(v2Only);
    EXPECT_EQ(oldV1, Slice(bytes, bytes.size() - 128));
    t = ReadTags(v2Only);
    EXPECT_EQ("Band", t.Frame("TPE1"));
    EXPECT_EQ("Song", t.Frame("TIT2"));

    t = ReadTags(anyCase);
    EXPECT_EQ("Singer", t.Frame("TPE1"));
    EXPECT_EQ("Guest", t.Frame("TIT2"));
    EXPECT_FALSE(t.hasV1);
}

// Five files, the last four not matching: Yes saves what matched before the failing literal,
// No leaves the file alone, Cancel at the third ends the run with the rest untouched.
TEST_F(BatchPagesMakeTags, MismatchPromptYesNoCancel) {
    std::vector<std::string> paths;
    for (const char* name :
         {"05. Lead - Song.mp3", "07. Alpha.mp3", "08. Beta.mp3", "09. Gamma.mp3", "10. Delta.mp3"})
        paths.push_back(Put(name, kAudio));
    SelectAllRows();
    Type(IDC_MAKE_MASK, ">R. >A - >T");
    g_answers = {IDYES, IDNO, IDCANCEL};
    Click(IDC_MAKE_RUN);

    ASSERT_EQ(3u, g_prompts.size());
    EXPECT_TRUE(Contains(g_prompts[0].text, "File: \"" + paths[1] + "\""));
    EXPECT_TRUE(Contains(g_prompts[0].text, "Mask: \">R. >A - >T\""));
    EXPECT_TRUE(Contains(g_prompts[2].text, paths[3]));
    EXPECT_EQ(L"Making tags...", g_prompts[0].caption);
    EXPECT_EQ(g_main.hwnd, g_prompts[0].owner);
    EXPECT_EQ(L"", StatusText(kStatusActivity));  // the run's bar and text are gone

    EXPECT_EQ("Lead", ReadTags(paths[0]).Frame("TPE1"));
    Tags yes = ReadTags(paths[1]);
    EXPECT_EQ(7, yes.track);
    EXPECT_EQ("07", yes.Frame("TRCK"));
    EXPECT_EQ("", yes.Frame("TPE1"));
    EXPECT_EQ(12u, yes.frameIds.size());
    for (int i : {2, 3, 4}) EXPECT_EQ(kAudio, ReadBytes(paths[i])) << i;
}

// The hidden phrase opens the system About box, clears the mask and touches no file; the same
// text in another letter case is an ordinary mask.
TEST_F(BatchPagesMakeTags, HiddenPhraseShowsTheAboutBoxOnlyWhenExact) {
    std::string path = Put("Some name.mp3", kAudio);
    Select({0});
    UINT_PTR timer = SetTimer(nullptr, 0, 100, WatchForAboutBox);
    Type(IDC_MAKE_MASK, HiddenPhrase());
    Click(IDC_MAKE_RUN);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_aboutSeen);
    EXPECT_NE(std::wstring::npos, g_aboutTexts.find(Utf8ToWide(Msg(kMsgHiddenPhraseAbout))));
    EXPECT_EQ("", Text(IDC_MAKE_MASK));
    EXPECT_TRUE(g_prompts.empty());
    EXPECT_EQ(kAudio, ReadBytes(path));

    std::string variant = HiddenPhrase();
    for (char& c : variant)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    ASSERT_NE(variant, HiddenPhrase());
    g_aboutSeen = false;
    g_answers = {IDNO};
    Type(IDC_MAKE_MASK, variant);
    timer = SetTimer(nullptr, 0, 100, WatchForAboutBox);
    Click(IDC_MAKE_RUN);
    KillTimer(nullptr, timer);
    EXPECT_FALSE(g_aboutSeen);
    EXPECT_EQ(variant, Text(IDC_MAKE_MASK));
    EXPECT_EQ(kAudio, ReadBytes(path));
}

// A tag that cannot be written (its header claims more bytes than the file has) is reported
// with the write-error prompt; No ends the run before the next file.
TEST_F(BatchPagesMakeTags, FailedWriteIsReported) {
    Bytes cut = Cat({TagHeader(3, 0, 100000), kAudio});
    std::string bad = Put("A - B.mp3", cut);
    std::string next = Put("C - D.mp3", kAudio);
    SelectAllRows();
    Type(IDC_MAKE_MASK, ">a - >t");
    g_answers = {IDNO};
    Click(IDC_MAKE_RUN);
    ASSERT_EQ(1u, g_prompts.size());
    EXPECT_TRUE(Contains(g_prompts[0].text, "Error writing to file:\r\n\"A - B.mp3\""));
    EXPECT_EQ(L"Making tags...", g_prompts[0].caption);
    EXPECT_EQ(cut, ReadBytes(bad));
    EXPECT_EQ(kAudio, ReadBytes(next));
}

// ---- Rename Files ---------------------------------------------------------------------------

class BatchPagesRename : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        ShowTab(kTabRename);
    }
    void TearDown() override {
        SetSubfolderScan(0);
        PageTest::TearDown();
    }
    // Shows the test folder (and its subfolders) through the path box, as a user would, after
    // closing its drive's branch so that a folder made since the branch was opened is found.
    void ShowTestFolder() {
        SetSubfolderScan(1);
        std::string folder = dir.Path("x");
        folder.resize(folder.size() - 2);
        ShowFolderOf(folder);
    }
    std::string RowFullPath(int row) {
        char path[kPathSize] = "";
        RowPath(CurrentNode(), row, path);
        return path;
    }
};

TEST_F(BatchPagesRename, NamesFromTagsKeepExtensionAndContent) {
    const Bytes v2 = Cat({V2Tag({{"TRCK", "01"}, {"TPE1", "Artist"}, {"TIT2", "Title"}}), kAudio});
    const Bytes v1 = Cat({kAudio, Id3v1Block("Song", "", "", "", "", 3)});
    Put("track.MP3", v2);
    Put("other.mp3", v1);
    struct {
        int row;
        const char* mask;
        const char* name;
        const Bytes* bytes;
    } cases[] = {
        {0, ">R. >A - >T", "01. Artist - Title.MP3", &v2},
        {1, ">0 - >2", "3 - Song.mp3", &v1},
    };
    for (const auto& c : cases) {
        Select({c.row});
        Type(IDC_RENAME_MASK, c.mask);
        Click(IDC_RENAME_RUN);
        EXPECT_EQ(c.name, RowText(c.row));
        EXPECT_EQ(*c.bytes, ReadBytes(dir.Path(c.name))) << c.name;
    }
    EXPECT_EQ((std::vector<std::string>{"01. Artist - Title.MP3", "3 - Song.mp3"}), dir.Names());
    EXPECT_TRUE(g_prompts.empty());
}

// Names the file system refuses, a second file wanting a name already taken, and tag texts
// that would lead out of the folder all reach the failure prompt; the files keep their names
// and nothing appears outside the folder.
TEST_F(BatchPagesRename, RefusedNamesArePromptedAndNothingLeavesTheFolder) {
    Put("a.mp3", Cat({V2Tag({{"TIT2", "Same"}}), kAudio}));
    Put("b.mp3", Cat({V2Tag({{"TIT2", "Same"}}), kAudio}));
    Put("c.mp3", Cat({V2Tag({{"TIT2", "..\\Escaped"}}), kAudio}));
    Put("d.mp3", Cat({V2Tag({{"TIT2", "C:\\Escaped"}}), kAudio}));
    std::string parent = dir.Path("..\\Escaped.mp3");
    SelectAllRows();
    Type(IDC_RENAME_MASK, ">t");
    Click(IDC_RENAME_RUN);
    EXPECT_EQ((std::vector<std::string>{"Same.mp3", "b.mp3", "c.mp3", "d.mp3"}), dir.Names());
    EXPECT_FALSE(PathExists(parent));
    ASSERT_EQ(3u, g_prompts.size());
    EXPECT_TRUE(Contains(g_prompts[0].text, "Failed to rename file.\r\nFrom: \"" +
                                                dir.Path("b.mp3") + "\"\r\nTo: \"" +
                                                dir.Path("Same.mp3") + "\"\r\nContinue?"));
    // The To: line names the full path the file would have had.
    EXPECT_TRUE(Contains(g_prompts[1].text, "To: \"" + dir.Path("..\\Escaped.mp3") + "\""));
    EXPECT_EQ(L"Renaming files...", g_prompts[0].caption);
    EXPECT_EQ(g_main.hwnd, g_prompts[0].owner);

    // >H is no code: its characters go into the name, which Windows refuses; No ends the run.
    g_prompts.clear();
    g_answers = {IDNO};
    Type(IDC_RENAME_MASK, "x>H");
    Click(IDC_RENAME_RUN);
    ASSERT_EQ(1u, g_prompts.size());
    EXPECT_TRUE(Contains(g_prompts[0].text, "x>H.mp3"));
    EXPECT_EQ((std::vector<std::string>{"Same.mp3", "b.mp3", "c.mp3", "d.mp3"}), dir.Names());
}

// Names Windows refuses, some of which Wine would take: a reserved character, a control
// character, a device name before the extension, a folder part ending in a dot. Each is
// refused through the failure prompt with the path it would have had; no file moves.
TEST_F(BatchPagesRename, NamesWindowsRefusesAreRefusedOnEverySystem) {
    const char* const titles[] = {"a|b", "Tab\tName", "CON", "NUL", "Folder.\\Song"};
    for (size_t i = 0; i < sizeof titles / sizeof titles[0]; i++)
        Put(std::to_string(i) + ".mp3", Cat({V2Tag({{"TIT2", titles[i]}}), kAudio}));
    CreateDirectoryW(Utf8ToWide(dir.Path("Folder.")).c_str(), nullptr);
    const std::vector<std::string> before = dir.Names();
    SelectAllRows();
    Type(IDC_RENAME_MASK, ">t");
    Click(IDC_RENAME_RUN);
    EXPECT_EQ(before, dir.Names());
    ASSERT_EQ(5u, g_prompts.size());
    for (size_t i = 0; i < g_prompts.size(); i++) {
        SCOPED_TRACE(titles[i]);
        EXPECT_TRUE(Contains(g_prompts[i].text,
                             "Failed to rename file.\r\nFrom: \"" +
                                 dir.Path(std::to_string(i) + ".mp3") + "\"\r\nTo: \"" +
                                 dir.Path(std::string(titles[i]) + ".mp3") + "\"\r\nContinue?"));
        EXPECT_EQ(std::to_string(i) + ".mp3", RowText((int)i));
    }
}

// A '/' from a tag would move the file into a folder of that name, and a title of 251
// characters makes a path longer than the program can open again: both are refused through the
// failure prompt, showing where the file would have gone, and the files stay as they were.
TEST_F(BatchPagesRename, SlashFromATagAndOverlongPathsAreRefused) {
    const Bytes slash = Cat({V2Tag({{"TIT2", "AC/DC"}}), kAudio});
    const std::string title(251, 't');
    const Bytes overlong = Cat({V2Tag({{"TIT2", title}}), kAudio});
    CreateDirectoryW(Utf8ToWide(dir.Path("AC")).c_str(), nullptr);
    Put("a.mp3", slash);
    Put("b.mp3", overlong);
    SelectAllRows();
    Type(IDC_RENAME_MASK, ">t");
    Click(IDC_RENAME_RUN);
    ASSERT_EQ(2u, g_prompts.size());
    EXPECT_TRUE(Contains(g_prompts[0].text, "To: \"" + dir.Path("AC") + "/DC.mp3\""));
    EXPECT_TRUE(Contains(g_prompts[1].text, "To: \"" + dir.Path(title + ".mp3") + "\""));
    EXPECT_EQ((std::vector<std::string>{"AC", "a.mp3", "b.mp3"}), dir.Names());
    EXPECT_FALSE(PathExists(dir.Path("AC\\DC.mp3")));
    EXPECT_EQ(slash, ReadBytes(dir.Path("a.mp3")));
    EXPECT_EQ(overlong, ReadBytes(dir.Path("b.mp3")));
    EXPECT_EQ("a.mp3", RowText(0));
    EXPECT_EQ("b.mp3", RowText(1));
}

// A name too long to be a file name, or a path past the system's limit, is reported with the
// whole path it would have had and the reason: the limit of 259 characters, in the interface's
// language. A refusal for another reason does not speak of length.
TEST_F(BatchPagesRename, TooLongNameIsShownWithItsFolderAndTheLimit) {
    const size_t folderUnits = Utf16Length(dir.Path("x").c_str()) - 1;  // with its separator
    const std::string name(300, 't'), path(260 - folderUnits - 4, 'p');
    Put("e.mp3", Cat({V2Tag({{"TIT2", name}}), kAudio}));
    Put("f.mp3", Cat({V2Tag({{"TIT2", path}}), kAudio}));  // a path of 260 units
    Put("g.mp3", Cat({V2Tag({{"TIT2", "a|b"}}), kAudio}));
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        SendMessageW(g_main.hwnd, WM_COMMAND,
                     language ? CMD_LANGUAGE_RUSSIAN : CMD_LANGUAGE_ENGLISH, 0);
        ShowTab(kTabRename);
        g_prompts.clear();
        SelectAllRows();
        Type(IDC_RENAME_MASK, ">t");
        Click(IDC_RENAME_RUN);
        ASSERT_EQ(3u, g_prompts.size());
        EXPECT_TRUE(Contains(g_prompts[0].text, "\"" + dir.Path(name + ".mp3") + "\""));
        EXPECT_TRUE(Contains(g_prompts[1].text, "\"" + dir.Path(path + ".mp3") + "\""));
        const std::string limit = language ? "длиннее 259 символов" : "longer than 259 characters";
        EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(Utf8ToWide(limit)));
        EXPECT_NE(std::wstring::npos, g_prompts[1].text.find(Utf8ToWide(limit)));
        EXPECT_EQ(std::wstring::npos, g_prompts[2].text.find(Utf8ToWide(limit)));
        EXPECT_EQ((std::vector<std::string>{"e.mp3", "f.mp3", "g.mp3"}), dir.Names());
    }
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_ENGLISH, 0);
}

// A name that changes only in letter case is given on the disk, not only reported: Wine's move
// says it did such a rename without doing it. The row and the file agree afterwards.
TEST_F(BatchPagesRename, ANameThatChangesOnlyInCaseIsGivenOnTheDisk) {
    const Bytes bytes = Cat({V2Tag({{"TIT2", "Song"}}), kAudio});
    Put("song.mp3", bytes);
    Put("b.MP3", Cat({V2Tag({{"TIT2", "B"}}), kAudio}));
    SelectAllRows();
    Type(IDC_RENAME_MASK, ">t");
    Click(IDC_RENAME_RUN);
    EXPECT_TRUE(g_prompts.empty());
    EXPECT_EQ((std::vector<std::string>{"B.MP3", "Song.mp3"}), NamesIn(dir.Dir().u8string()));
    EXPECT_EQ("Song.mp3", RowText(0));
    EXPECT_EQ("B.MP3", RowText(1));
    EXPECT_EQ(bytes, ReadFileAt(PathIn(dir, "Song.mp3")));
}

// A size in a name carries the unit of the interface language, whatever the system's code
// page: the Russian unit is a name like any other.
TEST_F(BatchPagesRename, SizeUnitGoesIntoTheNameInTheInterfaceLanguage) {
    Put("s.mp3", Cat({V2Tag({{"TIT2", "x"}}), Repeat(0, 5000)}));
    Select({0});
    Type(IDC_RENAME_MASK, ">i");
    Click(IDC_RENAME_RUN);
    EXPECT_EQ("4 KB.mp3", RowText(0));

    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_RUSSIAN, 0);
    Select({0});
    Type(IDC_RENAME_MASK, ">i");
    Click(IDC_RENAME_RUN);
    EXPECT_EQ("4 КБ.mp3", RowText(0));
    EXPECT_TRUE(g_prompts.empty());
    EXPECT_EQ((std::vector<std::string>{"4 КБ.mp3"}), NamesIn(dir.Dir().u8string()));
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_ENGLISH, 0);
}

// A file found in a subfolder is renamed within it; a backslash in a tag moves a file into an
// existing subfolder, and its row then leads to where the file now is.
TEST_F(BatchPagesRename, SubfoldersAreKept) {
    CreateDirectoryW(Utf8ToWide(dir.Path("CD1")).c_str(), nullptr);
    WriteBytes(dir.Path("CD1\\x.mp3"), Cat({V2Tag({{"TIT2", "Inner"}}), kAudio}));
    WriteBytes(dir.Path("top.mp3"), Cat({V2Tag({{"TIT2", "CD1\\Moved"}}), kAudio}));
    ShowTestFolder();
    ASSERT_EQ(2, RowCount());
    SelectAllRows();
    Type(IDC_RENAME_MASK, ">t");
    Click(IDC_RENAME_RUN);
    EXPECT_TRUE(g_prompts.empty());
    EXPECT_TRUE(PathExists(dir.Path("CD1\\Inner.mp3")));
    EXPECT_TRUE(PathExists(dir.Path("CD1\\Moved.mp3")));
    EXPECT_EQ((std::vector<std::string>{"CD1"}), dir.Names());
    int inner = RowNamed("Inner.mp3"), moved = RowNamed("Moved.mp3");
    ASSERT_GE(inner, 0);
    ASSERT_GE(moved, 0);
    EXPECT_EQ(dir.Path("CD1\\Inner.mp3"), RowFullPath(inner));
    EXPECT_EQ(dir.Path("CD1\\Moved.mp3"), RowFullPath(moved));
}

// A subfolder of one or two characters is a folder's name like any other: after a rename in
// it, the row's subfolder is "CD", as the scan gives it, not "CD\".
TEST_F(BatchPagesRename, ShortSubfolderNamesStayFolderNames) {
    for (const char* folder : {"CD", "1"}) {
        CreateDirectoryW(Utf8ToWide(dir.Path(folder)).c_str(), nullptr);
        WriteBytes(dir.Path(std::string(folder) + "\\x.mp3"),
                   Cat({V2Tag({{"TIT2", std::string("In ") + folder}}), kAudio}));
    }
    ShowTestFolder();
    ASSERT_EQ(2, RowCount());
    SelectAllRows();
    Type(IDC_RENAME_MASK, ">t");
    Click(IDC_RENAME_RUN);
    EXPECT_TRUE(g_prompts.empty());
    for (const char* folder : {"CD", "1"}) {
        int row = RowNamed(std::string("In ") + folder + ".mp3");
        ASSERT_GE(row, 0) << folder;
        EXPECT_STREQ(folder, RowFolderText(RowData(row)->folder));
        EXPECT_EQ(dir.Path(std::string(folder) + "\\In " + folder + ".mp3"), RowFullPath(row));
    }
}

// ---- Copy Tags ------------------------------------------------------------------------------

class BatchPagesCopyTags : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        ShowTab(kTabCopyTags);
    }
};

const int kBoxes[] = {IDC_COPY_TRACK, IDC_COPY_TITLE, IDC_COPY_ARTIST, IDC_COPY_ALBUM,
                      IDC_COPY_YEAR,  IDC_COPY_GENRE, IDC_COPY_COMMENT};

TEST_F(BatchPagesCopyTags, SelectAllAndFreshStateAfterPageSwitch) {
    EXPECT_TRUE(Checked(IDC_COPY_FROM_V1));
    EXPECT_FALSE(Enabled(IDC_COPY_RUN));
    Click(IDC_COPY_TO_V1);
    Click(IDC_COPY_SELECT_ALL);
    for (int id : kBoxes) EXPECT_TRUE(Checked(id)) << id;
    ShowTab(kTabId3v1);
    ShowTab(kTabCopyTags);
    EXPECT_TRUE(Checked(IDC_COPY_FROM_V1));
    EXPECT_FALSE(Checked(IDC_COPY_TO_V1));
    for (int id : kBoxes) EXPECT_FALSE(Checked(id)) << id;
}

TEST_F(BatchPagesCopyTags, FromId3v1) {
    std::string noV2 =
        Put("a.mp3", Cat({kAudio, Id3v1Block("Title", "Artist", "Album", "1999", "Note", 7, 17)}));
    std::string noGenre =
        Put("b.mp3",
            Cat({V2Tag({{"TCON", "Jazz"}}), kAudio, Id3v1Block("T2", "", "", "", "", -1, 255)}));
    SelectAllRows();
    Click(IDC_COPY_SELECT_ALL);
    Click(IDC_COPY_RUN);
    EXPECT_TRUE(g_prompts.empty());
    Tags a = ReadTags(noV2);
    EXPECT_EQ(std::vector<std::string>(std::begin(kKnownFrames), std::end(kKnownFrames)),
              a.frameIds);
    EXPECT_EQ("7", a.Frame("TRCK"));
    EXPECT_EQ("Title", a.Frame("TIT2"));
    EXPECT_EQ("Artist", a.Frame("TPE1"));
    EXPECT_EQ("Album", a.Frame("TALB"));
    EXPECT_EQ("1999", a.Frame("TYER"));
    EXPECT_EQ("(17)Rock", a.Frame("TCON"));
    EXPECT_EQ("Note", a.Frame("COMM"));
    Tags b = ReadTags(noGenre);
    EXPECT_EQ("Jazz", b.Frame("TCON"));
    EXPECT_EQ("T2", b.Frame("TIT2"));
}

TEST_F(BatchPagesCopyTags, ToId3v1) {
    const std::string forty(40, 't'), thirty(30, 'c');
    std::string noV2 = Put("a.mp3", Cat({kAudio, Id3v1Block("Old", "Keep")}));
    std::string full =
        Put("b.mp3", Cat({V2Tag({{"TIT2", forty}, {"COMM", thirty}, {"TCON", "(17)Rock"}}), kAudio,
                          Id3v1Block("Old", "Keep", "", "", "", 5)}));
    SelectAllRows();
    Click(IDC_COPY_TO_V1);
    for (int id : {IDC_COPY_TITLE, IDC_COPY_COMMENT, IDC_COPY_GENRE}) Click(id);
    Click(IDC_COPY_RUN);
    EXPECT_TRUE(g_prompts.empty());
    Tags a = ReadTags(noV2);
    EXPECT_EQ("", a.v1[kFieldTitle]);
    EXPECT_EQ("Keep", a.v1[kFieldArtist]);
    EXPECT_EQ(255, a.genre);
    EXPECT_TRUE(a.frameIds.empty());  // only the ID3v1 block is written
    Tags b = ReadTags(full);
    EXPECT_EQ(forty.substr(0, 30), b.v1[kFieldTitle]);
    EXPECT_EQ("Keep", b.v1[kFieldArtist]);
    EXPECT_EQ(thirty.substr(0, 28), b.v1[kFieldComment]);
    EXPECT_EQ(5, b.track);
    EXPECT_EQ(17, b.genre);
}

}  // namespace
