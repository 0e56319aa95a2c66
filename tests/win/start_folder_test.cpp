// The folder given at start: shown instead of the first fixed disk when it is a folder, in any
// of the forms a shortcut or a command prompt passes; anything else leaves the first fixed disk.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/scramble.h"
#include "browser/browser.h"
#include "shell/main_window.h"
#include "tags/text_convert.h"
#include "test_support.h"
#include "window_test_support.h"

namespace {

std::string PathText() { return WideToUtf8(WindowText(g_main.pathEdit).c_str()); }

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int row = 0; row < RowCount(); row++) names.push_back(RowText(row));
    return names;
}

TEST(StartFolderTest, AFolderIsShownAtStartAnythingElseLeavesTheFirstFixedDisk) {
    vt::TempDir dir;
    const std::string album = dir.Path("Long Album Name");
    ASSERT_TRUE(CreateDirectoryA(album.c_str(), nullptr));
    for (int i = 0; i < 40; i++)  // siblings below it in the tree, more than the tree shows
        CreateDirectoryA(dir.Path("Next " + std::to_string(100 + i)).c_str(), nullptr);
    vt::WriteBytes(album + "\\01 one.mp3", vt::MpegFrames(vt::kMp3Header128, 3));
    vt::WriteBytes(album + "\\02 two.mp3", vt::MpegFrames(vt::kMp3Header128, 3));
    char shortAlbum[kPathSize] = "";
    GetShortPathNameA(album.c_str(), shortAlbum, kPathSize);

    // The window made with the folder, as the program's entry makes it.
    ASSERT_TRUE(OpenMainWindow(true, (album + "\\").c_str()));
    EXPECT_EQ(PathText(), album);
    EXPECT_EQ(CurrentPath(), album);
    EXPECT_EQ(Names(), (std::vector<std::string>{"01 one.mp3", "02 two.mp3"}));
    // Its node is in view once the window is shown, deep as it lies.
    RECT node = {};
    *(HTREEITEM*)&node = CurrentNode();
    EXPECT_TRUE(SendMessageA(g_main.tree, TVM_GETITEMRECT, TRUE, (LPARAM)&node));
    RECT tree = {};
    GetClientRect(g_main.tree, &tree);
    EXPECT_TRUE(node.top >= 0 && node.bottom <= tree.bottom) << node.top << " " << tree.bottom;

    // The other forms through the tree built again: a window costs seconds under Wine.
    struct Case {
        std::string given;
        bool shown;  // the album, else the first fixed disk
    } cases[] = {
        {shortAlbum, true},
        {"Long Album Name", true},  // relative to the current folder
        {album + "\\01 one.mp3", false},  // a file is no folder
        {dir.Path("Missing"), false},
        {"", false},
    };
    char oldCurrent[kPathSize] = "";
    GetCurrentDirectoryA(kPathSize, oldCurrent);
    SetCurrentDirectoryA(dir.Dir().string().c_str());
    for (const Case& c : cases) {
        SendMessageA(g_main.tree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
        BuildFolderTree(c.given.c_str());
        if (c.shown) {
            EXPECT_EQ(PathText(), album) << c.given;
            EXPECT_EQ(CurrentPath(), album) << c.given;
            EXPECT_EQ(Names().size(), 2u) << c.given;
        } else {
            std::string path = CurrentPath();
            EXPECT_EQ(GetDriveTypeA(path.c_str()), (UINT)DRIVE_FIXED) << c.given;
            EXPECT_EQ(path.size(), 3u) << c.given;  // a drive root, C:\ .
            EXPECT_EQ(PathText(), path) << c.given;
        }
    }
    SetCurrentDirectoryA(oldCurrent);
    CloseMainWindow();
}

// --- folders named in any script ----------------------------------------------------------
// Runs on a Western (1252) and on a Russian (1251) system.

TEST(UnicodeStartFolder, TheCommandLineNamesAFolderInAnyScript) {
    struct Case {
        const wchar_t* line;
        const char* folder;  // "" for none
    } cases[] = {
        {L"\"C:\\Program Files\\Velmora\\velmora.exe\" \"D:\\Музыка\\坂本龍一\"",
         "D:\\Музыка\\坂本龍一"},
        {L"velmora.exe D:\\Музыка\\Sigur Rós 🎵\\", "D:\\Музыка\\Sigur Rós 🎵"},
        {L"\"C:\\Velmora\\velmora.exe\"E:\\音楽", "E:\\音楽"},
        {L"velmora.exe", ""},
        {L"\"C:\\Velmora\\velmora.exe\"   ", ""},
    };
    for (const Case& c : cases) {
        char folder[kPathSize] = "x";
        EXPECT_EQ(CommandLineFolder(c.line, folder), c.folder[0] ? 1 : 0) << c.folder;
        EXPECT_EQ(std::string(folder), c.folder);
    }
}

// The shown main window of another process, or nullptr.
HWND ShownMainWindowOf(DWORD process) {
    struct Search {
        DWORD process;
        std::wstring className;
        HWND found;
    } search = {process, Utf8ToWide(MainClassName()), nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            Search* s = (Search*)data;
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[128] = {};
            GetClassNameW(window, name, 128);
            if (owner != s->process || s->className != name || !IsWindowVisible(window))
                return TRUE;
            s->found = window;
            return FALSE;
        },
        (LPARAM)&search);
    return search.found;
}

// The text of another process's path box (its edit field answers WM_GETTEXT across processes).
std::wstring PathBoxTextOf(HWND main) {
    HWND box = FindWindowExW(main, nullptr, WC_COMBOBOXW, nullptr);
    HWND edit = box ? GetWindow(box, GW_CHILD) : nullptr;
    wchar_t text[MAX_PATH] = {};
    DWORD_PTR copied = 0;
    if (edit) SendMessageTimeoutW(edit, WM_GETTEXT, MAX_PATH, (LPARAM)text, SMTO_ABORTIFHUNG,
                                  5000, &copied);
    return text;
}

// The real program, started as a shortcut or "Open with" starts it.
TEST(UnicodeStartFolder, TheProgramStartsInTheFolderItsCommandLineNames) {
    UnscrambleHiddenStrings();
    vt::TempDir dir;
    const std::string folder = PathIn(dir, "Музыка") + "\\坂本龍一";
    ASSERT_TRUE(MakeFolderAt(PathIn(dir, "Музыка")));
    ASSERT_TRUE(MakeFolderAt(folder));
    ASSERT_TRUE(WriteFileAt(folder + "\\Energy Flow.mp3", vt::MpegFrames(vt::kMp3Header128, 3)));
    std::wstring line =
        L"\"" + Utf8ToWide(VELMORA_PROGRAM) + L"\" \"" + Utf8ToWide(folder) + L"\"";
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    const int kWaitMs = 30000, kStepMs = 100;
    HWND window = nullptr;
    std::wstring shown;
    for (int waited = 0; waited < kWaitMs && shown != Utf8ToWide(folder); waited += kStepMs) {
        Sleep(kStepMs);
        if (!window) window = ShownMainWindowOf(process.dwProcessId);
        if (window) shown = PathBoxTextOf(window);
    }
    ASSERT_NE(window, nullptr) << "the program did not start";
    EXPECT_EQ(WideToUtf8(shown.c_str()), folder);

    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace
