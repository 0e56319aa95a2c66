// The folder scan in the real main window: the window answers while a slow disk is read,
// Escape stops the scan with the rows read kept and counted, another folder chosen meanwhile
// wins, commands that would change the rows wait for the scan's end, and a reread row moves
// the summaries by its change of size.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/prompt.h"
#include "base/status_bar.h"
#include "browser/browser.h"
#include "browser/columns.h"
#include "browser/file_list.h"
#include "browser/size_summary.h"
#include "resources/resource_ids.h"
#include "shell/app_settings.h"
#include "shell/main_window.h"
#include "tags/file_io.h"
#include "tags/text_convert.h"
#include "test_support.h"
#include "window_test_support.h"

namespace {

const int kFiles = 2000;
const int kOpenDelayMs = 2;  // a slow disk: the scan then takes a second or more
const UINT kTickMs = 10;
// The window's thread answers a message within this, and Escape ends the scan within the
// second bound. The first is looser than the 100 ms the scan bench holds the program to: the
// test suite shares its machine with other work, and a frozen window shows as seconds.
const double kAnswerBoundMs = 500;
const double kStopBoundMs = 200;
const int kFileFrames = 2;
const size_t kFileBytes = 2 * 417;

double Milliseconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * (double)now.QuadPart / (double)frequency.QuadPart;
}

std::string Folder(const vt::TempDir& dir) {
    std::string path = dir.Path("x");
    return path.substr(0, path.size() - 2);
}

void TypePath(const std::string& path) {
    SetWindowTextW(g_main.pathEdit, Utf8ToWide(path).c_str());
    SendMessageW(g_main.pathEdit, WM_KEYDOWN, VK_RETURN, 0);
}

std::string PathText() { return WideToUtf8(WindowText(g_main.pathEdit).c_str()); }

void Command(int command) { SendMessageW(g_main.hwnd, WM_COMMAND, command, 0); }

std::wstring Name(int row) {
    wchar_t text[MAX_PATH] = {};
    LVITEMW item = {};
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    SendMessageW(g_main.list, LVM_GETITEMTEXTW, row, (LPARAM)&item);
    return text;
}

bool RowsInNameOrder() {
    for (int row = 1; row < RowCount(); row++)
        if (CompareNoCase(Name(row - 1).c_str(), Name(row).c_str()) > 0) return false;
    return true;
}

// count files in folder (and spread over subfolders d0..d3 when spread), names in the order
// of their number; file n is bytes(n) long.
void WriteFiles(const std::string& folder, int count, bool spread,
                const std::function<size_t(int)>& bytes = nullptr) {
    if (spread)
        for (int d = 0; d < 4; d++)
            CreateDirectoryW(Utf8ToWide(folder + "\\d" + std::to_string(d)).c_str(), nullptr);
    for (int n = 0; n < count; n++) {
        char name[64];
        snprintf(name, sizeof name, "%s%05d.mp3",
                 spread ? ("d" + std::to_string(n % 4) + "\\f").c_str() : "f", n);
        vt::Bytes content = vt::MpegFrames(vt::kMp3Header128, kFileFrames);
        if (bytes) content.resize(bytes(n), 0);
        vt::WriteBytes(folder + "\\" + name, content);
    }
}

std::string ListSummary(int count, uint64_t total) {
    char text[kSummarySize];
    SizeSummary(count, total, kSummaryList, text, sizeof text);
    return text;
}

// What a timer sees while a scan goes: the longest time between its ticks and what the test's
// step did. The step runs at each tick during the scan.
struct Watch {
    double lastTick = 0;
    double longestGap = 0;
    int ticksDuringScan = 0;
    std::function<void()> step;
};
Watch g_watch;

void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    const double now = Milliseconds();
    if (!ScanActive()) {
        g_watch.lastTick = 0;
        return;
    }
    if (g_watch.lastTick > 0 && now - g_watch.lastTick > g_watch.longestGap)
        g_watch.longestGap = now - g_watch.lastTick;
    g_watch.lastTick = now;
    g_watch.ticksDuringScan++;
    if (g_watch.step) g_watch.step();
}

class ScanTest : public ::testing::Test {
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
        SetSubfolderScan(0);
        g_watch = Watch();
        timer_ = SetTimer(nullptr, 0, kTickMs, OnTick);
        ASSERT_NE(0u, timer_);
    }
    void TearDown() override {
        KillTimer(nullptr, timer_);
        FileOpenDelay(0);
        g_watch = Watch();
    }
    UINT_PTR timer_ = 0;
};

