// Names and tag texts in every script through the tag pages, Make Tags, Rename Files, Copy Tags
// and the playback panel, on whatever code page the system has: these suites run on a Western
// (1252) and on a Russian (1251) system. The folder is one a user of today's taggers has: names
// in Latin with accents, Cyrillic, Japanese and an emoji, each file with its artist and title in
// a UTF-16 ID3v2.3 tag. Only the ID3v1 block depends on the code page; its bytes are checked per
// code page, with "?" exactly where the code page lacks a character.
//
// What the pages wrote is also left in the build tree (VELMORA_READER_CHECK_DIR), with what an
// independent reader must find there; CTest's unicode_files_check reads it with mutagen.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "browser/file_list.h"
#include "playback/plugin_host.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "tags/text_convert.h"
#include "plugin_harness.h"
#include "test_support.h"
#include "window_test_support.h"

using namespace vt;

namespace {

const Bytes kAudio = MpegFrames(kMp3Header128, 3);

// One file of the folder: its name is "artist - title.mp3".
struct Song {
    const char* artist;
    const char* title;
    // The ID3v1 forms of artist and title in code pages 1252 and 1251.
    const char* artist1252;
    const char* title1252;
    const char* artist1251;
    const char* title1251;
};

const Song kSongs[] = {
    {"plain", "Song", "plain", "Song", "plain", "Song"},
    {"Sigur Rós", "Hoppípolla", "Sigur R\xF3s", "Hopp\xEDpolla", "Sigur R?s", "Hopp?polla"},
    {"Кино", "Группа крови", "????", "?????? ?????", "\xCA\xE8\xED\xEE",
     "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8"},
    {"坂本龍一", "Energy Flow", "????", "Energy Flow", "????", "Energy Flow"},
    // One character beyond the Basic Multilingual Plane: a surrogate pair, one "?".
    {"Smile 😀", "Face", "Smile ?", "Face", "Smile ?", "Face"},
};

std::string NameOf(const Song& song) {
    return std::string(song.artist) + " - " + song.title + ".mp3";
}

// The ID3v1 forms of a song on this system; false on a code page these tests do not know.
bool Id3v1Forms(const Song& song, std::string* artist, std::string* title) {
    switch (GetACP()) {
        case 1252: *artist = song.artist1252, *title = song.title1252; return true;
        case 1251: *artist = song.artist1251, *title = song.title1251; return true;
    }
    return false;
}

// A text frame body in UTF-16 with its byte-order mark (encoding 1), as today's taggers write.
Bytes Utf16Body(const std::string& text) {
    Bytes body = {1, 0xFF, 0xFE};
    for (char16_t unit : Utf8ToUtf16(text.c_str())) {
        body.push_back((uint8_t)(unit & 0xFF));
        body.push_back((uint8_t)(unit >> 8));
    }
    return body;
}

Bytes TaggedAudio(const Song& song) {
    return Cat({Tag(3, 0,
                    Cat({Frame23("TPE1", Utf16Body(song.artist)),
                         Frame23("TIT2", Utf16Body(song.title))})),
                kAudio});
}

// A text field of the file's ID3v1 block as stored: its bytes up to the first zero.
std::string StoredId3v1(const std::string& path, int offset, int width) {
    Bytes bytes = ReadFileAt(path);
    if (bytes.size() < (size_t)kId3v1Size) return "(no block)";
    const char* block = (const char*)bytes.data() + bytes.size() - kId3v1Size;
    if (std::memcmp(block, "TAG", 3) != 0) return "(no block)";
    return std::string(block + offset, strnlen(block + offset, width));
}

// The engine's UTF-8 text of a frame, "(none)" without it.
std::string FrameOf(const std::string& path, const char (&id)[5]) {
    Audio audio;
    if (!Open(audio.get(), path.c_str(), 0) || !ReadId3v2(audio.get())) return "(none)";
    char text[kPathSize] = "";
    if (FindFrameText(audio.get(), FrameId(id), text, sizeof text) < 0) return "(none)";
    return text;
}

void ClickPageButton(int id) { SendDlgItemMessageW(g_main.page, id, BM_CLICK, 0, 0); }

// What an independent reader must find in the files a test leaves in
// VELMORA_READER_CHECK_DIR\cp<code page>\<test>\, one "name<TAB>key<TAB>value" line each in
// expected.tsv (UTF-8). Keys: a frame identifier (its text), v1.title and v1.artist (the
// block's bytes, in hexadecimal), or "file" (the file exists).
class ReaderCheck {
  public:
    explicit ReaderCheck(const char* test) {
        folder_ = std::string(VELMORA_READER_CHECK_DIR) + "\\cp" + std::to_string(GetACP());
        CreateDirectoryW(Utf8ToWide(VELMORA_READER_CHECK_DIR).c_str(), nullptr);
        CreateDirectoryW(Utf8ToWide(folder_).c_str(), nullptr);
        folder_ += std::string("\\") + test;
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::u8path(folder_), ignored);
        CreateDirectoryW(Utf8ToWide(folder_).c_str(), nullptr);
    }
    ~ReaderCheck() {
        std::ofstream out(std::filesystem::u8path(folder_ + "\\expected.tsv"), std::ios::binary);
        out << lines_;
    }
    // Leaves a copy of the file at path for the reader.
    void Keep(const std::string& path, const std::string& name) {
        EXPECT_TRUE(
            CopyFileW(Utf8ToWide(path).c_str(), Utf8ToWide(folder_ + "\\" + name).c_str(), FALSE))
            << name;
        Expect(name, "file", "");
    }
    void Expect(const std::string& name, const std::string& key, const std::string& value) {
        lines_ += name + "\t" + key + "\t" + value + "\n";
    }
    // The ID3v1 field's bytes as the reader is to find them.
    void ExpectId3v1(const std::string& name, const char* key, const std::string& bytes) {
        static const char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : bytes) hex += {kDigits[c >> 4], kDigits[c & 15]};
        Expect(name, key, hex);
    }

  private:
    std::string folder_;
    std::string lines_;
};

