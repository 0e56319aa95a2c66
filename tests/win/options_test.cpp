// The Options dialog in the real main window: working colours that only OK keeps, the
// swatches and the colour dialog they open, the font style of selected rows and the two
// action choices.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/settings.h"
#include "base/subclass.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "shell/options.h"
#include "test_support.h"
#include "window_test_support.h"

namespace {

const int kColourRed = 706, kColourGreen = 707, kColourBlue = 708;  // the colour dialog's fields
const int kDefineCustomColours = 719;  // its button that opens the defining part

// Every colour request, and the answer the test gives.
struct ColourRequest {
    HWND owner;
    COLORREF initial;
    DWORD flags;
    LPARAM customData;
    std::vector<COLORREF> customColours;
};
std::vector<ColourRequest> g_requests;
COLORREF g_answer = 0;
BOOL g_confirm = TRUE;

BOOL AnswerColour(CHOOSECOLORW* request) {
    ColourRequest seen = {
        request->hwndOwner, request->rgbResult, request->Flags, request->lCustData, {}};
    if (request->lpCustColors)
        seen.customColours.assign(request->lpCustColors,
                                  request->lpCustColors + kCustomColourCount);
    g_requests.push_back(seen);
    // The system's dialog runs a message loop of its own: what waits to be painted in its
    // owner is painted while it is open, before the colour is picked.
    RedrawWindow(request->hwndOwner, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (g_confirm) request->rgbResult = g_answer;
    return g_confirm;
}

void OpenOptions(const std::function<void(HWND)>& script) {
    ASSERT_TRUE(WithDialog(
        g_main.hwnd, [] { SendMessageW(g_main.hwnd, WM_COMMAND, CMD_OPTIONS, 0); }, script));
}

void Click(HWND dialog, int id) { SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0); }

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The colour a swatch shows in its middle, as it paints itself.
COLORREF SwatchColour(HWND dialog, int id) {
    HWND swatch = GetDlgItem(dialog, id);
    UpdateWindow(swatch);
    RECT rc;
    GetClientRect(swatch, &rc);
    HDC dc = GetDC(swatch);
    COLORREF colour = GetPixel(dc, rc.right / 2, rc.bottom / 2);
    ReleaseDC(swatch, dc);
    return colour;
}

bool ListHasUpdateRegion() { return GetUpdateRect(g_main.list, nullptr, FALSE) != FALSE; }

// Width of the ink of a row's file name: from the label's left edge to the rightmost pixel
// that differs from the row's background (its commonest colour), as the list shows it now.
int InkWidthOfRow(int row) {
    RECT rc = {};
    rc.left = LVIR_LABEL;
    SendMessageW(g_main.list, LVM_GETITEMRECT, row, (LPARAM)&rc);
    RECT client;
    GetClientRect(g_main.list, &client);
    IntersectRect(&rc, &rc, &client);
    HDC dc = GetDC(g_main.list);
    std::map<COLORREF, int> counts;
    for (int y = rc.top; y < rc.bottom; y++)
        for (int x = rc.left; x < rc.right; x++) counts[GetPixel(dc, x, y)]++;
    COLORREF background = 0;
    int most = 0;
    for (const auto& count : counts)
        if (count.second > most) most = count.second, background = count.first;
    int right = rc.left;
    for (int y = rc.top + 1; y < rc.bottom - 1; y++)  // the grid lines stay out
        for (int x = rc.left; x < rc.right - 1; x++)
            if (GetPixel(dc, x, y) != background && x > right) right = x;
    ReleaseDC(g_main.list, dc);
    return right - rc.left;
}

int g_erases = 0;
LRESULT CountErases(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) g_erases++;
    return CallNextSubclass(hwnd, msg, wParam, lParam);
}

class OptionsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OpenMainWindow(true)); }
    static void TearDownTestSuite() {
        SetColourChooser(nullptr);
        CloseMainWindow();
    }
    void SetUp() override {
        if (LanguageIndex() != 0) SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_ENGLISH, 0);
        g_settings.colorGrid = 0x112233;
        g_settings.colorText = 0x445566;
        g_settings.colorSelect = 0x778899;
        g_settings.colorTextSel = 0xAABBCC;
        g_settings.selTextBold = 0;
        g_settings.selTextItalic = 0;
        g_settings.openOnKey = 0;
        g_settings.openOnDblClk = 0;
        g_requests.clear();
        g_answer = 0x00FF00;
        g_confirm = TRUE;
        SetColourChooser(AnswerColour);
    }
    void TearDown() override { SetColourChooser(nullptr); }
    static Settings Snapshot() { return g_settings; }
};

bool SameOptions(const Settings& a, const Settings& b) {
    return a.colorGrid == b.colorGrid && a.colorText == b.colorText &&
           a.colorSelect == b.colorSelect && a.colorTextSel == b.colorTextSel &&
           a.selTextBold == b.selTextBold && a.selTextItalic == b.selTextItalic &&
           a.openOnKey == b.openOnKey && a.openOnDblClk == b.openOnDblClk;
}