// The tooltip the path box's "0" button shows now.
std::wstring SubfoldersTip() {
    HWND tooltip = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) {
            wchar_t name[64] = L"";
            GetClassNameW(window, name, 64);
            if (lstrcmpiW(name, TOOLTIPS_CLASSW)) return TRUE;
            *(HWND*)found = window;
            return FALSE;
        },
        (LPARAM)&tooltip);
    wchar_t text[256] = L"";
    TOOLINFOW info = {};
    info.cbSize = sizeof info;
    info.hwnd = g_main.pathButtons[2];
    info.uId = (UINT_PTR)g_main.pathButtons[2];
    info.lpszText = text;
    if (tooltip) SendMessageW(tooltip, TTM_GETTEXTW, 256, (LPARAM)&info);
    return text;
}

TEST_F(ScanTest, TheWindowAnswersAndEscapeOrStopKeepsTheRowsReadInBothScans) {
    // The scans and the ways of stopping them: Escape, or the path box's "0" button, which is
    // its Stop while a scan goes.
    const struct {
        bool subfolders, byButton;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& how : cases) {
        const bool subfolders = how.subfolders;
        SCOPED_TRACE(subfolders ? "the subfolder scan" : "the folder scan");
        SCOPED_TRACE(how.byButton ? "stopped by the button" : "stopped by Escape");
        vt::TempDir dir;
        WriteFiles(Folder(dir), kFiles, subfolders);
        CollapseDriveOf(Folder(dir));
        if (subfolders) TypePath(Folder(dir));  // no files of its own: the "0" button scans
        FileOpenDelay(kOpenDelayMs);
        double escapeSent = 0;
        g_watch.step = [&] {
            if (!escapeSent && RowCount() >= 100) {
                if (how.byButton) {
                    EXPECT_EQ(Utf8ToWide(Msg(kMsgTipStopScan)), SubfoldersTip());
                    PostMessageW(g_main.pathButtons[2], BM_CLICK, 0, 0);
                } else {
                    PostMessageW(g_main.list, WM_KEYDOWN, VK_ESCAPE, 0);
                }
                escapeSent = Milliseconds();
            }
        };
        g_watch.lastTick = g_watch.longestGap = 0;
        if (subfolders) Command(IDC_SUBFOLDERS);
        else TypePath(Folder(dir));
        const double ended = Milliseconds();
        const double longestGap = g_watch.longestGap;
        FileOpenDelay(0);
        ASSERT_FALSE(ScanActive());
        ASSERT_GT(escapeSent, 0) << "the scan never answered the timer with rows added";
        EXPECT_LT(ended - escapeSent, kStopBoundMs);
        EXPECT_LT(longestGap, kAnswerBoundMs);
        EXPECT_EQ(Utf8ToWide(Msg(kMsgTipSubfolders)), SubfoldersTip());

        const int rows = RowCount();
        EXPECT_GE(rows, 100);
        EXPECT_LT(rows, kFiles);
        EXPECT_TRUE(RowsInNameOrder());
        EXPECT_EQ(Utf8ToWide(ListSummary(rows, (uint64_t)rows * kFileBytes)),
                  StatusText(kStatusListSummary));
        // "Scan stopped: <rows> of about <found> files", the rows counted as the list has them
        // and the files found so far by the search.
        const std::string stopped = WideToUtf8(StatusText(kStatusActivity).c_str());
        const size_t about = stopped.find(" of about ");
        ASSERT_NE(std::string::npos, about) << stopped;
        int found = 0;
        for (size_t k = about + 10; k < stopped.size() && stopped[k] != ' '; k++)
            if (isdigit((unsigned char)stopped[k])) found = found * 10 + (stopped[k] - '0');
        EXPECT_GE(found, rows);
        EXPECT_LE(found, kFiles);
        char expected[128];
        ScanStoppedText(rows, found, expected, sizeof expected);
        EXPECT_EQ(expected, stopped);
        // The next scan forgets the stop.
        g_watch.step = nullptr;
        ForgetCurrentNode();
        TypePath(Folder(dir));
        EXPECT_EQ(L"", StatusText(kStatusActivity));
    }
}