// The file's ID3v1 artist and title hold the code page's form of the song's, on the code pages
// these tests know; the reader is to find the same.
void ExpectId3v1Forms(const Song& song, const std::string& path, ReaderCheck* check) {
    std::string artist, title;
    if (!Id3v1Forms(song, &artist, &title)) return;
    EXPECT_EQ(artist, StoredId3v1(path, kV1Artist, 30));
    EXPECT_EQ(title, StoredId3v1(path, kV1Title, 30));
    check->ExpectId3v1(NameOf(song), "v1.artist", artist);
    check->ExpectId3v1(NameOf(song), "v1.title", title);
}

class UnicodeFolder : public PageTest {
  protected:
    // Puts the folder's files (tagged or not) into the list, in kSongs order.
    void PutSongs(bool tagged) {
        for (const Song& song : kSongs)
            paths_.push_back(Put(NameOf(song), tagged ? TaggedAudio(song) : kAudio));
    }
    void SelectAll() {
        LVITEMW state = {};
        state.stateMask = state.state = LVIS_SELECTED;
        SendMessageW(g_main.list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
        SendMessageW(g_main.page, WM_COMMAND, CMD_REFRESH, 0);
    }
    std::vector<std::string> paths_;
};

// ---- the tag pages ----------------------------------------------------------------------

class UnicodeTagPages : public UnicodeFolder {};

// A year typed on each page goes into every file of the folder with no prompt; the texts in
// other scripts stay whole in the ID3v2 tag, and the page shows the Japanese artist as it is.
TEST_F(UnicodeTagPages, EachPageSavesEveryFile) {
    PutSongs(true);
    ReaderCheck check("UnicodeTagPages");
    ShowTab(kTabId3v2);
    Select({3});
    EXPECT_EQ(Utf8ToWide("坂本龍一"), WindowText(GetDlgItem(g_main.page, IDC_V2_ARTIST)));
    SelectAll();
    Type(IDC_V2_YEAR, "2002");
    ClickPageButton(IDC_V2_SAVE);
    ShowTab(kTabId3v1);
    SelectAll();
    ClickPageButton(IDC_V1_TAG);  // the files have no block yet: the box asks for one
    ASSERT_EQ(BST_CHECKED, IsDlgButtonChecked(g_main.page, IDC_V1_TAG));
    Type(IDC_V1_YEAR, "2001");
    ClickPageButton(IDC_V1_SAVE);
    EXPECT_TRUE(g_prompts.empty());
    for (size_t i = 0; i < paths_.size(); i++) {
        const Song& song = kSongs[i];
        SCOPED_TRACE(NameOf(song));
        EXPECT_EQ("2002", FrameOf(paths_[i], "TYER"));
        EXPECT_EQ(song.artist, FrameOf(paths_[i], "TPE1"));
        EXPECT_EQ(song.title, FrameOf(paths_[i], "TIT2"));
        EXPECT_EQ("2001", StoredId3v1(paths_[i], kV1Year, 4));
        check.Keep(paths_[i], NameOf(song));
        check.Expect(NameOf(song), "TYER", "2002");
        check.Expect(NameOf(song), "TPE1", song.artist);
        check.Expect(NameOf(song), "TIT2", song.title);
    }
}

// ---- Make Tags ----------------------------------------------------------------------------

class UnicodeMakeTags : public UnicodeFolder {
  protected:
    void SetUp() override {
        UnicodeFolder::SetUp();
        ShowTab(kTabMakeTags);
    }
};

// ">A - >T" fills both tags from the names: the frames hold the texts whole, the ID3v1 block
// the code page's form with "?" only for what the code page lacks.
TEST_F(UnicodeMakeTags, FillsBothTagsFromNamesInEveryScript) {
    PutSongs(false);
    ReaderCheck check("UnicodeMakeTags");
    SelectAll();
    Type(IDC_MAKE_MASK, ">A - >T");
    ClickPageButton(IDC_MAKE_RUN);
    EXPECT_TRUE(g_prompts.empty());
    for (size_t i = 0; i < paths_.size(); i++) {
        const Song& song = kSongs[i];
        SCOPED_TRACE(NameOf(song));
        EXPECT_EQ(song.artist, FrameOf(paths_[i], "TPE1"));
        EXPECT_EQ(song.title, FrameOf(paths_[i], "TIT2"));
        check.Keep(paths_[i], NameOf(song));
        check.Expect(NameOf(song), "TPE1", song.artist);
        check.Expect(NameOf(song), "TIT2", song.title);
        ExpectId3v1Forms(song, paths_[i], &check);
    }
}

// A mask's literal text matches the name without regard to case in Cyrillic, Greek and
// accented Latin, as the system folds letters.
TEST_F(UnicodeMakeTags, LiteralsMatchInAnyCaseOfAnyScript) {
    const struct {
        const char* name;
        const char* mask;
        const char* artist;
        const char* title;
    } cases[] = {
        {"Кино ПРОТИВ Аквариума.mp3", ">a против >t", "Кино", "Аквариума"},
        {"Άλφα ΚΑΙ Ωμέγα.mp3", ">a και >t", "Άλφα", "Ωμέγα"},
        {"Édith ÉT Étienne.mp3", ">a ét >t", "Édith", "Étienne"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRows();
        std::string path = Put(c.name, kAudio);
        Select({0});
        Type(IDC_MAKE_MASK, c.mask);
        ClickPageButton(IDC_MAKE_RUN);
        EXPECT_TRUE(g_prompts.empty());
        EXPECT_EQ(c.artist, FrameOf(path, "TPE1"));
        EXPECT_EQ(c.title, FrameOf(path, "TIT2"));
    }
}

// ---- Rename Files -------------------------------------------------------------------------

class UnicodeRename : public UnicodeFolder {
  protected:
    void SetUp() override {
        UnicodeFolder::SetUp();
        ShowTab(kTabRename);
    }
    void Rename(const char* mask) {
        SelectAll();
        Type(IDC_RENAME_MASK, mask);
        ClickPageButton(IDC_RENAME_RUN);
    }
};

// The names made from the tags are the names the folder had; the files keep their bytes.
TEST_F(UnicodeRename, NamesFromTagsInEveryScriptAndBack) {
    PutSongs(true);
    std::vector<std::string> names, titled;
    for (const Song& song : kSongs) {
        names.push_back(NameOf(song));
        titled.push_back(std::string(song.title) + ".mp3");
    }
    std::sort(names.begin(), names.end());
    std::sort(titled.begin(), titled.end());
    Rename(">t");
    const std::string folder = dir.Dir().u8string();
    EXPECT_EQ(titled, NamesIn(folder));
    Rename(">A - >T");
    EXPECT_EQ(names, NamesIn(folder));
    EXPECT_TRUE(g_prompts.empty());
    for (const Song& song : kSongs) {
        EXPECT_EQ(TaggedAudio(song), ReadFileAt(PathIn(dir, NameOf(song)))) << NameOf(song);
        int row = -1;
        for (int r = 0; r < RowCount(); r++)
            if (RowText(r) == NameOf(song)) row = r;
        EXPECT_GE(row, 0) << NameOf(song) << " shows in its row";
    }
}

// ---- Copy Tags ----------------------------------------------------------------------------

class UnicodeCopyTags : public UnicodeFolder {
  protected:
    void SetUp() override {
        UnicodeFolder::SetUp();
        ShowTab(kTabCopyTags);
    }
};

// Copying the UTF-16 frames to ID3v1 gives the code page's form, "?" only where it lacks a
// character; the frames stay as they were.
TEST_F(UnicodeCopyTags, ToId3v1GivesTheCodePagesForm) {
    PutSongs(true);
    ReaderCheck check("UnicodeCopyTags");
    SelectAll();
    ClickPageButton(IDC_COPY_TO_V1);
    ClickPageButton(IDC_COPY_TITLE);
    ClickPageButton(IDC_COPY_ARTIST);
    ClickPageButton(IDC_COPY_RUN);
    EXPECT_TRUE(g_prompts.empty());
    for (size_t i = 0; i < paths_.size(); i++) {
        const Song& song = kSongs[i];
        SCOPED_TRACE(NameOf(song));
        EXPECT_EQ(TaggedAudio(song), Slice(ReadFileAt(paths_[i]), 0, TaggedAudio(song).size()));
        check.Keep(paths_[i], NameOf(song));
        check.Expect(NameOf(song), "TPE1", song.artist);
        ExpectId3v1Forms(song, paths_[i], &check);
    }
}

// ---- playback -----------------------------------------------------------------------------

class UnicodePlayback : public UnicodeFolder {
  protected:
    void TearDown() override {
        SendMessageW(g_main.panel, WM_COMMAND, IDC_STOP, 0);
        UnicodeFolder::TearDown();
    }
};

// A file named in Japanese plays from the panel: the plug-in finds its length and its stream.
TEST_F(UnicodePlayback, AFileNamedInJapanesePlays) {
    ASSERT_EQ(1, PlayerBothLoaded(g_player)) << "the plug-in libraries did not load";
    Put("坂本龍一 - Energy Flow.mp3", ReadBytes(vp::Fixture("cbr.mp3")));
    Select({0});
    HWND slider = GetDlgItem(g_main.panel, IDC_PLAY_POSITION);
    // The input library times the file off the window's thread.
    EXPECT_TRUE(vp::WaitFor(
        [slider] {
            Pump();
            return SendMessageW(slider, TBM_GETRANGEMAX, 0, 0) > 0;
        },
        5000));
    const int length = (int)SendMessageW(slider, TBM_GETRANGEMAX, 0, 0);
    EXPECT_NEAR(3000, length, 200) << "the length comes from the plug-in, through the path";
    SendMessageW(GetDlgItem(g_main.panel, IDC_PLAY), BM_CLICK, 0, 0);
    ASSERT_NE(0, PlayerIsPlaying(g_player));
    EXPECT_TRUE(vp::WaitFor(
        [] {
            Pump();
            return PlayerPosition(g_player) > 500;
        },
        3000));
}

}  // namespace
