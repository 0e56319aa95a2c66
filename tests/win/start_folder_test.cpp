// The folder given at start: shown instead of the first fixed disk when it is a folder, in any
// of the forms a shortcut or a command prompt passes; anything else leaves the first fixed disk.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::string CurrentPath() {
    char path[kPathSize] = "";
    if (CurrentNode()) NodePath(CurrentNode(), path);
    return path;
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

}  // namespace