// Escape while the readers hang in a read, as on a share that stopped answering: the scan
// ends within its bound all the same, the readers left behind end on their own, and the next
// scan of the folder lists it whole.
TEST_F(ScanTest, EscapeDoesNotWaitForAReaderStuckInARead) {
    const int kStuckMs = 3000;  // every open from then on hangs this long
    // The stop gives the readers a moment before it leaves them: its bound is that of a stop
    // with that moment added, made loose for a busy machine and still far below the hang.
    const double kLeftBehindBoundMs = 1000;
    const int files = kFiles / 4;
    vt::TempDir dir;
    WriteFiles(Folder(dir), files, false);
    CollapseDriveOf(Folder(dir));
    FileOpenDelay(kOpenDelayMs);
    double escapeSent = 0;
    g_watch.step = [&] {
        if (!escapeSent && RowCount() >= 50) {
            FileOpenDelay(kStuckMs);
            Sleep(50);  // every reader is in an open by now
            PostMessageW(g_main.list, WM_KEYDOWN, VK_ESCAPE, 0);
            escapeSent = Milliseconds();
        }
    };
    TypePath(Folder(dir));
    const double ended = Milliseconds();
    FileOpenDelay(0);
    ASSERT_FALSE(ScanActive());
    ASSERT_GT(escapeSent, 0) << "the scan never answered the timer with rows added";
    EXPECT_LT(ended - escapeSent, kLeftBehindBoundMs) << "the stop waited for the stuck readers";
    EXPECT_LT(RowCount(), files);
    g_watch.step = nullptr;
    Sleep(kStuckMs);  // the readers left behind wake and end
    ForgetCurrentNode();
    TypePath(Folder(dir));
    EXPECT_EQ(files, RowCount());
    EXPECT_TRUE(RowsInNameOrder());
}

TEST_F(ScanTest, AnotherFolderChosenDuringTheScanWins) {
    vt::TempDir slow, quick;
    WriteFiles(Folder(slow), kFiles, false);
    WriteFiles(Folder(quick), 3, false);
    CollapseDriveOf(Folder(slow));
    FileOpenDelay(kOpenDelayMs);
    bool chosen = false;
    g_watch.step = [&] {
        if (!chosen && RowCount() >= 50) {
            chosen = true;
            TypePath(Folder(quick));  // comes back while the slow scan goes
        }
    };
    TypePath(Folder(slow));
    FileOpenDelay(0);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(Folder(quick), PathText());
    EXPECT_EQ(3, RowCount());
    EXPECT_EQ(L"f00000.mp3", Name(0));
    char node[kPathSize];
    NodePath(CurrentNode(), node);
    EXPECT_EQ(Folder(quick), node);
    EXPECT_EQ(Utf8ToWide(ListSummary(3, 3 * kFileBytes)), StatusText(kStatusListSummary));
    EXPECT_EQ(L"", StatusText(kStatusActivity));
}

TEST_F(ScanTest, AFolderChosenDuringTheSubfolderScanIsShownOnItsOwn) {
    vt::TempDir slow, quick;
    WriteFiles(Folder(slow), kFiles, true);
    WriteFiles(Folder(quick), 8, true);  // two files in each of its subfolders, none of its own
    WriteFiles(Folder(quick), 3, false);
    CollapseDriveOf(Folder(slow));
    TypePath(Folder(slow));
    FileOpenDelay(kOpenDelayMs);
    bool chosen = false;
    g_watch.step = [&] {
        if (!chosen && RowCount() >= 50) {
            chosen = true;
            TypePath(Folder(quick));
        }
    };
    Command(IDC_SUBFOLDERS);
    FileOpenDelay(0);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(Folder(quick), PathText());
    // Its own files only, as choosing it shows them when no scan goes.
    EXPECT_EQ(3, RowCount());
    for (int row = 0; row < RowCount(); row++) EXPECT_EQ(nullptr, RowData(row)->folder);
}

