// Nothing is lost when a save goes wrong or the session ends in the middle of it, driven
// through the ID3v2 page of the real main window: ReWrite is one swap wherever the file layer
// fails, a tag read only in part is never written back, a swap the system leaves half way keeps
// both files and the next scan of the folder puts the original back, and a log-off during a
// run stops it after the file in hand with the settings stored.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/settings.h"
#include "batch/undo.h"
#include "resources/resource_ids.h"
#include "shell/app_settings.h"
#include "shell/main_window.h"
#include "tags/audio_file.h"
#include "tags/file_io.h"
#include "tags/tag_internal.h"
#include "tags/text_convert.h"
#include "test_support.h"
#include "window_test_support.h"

using namespace vt;

namespace {

const Bytes kAudio = Cat({MpegFrames(kMp3Header128, 30), Id3v1Block("v1")});

void Click(int id) {
    SendMessageW(g_main.page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 (LPARAM)GetDlgItem(g_main.page, id));
}

void ClickBox(int id) { SendDlgItemMessageW(g_main.page, id, BM_CLICK, 0, 0); }

std::string TitleOf(const std::string& path) {
    Audio audio;
    if (!Open(audio.get(), path.c_str(), 0) || !ReadId3v2(audio.get())) return "";
    return FrameTextOf(audio.get(), "TIT2");
}

// A tag with frames the page does not show, which a save must keep.
Bytes RichTag() {
    return Tag(3, 0,
               Cat({Frame23("TIT2", TextBody("Old")),
                    Frame23("TXXX", Cat({Bytes{0}, Str("mood"), Bytes{0}, Str("calm")})),
                    Frame23("PRIV", Noise(300, 7))}),
               1000);
}

class SafeWritesTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        ShowTab(kTabId3v2);
    }
    void TearDown() override {
        FileFaultArm(0);
        TagAllocFaultArm(0);
        FileReplaceHalfWayArm(0, 0);
        PageTest::TearDown();
    }
    // The shown file's title set and saved with the ReWrite box ticked or not (the tag box
    // ticked, so that a file without a tag gets one); the file-layer calls the save made.
    int SaveTitle(const char* title, bool rewrite, const std::function<void()>& armed = nullptr) {
        Select({0});
        TickTagBox();
        if (rewrite) ClickBox(IDC_V2_REWRITE);
        Type(IDC_V2_TITLE, title);
        if (armed) armed();
        Click(IDC_V2_SAVE);
        const int calls = FileFaultCalls();
        FileFaultArm(0);
        TagAllocFaultArm(0);
        FileReplaceHalfWayArm(0, 0);
        return calls;
    }
    // Showing a file without a tag unticks the tag box, and a save then removes the tag.
    static void TickTagBox() {
        if (IsDlgButtonChecked(g_main.page, IDC_V2_TAG) != BST_CHECKED) ClickBox(IDC_V2_TAG);
    }
};

// The file layer fails at each of its calls in turn during a ReWrite: every time, the file is
// its state before or after, never without its tag (as the removal of the old tag in a swap of
// its own, then a second swap with the new one, left it when the second failed).
TEST_F(SafeWritesTest, ReWriteLeavesTheFileBeforeOrAfterWhereverItFails) {
    const Bytes original = Cat({RichTag(), kAudio});
    const std::string path = Put("r.mp3", original);
    const int calls = SaveTitle("New", true, [] { FileFaultArm(0); });
    const Bytes after = ReadFileAt(path);
    ASSERT_NE(original, after);
    ASSERT_EQ("New", TitleOf(path));
    ASSERT_GT(calls, 10);
    int failed = 0;
    for (int nth = 1; nth <= calls; ++nth) {
        ASSERT_TRUE(WriteFileAt(path, original));
        g_prompts.clear();
        SaveTitle("New", true, [nth] { FileFaultArm(nth); });
        const Bytes now = ReadFileAt(path);
        EXPECT_TRUE(now == original || now == after) << "fault at call " << nth << " of " << calls;
        EXPECT_EQ(std::vector<std::string>{"r.mp3"}, NamesIn(dir.Dir().u8string()))
            << "fault at call " << nth;
        failed += now == original;
    }
    EXPECT_GT(failed, 0);  // the faults did reach the write
}