// Every swatch, the boxes and the radio buttons changed, then Cancel (or the close box): no
// setting changes and the list is not touched.
TEST_F(OptionsTest, CancelAfterChoosingColoursChangesNothingAndRepaintsNothing) {
    for (UINT close : {(UINT)WM_COMMAND, (UINT)WM_CLOSE}) {
        const Settings before = Snapshot();
        g_requests.clear();
        UpdateWindow(g_main.hwnd);
        RedrawWindow(g_main.list, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        ASSERT_FALSE(ListHasUpdateRegion());
        OpenOptions([&](HWND dialog) {
            for (int id = IDC_OPT_COLOR_GRID; id <= IDC_OPT_COLOR_TEXTSEL; id++) {
                SendDlgItemMessageW(dialog, id, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
                EXPECT_EQ(g_answer, SwatchColour(dialog, id)) << id;  // the working copy shows
            }
            for (int id :
                 {IDC_OPT_SEL_BOLD, IDC_OPT_SEL_ITALIC, IDC_OPT_ENTER_OPEN, IDC_OPT_DBLCLK_OPEN})
                Click(dialog, id);
            if (close == WM_CLOSE) SendMessageW(dialog, WM_CLOSE, 0, 0);
            else SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(4u, g_requests.size());
        EXPECT_TRUE(SameOptions(before, g_settings)) << close;
        EXPECT_FALSE(ListHasUpdateRegion()) << close;
    }
}

// Bold alone, then OK: the whole list is invalidated with erasing, and the selected row comes
// back in bold; nothing else changes.
TEST_F(OptionsTest, BoldAloneThenOkRepaintsTheListWithBoldSelectedRows) {
    vt::TempDir dir;
    for (const char* name : {"Alpha Beta Gamma.mp3", "Delta Epsilon.mp3"})
        vt::WriteBytes(dir.Path(name), vt::MpegFrames(vt::kMp3Header128, 3));
    std::string folder = dir.Path("x");
    folder.resize(folder.size() - 2);
    if (!g_settings.showGrid) SendMessageW(g_main.hwnd, WM_COMMAND, CMD_VIEW_GRID, 0);
    SetWindowTextA(g_main.pathEdit, folder.c_str());
    SendMessageA(g_main.pathEdit, WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    ASSERT_EQ(2, SendMessageW(g_main.list, LVM_GETITEMCOUNT, 0, 0));
    Select({0});
    SetFocus(g_main.hwnd);  // as after the dialog: the list unfocused, no focus rectangle
    UpdateWindow(g_main.hwnd);
    RedrawWindow(g_main.list, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const int regular = InkWidthOfRow(0);
    ASSERT_GT(regular, 20);

    const Settings before = Snapshot();
    OpenOptions([](HWND dialog) {
        Click(dialog, IDC_OPT_SEL_BOLD);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(1u, g_settings.selTextBold);
    Settings expected = before;
    expected.selTextBold = 1;
    EXPECT_TRUE(SameOptions(expected, g_settings));
    EXPECT_TRUE(g_requests.empty());

    RECT update = {}, client = {};
    ASSERT_TRUE(GetUpdateRect(g_main.list, &update, FALSE));
    GetClientRect(g_main.list, &client);
    EXPECT_TRUE(EqualRect(&update, &client));
    g_erases = 0;
    SubclassControl(g_main.list, CountErases);
    UpdateWindow(g_main.list);
    RemoveSubclass(g_main.list, CountErases);
    EXPECT_GT(g_erases, 0);
    const int bold = InkWidthOfRow(0);
    EXPECT_GT(bold, regular + 5) << regular;  // bold letters are wider
    Select({});
}

// The Enter and double-click radio buttons show the two settings, and OK stores what they
// show, in both directions.
TEST_F(OptionsTest, RadioButtonsFollowOpenOnKeyAndOpenOnDblClkBothWays) {
    struct Case {
        uint32_t onKey, onDblClk;
    } cases[] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        g_settings.openOnKey = c.onKey;
        g_settings.openOnDblClk = c.onDblClk;
        OpenOptions([&](HWND dialog) {
            EXPECT_EQ(c.onKey != 0, Checked(dialog, IDC_OPT_ENTER_OPEN));
            EXPECT_EQ(c.onKey == 0, Checked(dialog, IDC_OPT_ENTER_PLAY));
            EXPECT_EQ(c.onDblClk != 0, Checked(dialog, IDC_OPT_DBLCLK_OPEN));
            EXPECT_EQ(c.onDblClk == 0, Checked(dialog, IDC_OPT_DBLCLK_PLAY));
            Click(dialog, c.onKey ? IDC_OPT_ENTER_PLAY : IDC_OPT_ENTER_OPEN);
            Click(dialog, c.onDblClk ? IDC_OPT_DBLCLK_PLAY : IDC_OPT_DBLCLK_OPEN);
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(c.onKey ? 0u : 1u, g_settings.openOnKey) << c.onKey << c.onDblClk;
        EXPECT_EQ(c.onDblClk ? 0u : 1u, g_settings.openOnDblClk) << c.onKey << c.onDblClk;
    }
}

// A right click, a left click and the space bar each open the colour dialog for their swatch,
// over the Options dialog, fully opened, from the working colour, with the standard palette;
// a declined colour leaves the working copy, and OK keeps the chosen ones.
TEST_F(OptionsTest, SwatchesOpenTheColourDialogByRightClickLeftClickAndSpace) {
    const std::vector<COLORREF> palette(kStandardPalette, kStandardPalette + kCustomColourCount);
    EXPECT_EQ(0xFF0000u, palette[14]);  // 0x00BBGGRR: blue, as the palette lists it
    HWND options = nullptr;
    OpenOptions([&](HWND dialog) {
        options = dialog;
        g_answer = 0x0000FF;
        SendDlgItemMessageW(dialog, IDC_OPT_COLOR_SELECT, WM_RBUTTONDOWN, MK_RBUTTON, 0);
        g_answer = 0x00FFFF;
        SendDlgItemMessageW(dialog, IDC_OPT_COLOR_GRID, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        g_answer = 0x804020;
        HWND text = GetDlgItem(dialog, IDC_OPT_COLOR_TEXT);
        SetFocus(text);
        SendMessageW(text, WM_KEYDOWN, VK_SPACE, 0);
        SendMessageW(text, WM_KEYUP, VK_SPACE, 0xC0000001);
        Pump();
        EXPECT_EQ(0x804020u, SwatchColour(dialog, IDC_OPT_COLOR_TEXT));  // repainted as picked
        g_confirm = FALSE;  // declined: the selected text keeps its working colour
        SendDlgItemMessageW(dialog, IDC_OPT_COLOR_TEXTSEL, WM_RBUTTONDOWN, MK_RBUTTON, 0);
        EXPECT_EQ(0xAABBCCu, SwatchColour(dialog, IDC_OPT_COLOR_TEXTSEL));
        EXPECT_EQ(0x0000FFu, SwatchColour(dialog, IDC_OPT_COLOR_SELECT));
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_EQ(4u, g_requests.size());
    const COLORREF initial[4] = {0x778899, 0x112233, 0x445566, 0xAABBCC};
    for (size_t i = 0; i < g_requests.size(); i++) {
        const ColourRequest& r = g_requests[i];
        EXPECT_EQ(options, r.owner) << i;
        EXPECT_EQ(initial[i], r.initial) << i;
        EXPECT_EQ((DWORD)(CC_RGBINIT | CC_ENABLEHOOK | CC_FULLOPEN), r.flags) << i;
        EXPECT_EQ(0, r.customData) << i;
        EXPECT_EQ(palette, r.customColours) << i;
    }
    EXPECT_EQ(0x0000FFu, g_settings.colorSelect);
    EXPECT_EQ(0x00FFFFu, g_settings.colorGrid);
    EXPECT_EQ(0x804020u, g_settings.colorText);
    EXPECT_EQ(0xAABBCCu, g_settings.colorTextSel);
}

// The system colour dialog itself: it opens with its defining part shown and the current
// colour in its fields, and a colour confirmed there comes back.
TEST_F(OptionsTest, ColourDialogOpensFullyExpandedWithTheCurrentColour) {
    SetColourChooser(nullptr);
    COLORREF colour = RGB(0x33, 0x66, 0xCC);
    std::map<int, std::wstring> fields;
    bool defineEnabled = true;
    int confirmed = 0;
    ASSERT_TRUE(WithDialog(
        g_main.hwnd, [&] { confirmed = ChooseColour(g_main.hwnd, nullptr, &colour, 0, TRUE); },
        [&](HWND dialog) {
            for (int id : {kColourRed, kColourGreen, kColourBlue})
                fields[id] = WindowText(GetDlgItem(dialog, id));
            defineEnabled = IsWindowEnabled(GetDlgItem(dialog, kDefineCustomColours)) != FALSE;
            SetDlgItemTextW(dialog, kColourRed, L"255");
            SendMessageW(dialog, WM_COMMAND, IDOK, (LPARAM)GetDlgItem(dialog, IDOK));
        }));
    EXPECT_EQ(L"51", fields[kColourRed]);
    EXPECT_EQ(L"102", fields[kColourGreen]);
    EXPECT_EQ(L"204", fields[kColourBlue]);
    EXPECT_FALSE(defineEnabled);  // already open: nothing left to open
    EXPECT_NE(0, confirmed);
    EXPECT_EQ(RGB(0xFF, 0x66, 0xCC), colour);
}

}  // namespace