TEST_F(ScanTest, RenamingDeletingAndSortingWaitForTheScansEnd) {
    vt::TempDir dir;
    // Sizes fall as the names rise: a sort by size would turn the list round.
    WriteFiles(Folder(dir), kFiles / 4, false, [](int n) { return 4000 - (size_t)n; });
    CollapseDriveOf(Folder(dir));
    FileOpenDelay(kOpenDelayMs);
    bool tried = false;
    std::string firstPath;
    g_watch.step = [&] {
        if (tried || RowCount() < 20) return;
        tried = true;
        ListView_SetItemState(g_main.list, 0, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        char path[kPathSize];
        RowPath(CurrentNode(), 0, path);
        firstPath = path;
        Command(CMD_RENAME);
        EXPECT_EQ(nullptr, (HWND)SendMessageW(g_main.list, LVM_GETEDITCONTROL, 0, 0));
        Command(CMD_DELETE);
        NMLISTVIEW click = {};
        click.hdr.hwndFrom = g_main.list;
        click.hdr.idFrom = IDC_FILE_LIST;
        click.hdr.code = LVN_COLUMNCLICK;
        click.iItem = -1;
        click.iSubItem = 2;  // the size column of the mask "fiHAT"
        SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FILE_LIST, (LPARAM)&click);
    };
    TypePath(Folder(dir));
    FileOpenDelay(0);
    ASSERT_TRUE(tried);
    EXPECT_TRUE(vt::PathExists(firstPath));
    EXPECT_EQ(kFiles / 4, RowCount());
    EXPECT_TRUE(RowsInNameOrder());
    EXPECT_EQ(L"", StatusText(kStatusActivity));
}

TEST_F(ScanTest, ARereadRowMovesBothSummariesByItsNewSize) {
    vt::TempDir dir;
    const std::string a = dir.Path("a.mp3"), b = dir.Path("b.mp3");
    vt::WriteBytes(a, vt::Cat({vt::MpegFrames(vt::kMp3Header128, 115), vt::Repeat(0, 45)}));
    vt::WriteBytes(b, vt::Repeat(0, 1000));
    CollapseDriveOf(Folder(dir));
    TypePath(Folder(dir));
    ASSERT_EQ(2, RowCount());
    ListView_SetItemState(g_main.list, 0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(L"Selected: 1 Files - 46,87 KB", StatusText(kStatusSelectionSummary));
    // A save grew the file, and its row is read again.
    vt::WriteBytes(a, vt::Cat({vt::Repeat(0, 2000), vt::MpegFrames(vt::kMp3Header128, 115),
                               vt::Repeat(0, 45)}));
    ASSERT_EQ(1, RefreshRow(0));
    EXPECT_EQ(L"Selected: 1 Files - 48,82 KB", StatusText(kStatusSelectionSummary));
    EXPECT_EQ(Utf8ToWide(ListSummary(2, 50000 + 1000)), StatusText(kStatusListSummary));
    // An unselected row moves the list's summary only.
    vt::WriteBytes(b, vt::Repeat(0, 3000));
    ASSERT_EQ(1, RefreshRow(1));
    EXPECT_EQ(L"Selected: 1 Files - 48,82 KB", StatusText(kStatusSelectionSummary));
    EXPECT_EQ(Utf8ToWide(ListSummary(2, 50000 + 3000)), StatusText(kStatusListSummary));
}

// A save rewrites the tag, not the audio: the reread row keeps the time the player measured
// while its stream is the same, and shows the estimate from the file again once it is not.
TEST_F(ScanTest, ARereadRowKeepsThePlayersTimeWhileItsStreamIsTheSame) {
    vt::TempDir dir;
    const std::string a = dir.Path("a.mp3");
    const vt::Bytes tag = vt::Tag(3, 0, vt::Frame23("TIT2", vt::TextBody("x")), 5000);
    vt::WriteBytes(a, vt::MpegFrames(vt::kMp3Header128, 115));  // 3 s by its size
    CollapseDriveOf(Folder(dir));
    TypePath(Folder(dir));
    ASSERT_EQ(1, RowCount());
    const auto length = [] {
        char text[32] = "";
        RowColumnText(RowData(0), 'H', text, sizeof text);
        return std::string(text);
    };
    SetRowMeasuredLength(0, 9000);
    ASSERT_EQ("00:09", length());
    vt::WriteBytes(a, vt::Cat({tag, vt::MpegFrames(vt::kMp3Header128, 115)}));
    ASSERT_EQ(1, RefreshRow(0));
    EXPECT_EQ("00:09", length());
    vt::WriteBytes(a, vt::Cat({tag, vt::MpegFrames(vt::kMp3Header128, 50)}));
    ASSERT_EQ(1, RefreshRow(0));
    EXPECT_EQ("00:01", length());
}

}  // namespace