// Memory runs out while the page's save reads the tag: the save says why it writes nothing,
// and the frames the page does not show stay in the file.
TEST_F(SafeWritesTest, ATagNotReadWholeIsNotSavedAndThePromptSaysWhy) {
    const Bytes original = Cat({RichTag(), kAudio});
    const std::string path = Put("p.mp3", original);
    // Without the undo journal the save's read of the tag makes the run's first allocations
    // (the journal, when it records, reads the tag regions first): a copy of the tag's bytes,
    // which the read does without when memory runs out, then the frame list, which it cannot.
    CloseUndoJournal();
    for (bool rewrite : {false, true}) {
        g_prompts.clear();
        SaveTitle("New", rewrite, [] { TagAllocFaultArm(2); });  // the save's frame list
        EXPECT_EQ(original, ReadFileAt(path)) << (rewrite ? "ReWrite" : "Save");
        ASSERT_EQ(1u, g_prompts.size()) << (rewrite ? "ReWrite" : "Save");
        EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(L"\"p.mp3\""));
        EXPECT_NE(std::wstring::npos,
                  g_prompts[0].text.find(Utf8ToWide(Msg(kMsgTagNotReadWhole))))
            << WideToUtf8(g_prompts[0].text.c_str());
        EXPECT_EQ(L"Writing ID3v2 Tags...", g_prompts[0].caption);
    }
    ASSERT_EQ(1, OpenUndoJournal());
    // Read whole, the same save goes through and keeps those frames.
    SaveTitle("New", false);
    EXPECT_EQ("New", TitleOf(path));
    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
    ReadId3v2(audio.get());
    EXPECT_GE(FindFrame(audio.get(), FrameId("PRIV"), 0), 0);
    EXPECT_GE(FindFrame(audio.get(), FrameId("TXXX"), 0), 0);
}

// The system's swap stops half way and the original cannot be moved back: the prompt names
// where the original is, both files stay, and showing the folder again puts it back.
TEST_F(SafeWritesTest, ASwapLeftHalfWayKeepsBothFilesAndTheScanPutsTheOriginalBack) {
    const std::string folder = dir.Dir().u8string();
    const std::string path = Put("h.mp3", kAudio);  // its first tag moves the audio
    SaveTitle("New", false, [] { FileReplaceHalfWayArm(1, 1); });
    const std::string backup = PathIn(dir, "~velmora-h.mp3.tmp.old");
    ASSERT_EQ(1u, g_prompts.size());
    EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(Utf8ToWide(backup)))
        << WideToUtf8(g_prompts[0].text.c_str());
    EXPECT_EQ((std::vector<std::string>{"~velmora-h.mp3.tmp", "~velmora-h.mp3.tmp.old"}),
              NamesIn(folder));
    EXPECT_EQ(kAudio, ReadFileAt(backup));

    ShowFolderOf(folder);
    EXPECT_EQ(std::vector<std::string>{"h.mp3"}, NamesIn(folder));
    EXPECT_EQ(kAudio, ReadFileAt(path));
    ASSERT_EQ(1, RowCount());
    EXPECT_EQ("h.mp3", RowText(0));
}

// ---- a case sibling ---------------------------------------------------------------------------

// Renames from to to on the Unix side, where a Linux folder tells letter case apart; false when
// it did not happen (on Windows, or the command failed).
bool UnixRename(const std::string& from, const std::string& to) {
    const size_t slash = to.find_last_of('\\');
    const std::string folder = to.substr(0, slash), name = to.substr(slash + 1);
    // The folder's Unix path and the name as it is: Wine would take the new name for the file
    // whose name differs only in case.
    const std::string unixFrom = UnixPathOf(from), unixFolder = UnixPathOf(folder);
    if (unixFrom.empty() || unixFolder.empty()) return false;
    const std::string unixTo = unixFolder + "/" + name;
    std::wstring line = Utf8ToWide("/bin/mv \"" + unixFrom + "\" \"" + unixTo + "\"");
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine may signal the process before the Unix program has run.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10)) {
        const std::vector<std::string> names = NamesIn(folder);
        if (std::find(names.begin(), names.end(), name) != names.end()) return true;
    }
    return false;
}

// "Track.mp3" and "track.mp3" side by side, as a case-sensitive folder holds them (a Linux folder
// under Wine): the system's swap of "track.mp3" stops half way when its new name meets the
// sibling, and neither the save nor the next scan of the folder may take the only copy of the
// song. It stays under its name or beside it under the backup name the prompt gives, and the
// sibling is not touched.
TEST_F(SafeWritesTest, ASaveBesideACaseSiblingNeverDeletesTheSong) {
    const std::string folder = dir.Dir().u8string();
    const std::string path = PathIn(dir, "track.mp3");
    const Bytes sibling = Cat({RichTag(), MpegFrames(kMp3Header128, 12)});
    ASSERT_TRUE(WriteFileAt(path, kAudio));  // its first tag moves the audio
    ASSERT_TRUE(WriteFileAt(PathIn(dir, "sibling"), sibling));
    if (!UnixRename(PathIn(dir, "sibling"), PathIn(dir, "Track.mp3")))
        GTEST_SKIP() << "no case-sensitive folder here (Windows)";
    AddRow(path);
    SaveTitle("New", false);
    const std::string backup = PathIn(dir, "~velmora-track.mp3.tmp.old");
    // Where the song is now, by the folder's own names: a lookup by name may find the sibling.
    auto songIsWhole = [&](const char* when) {
        const std::vector<std::string> names = NamesIn(folder);
        auto has = [&](const char* name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        EXPECT_TRUE(has("Track.mp3")) << when;
        EXPECT_EQ(sibling, ReadFileAt(PathIn(dir, "Track.mp3"))) << when;
        if (has("track.mp3")) {
            const Bytes now = ReadFileAt(path);
            EXPECT_TRUE(now == kAudio || (TitleOf(path) == "New" &&
                                          Slice(now, now.size() - kAudio.size()) == kAudio))
                << when;
            return;
        }
        ASSERT_TRUE(has("~velmora-track.mp3.tmp.old")) << when << ": the song is gone";
        EXPECT_EQ(kAudio, ReadFileAt(backup)) << when;
        bool told = false;
        for (const PromptSeen& prompt : g_prompts)
            told = told || prompt.text.find(Utf8ToWide(backup)) != std::wstring::npos;
        EXPECT_TRUE(told) << when << ": no prompt says where the song is";
    };
    songIsWhole("after the save");
    ShowFolderOf(folder);
    songIsWhole("after the next scan");
}

// A new file whose original is gone may be all there is of the song: the scan keeps it and
// says where it is, once, however often the folder is shown.
TEST_F(SafeWritesTest, AScanKeepsALoneLeftoverAndSaysWhereItIs) {
    const std::string folder = dir.Dir().u8string();
    const std::string lone = PathIn(dir, "~velmora-gone.mp3.tmp");
    ASSERT_TRUE(WriteFileAt(lone, kAudio));
    ShowFolderOf(folder);
    ASSERT_EQ(1u, g_prompts.size());
    EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(Utf8ToWide(lone)))
        << WideToUtf8(g_prompts[0].text.c_str());
    ShowFolderOf(folder);
    EXPECT_EQ(1u, g_prompts.size());
    EXPECT_EQ(kAudio, ReadFileAt(lone));
    EXPECT_EQ(0, RowCount());
}

