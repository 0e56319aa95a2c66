// The About box and the credits animation in the real main window: the first start, command
// 102 in both languages, the picture keys, the hidden gesture of the splitter drag, and
// closing the program while the animation runs.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "about/about.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "base/scramble.h"
#include "base/settings.h"
#include "tags/text_convert.h"
#include "resources/resource_ids.h"
#include "resources/version.h"
#include "shell/main_window.h"
#include "window_test_support.h"

namespace {

const DWORD kAnimationLimitMs = 90000;

bool g_firstStartAboutSeen = false;

void HoldPictureKeys(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    for (int key : kPictureSwapKeys) keys[key] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// Pixels of the picture area that differ from its background, as it paints itself.
int PictureInk(HWND dialog) {
    HWND picture = GetDlgItem(dialog, IDC_ABOUT_PICTURE);
    RECT rc;
    GetClientRect(picture, &rc);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(picture, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
    COLORREF background = GetPixel(dc, 0, 0);
    int ink = 0;
    for (int y = 0; y < rc.bottom; y++)
        for (int x = 0; x < rc.right; x++) ink += GetPixel(dc, x, y) != background;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return ink;
}
const int kIconArea = 32 * 32;
const int kBitmapArea = 67 * 100;

void SendCommand(HWND window, int command) { SendMessageW(window, WM_COMMAND, command, 0); }

// The settings as a first start finds them: no FirstRun stored under either root.
void ForgetFirstRun() {
    UnscrambleHiddenStrings();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        RegDeleteKeyValueA(root, SettingsKeyPath(), kValueFirstRun);
}

// Dispatches messages until the animation thread has ended or the limit has passed.
void PumpUntilTheAnimationEnds() {
    const DWORD start = GetTickCount();
    while (CreditsAnimationRunning() && GetTickCount() - start < kAnimationLimitMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
}

int RegionType(HWND window) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    int type = GetWindowRgn(window, region);
    DeleteObject(region);
    return type;
}

void Move(int x, int y, WPARAM flags = MK_LBUTTON) {
    SendMessageW(g_main.hwnd, WM_MOUSEMOVE, flags, MAKELPARAM(x, y));
}

class AboutTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ForgetFirstRun();
        g_firstStartAboutSeen = WithDialog(
            nullptr, [] { ASSERT_TRUE(OpenMainWindow(true, nullptr, true)); },
            [](HWND dialog) {
                g_firstStartAboutSeen = GetWindow(dialog, GW_OWNER) == g_main.hwnd;
                SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            });
    }
    static void TearDownTestSuite() {
        HoldPictureKeys(false);
        CloseMainWindow();
    }
    void SetUp() override {
        if (!IsWindow(g_main.hwnd)) ASSERT_TRUE(OpenMainWindow(true));
        if (LanguageIndex() != 0) SendCommand(g_main.hwnd, CMD_LANGUAGE_ENGLISH);
    }
};

TEST_F(AboutTest, FirstStartOpensTheAboutBoxOnce) {
    EXPECT_TRUE(g_firstStartAboutSeen);
    EXPECT_EQ(0u, g_settings.firstRun);  // stored so at exit: the next start shows nothing
}

// Command 102 in each language: the caption, the credits with the version, the question-mark
// icon, the place on the screen; the picture keys held at OK or Escape swap the picture and
// keep the box open, and without them Escape closes it.
TEST_F(AboutTest, Command102ShowsTheCreditsAndThePictureKeysSwapThePicture) {
    const wchar_t* captions[kLanguageCount] = {L"About Velmora", L"О программе Velmora"};
    for (int language = 0; language < kLanguageCount; language++) {
        SendCommand(g_main.hwnd, CMD_LANGUAGE_ENGLISH + language);
        std::wstring caption, text;
        HICON icon = nullptr;
        RECT rc = {};
        HWND owner = nullptr;
        int inks[3] = {};
        bool openAfterSwaps = false;
        HWND box = nullptr;
        ASSERT_TRUE(WithDialog(
            g_main.hwnd, [] { SendCommand(g_main.hwnd, CMD_ABOUT); },
            [&](HWND dialog) {
                box = dialog;
                caption = WindowText(dialog);
                text = WindowText(GetDlgItem(dialog, IDC_ABOUT_TEXT));
                icon = (HICON)SendMessageW(dialog, WM_GETICON, ICON_BIG, 0);
                GetWindowRect(dialog, &rc);
                owner = GetWindow(dialog, GW_OWNER);
                inks[0] = PictureInk(dialog);
                HoldPictureKeys(true);
                SendMessageW(dialog, WM_COMMAND, IDOK, 0);
                inks[1] = PictureInk(dialog);
                SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                inks[2] = PictureInk(dialog);
                openAfterSwaps = IsWindowVisible(dialog) != FALSE;
                HoldPictureKeys(false);
                SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }));
        EXPECT_FALSE(IsWindow(box)) << language;  // closed, and the command came back
        EXPECT_EQ(captions[language], caption);
        EXPECT_EQ(FormatText(Msg(kMsgAboutText), VELMORA_VERSION), text) << language;
        EXPECT_EQ(0u, text.find(Utf8ToWide(kProductTitle) + L"\r\n"));  // "Velmora 1.2"
        EXPECT_EQ(LoadIconW(nullptr, IDI_QUESTION), icon);
        EXPECT_EQ(g_main.hwnd, owner);
        EXPECT_EQ((GetSystemMetrics(SM_CXFULLSCREEN) - (rc.right - rc.left)) / 2, rc.left);
        EXPECT_EQ((GetSystemMetrics(SM_CYFULLSCREEN) - (rc.bottom - rc.top)) / 2, rc.top);
        // The icon first, then the bitmap, then the icon again.
        EXPECT_GT(inks[0], 100);
        EXPECT_LE(inks[0], kIconArea);
        EXPECT_GT(inks[1], kBitmapArea * 9 / 10);
        EXPECT_EQ(inks[0], inks[2]);
        EXPECT_TRUE(openAfterSwaps);
    }
}

// The Z drawn during a drag of the tree's border ends the drag, gives the tree a third of the
// width and plays the credits: the window shrinks to nothing, the About box opens over it,
// and after it closes the window is painted back and whole again.
TEST_F(AboutTest, GestureDuringTheSplitterDragPlaysTheCreditsToTheEnd) {
    SetWindowPos(g_main.hwnd, nullptr, 40, 30, 800, 600, SWP_NOZORDER);
    SetForegroundWindow(g_main.hwnd);
    Pump();
    RECT client;
    GetClientRect(g_main.hwnd, &client);
    g_settings.width = 150;
    RunLayout();
    const int x = g_settings.width + 2, y = 150;
    SendMessageW(g_main.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ASSERT_EQ(1, g_main.dragVertical);
    Move(x, y, MK_LBUTTON | MK_CONTROL);
    for (int step = 1; step <= 4; step++) Move(x + 50 * step, y);  // right 200
    Move(x + 190, y + 10);  // the diagonal starts
    for (int step = 1; step <= 3; step++) Move(x + 190 - 50 * step, y + 10 + 50 * step);
    Move(x + 50, y + 162);  // the last stroke starts
    for (int step = 1; step <= 2; step++) Move(x + 50 + 100 * step, y + 162);
    ASSERT_FALSE(CreditsAnimationRunning());
    Move(x + 251, y + 162);  // one move more
    EXPECT_EQ(0, g_main.dragVertical);
    EXPECT_NE(g_main.hwnd, GetCapture());
    EXPECT_EQ(client.right / 3, g_settings.width);
    ASSERT_TRUE(CreditsAnimationRunning());

    int regionDuringAbout = -1;
    bool visibleDuringAbout = false;
    const DWORD start = GetTickCount();
    EXPECT_TRUE(WithDialog(g_main.hwnd, PumpUntilTheAnimationEnds, [&](HWND dialog) {
        regionDuringAbout = RegionType(g_main.hwnd);
        visibleDuringAbout = IsWindowVisible(g_main.hwnd) != FALSE;
        EXPECT_EQ(L"About Velmora", WindowText(dialog));
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    }));
    ASSERT_FALSE(CreditsAnimationRunning()) << "still running after " << kAnimationLimitMs << " ms";
    EXPECT_EQ(NULLREGION, regionDuringAbout);  // shrunk away, though still a shown window
    EXPECT_TRUE(visibleDuringAbout);
    EXPECT_EQ(ERROR, RegionType(g_main.hwnd));  // no region: the whole window again
    EXPECT_TRUE(IsWindowVisible(g_main.hwnd));
    EXPECT_TRUE(IsWindowEnabled(g_main.hwnd));
    EXPECT_EQ(g_main.hwnd, GetForegroundWindow());
    RecordProperty("animation_ms", (int)(GetTickCount() - start));
}

// Destroying the main window while the credits play stops the thread at once, whether the
// window is shrinking or the About box is open, and nothing is left running.
TEST_F(AboutTest, ZzClosingWhileTheCreditsPlayNeitherHangsNorCrashes) {
    ASSERT_TRUE(StartCreditsAnimation(g_main.hwnd));
    EXPECT_FALSE(StartCreditsAnimation(g_main.hwnd));  // one at a time
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 700) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
    CloseMainWindow();
    EXPECT_FALSE(CreditsAnimationRunning());

    ASSERT_TRUE(OpenMainWindow(true));
    ASSERT_TRUE(StartCreditsAnimation(g_main.hwnd));
    EXPECT_TRUE(WithDialog(g_main.hwnd, PumpUntilTheAnimationEnds, [](HWND) {
        DestroyWindow(g_main.hwnd);  // the About box goes with its owner
    }));
    EXPECT_FALSE(CreditsAnimationRunning());
    EXPECT_FALSE(IsWindow(g_main.hwnd));
    Pump();
}

}  // namespace