// ---- the session ends during a run ---------------------------------------------------------

struct SessionEnd {
    std::wstring watched;  // the run's first file: the session ends once it has changed
    DWORD sizeBefore;
    LRESULT answer;  // to WM_QUERYENDSESSION
    bool sent;
};

DWORD SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

// As the system ends a session: from another thread, the question and then the end, each sent
// and so handled when the window's thread next takes its messages.
DWORD WINAPI EndSessionOnceStarted(void* data) {
    SessionEnd* end = (SessionEnd*)data;
    for (DWORD start = GetTickCount(); SizeOf(end->watched) == end->sizeBefore;) {
        if (GetTickCount() - start > 30000) return 0;
        Sleep(1);
    }
    end->answer = SendMessageW(g_main.hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    SendMessageW(g_main.hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    end->sent = true;
    return 0;
}

TEST_F(SafeWritesTest, ZzLogOffDuringARunStopsItAfterTheFileInHandAndStoresTheSettings) {
    const int kFiles = 40;
    const Bytes original = Cat({MpegFrames(kMp3Header128, 2400), Id3v1Block("v1")});  // 1 MB
    std::vector<std::string> paths;
    std::vector<int> rows;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        snprintf(name, sizeof name, "s%02d.mp3", i);
        paths.push_back(Put(name, original));
        rows.push_back(i);
    }
    Select({});
    for (int row : rows) {
        LVITEMW state = {};
        state.stateMask = state.state = LVIS_SELECTED;
        SendMessageW(g_main.list, LVM_SETITEMSTATE, row, (LPARAM)&state);
    }
    SendMessageW(g_main.page, WM_COMMAND, CMD_REFRESH, 0);
    TickTagBox();
    Type(IDC_V2_TITLE, "Session");
    // A setting changed since the start, which only a store at the session's end keeps.
    const uint32_t grid = g_settings.showGrid;
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_GRID, 0);
    ASSERT_NE(grid, g_settings.showGrid);

    SessionEnd end = {Utf8ToWide(paths[0]), SizeOf(Utf8ToWide(paths[0])), FALSE, false};
    HANDLE thread = CreateThread(nullptr, 0, EndSessionOnceStarted, &end, 0, nullptr);
    ASSERT_TRUE(thread);
    Click(IDC_V2_SAVE);
    while (WaitForSingleObject(thread, 10) == WAIT_TIMEOUT) Pump();
    CloseHandle(thread);
    ASSERT_TRUE(end.sent);
    EXPECT_TRUE(end.answer);
    EXPECT_TRUE(IsWindow(g_main.hwnd));  // the program goes on until the system ends it

    // The files written are the first ones, each whole; the others were not touched.
    int done = 0;
    for (int i = 0; i < kFiles; ++i) {
        const Bytes now = ReadFileAt(paths[i]);
        if (now == original) continue;
        EXPECT_EQ(done, i) << "a file after one the run left untouched was written";
        EXPECT_EQ("Session", TitleOf(paths[i])) << paths[i];
        EXPECT_EQ(original, Slice(now, now.size() - original.size())) << paths[i];
        done++;
    }
    EXPECT_GE(done, 1);
    EXPECT_LT(done, kFiles) << "the run was not stopped";
    EXPECT_EQ((size_t)kFiles, NamesIn(dir.Dir().u8string()).size()) << "a file left beside them";
    EXPECT_TRUE(g_prompts.empty());

    // The settings were stored: a start after the session reads the changed one.
    CloseMainWindow();
    ASSERT_TRUE(OpenMainWindow(false));
    EXPECT_NE(grid, g_settings.showGrid);
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_GRID, 0);
    SaveSettings(g_main.hwnd);
}

}  // namespace
