// The Options dialog and the colour swatches that open the system colour dialog.
#include "shell/options.h"

#include <windowsx.h>

#include "base/messages.h"
#include "base/settings.h"
#include "base/subclass.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"

namespace {

const int kSwatchCount = IDC_OPT_LAST_SWATCH - IDC_OPT_FIRST_SWATCH + 1;
const int kFocusInset = 2;  // pixels between a swatch's outline and its focus rectangle

ColourChooser g_colourChooser = nullptr;

// The dialog's working copies, one set while the dialog is open; lives on the stack of
// ShowOptionsDialog.
struct OptionsDialog {
    COLORREF colours[kSwatchCount];  // by swatch: grid, text, selection, selected text
};

// The settings behind the swatches, in swatch order.
uint32_t* SettingOfSwatch(int index) {
    uint32_t* settings[kSwatchCount] = {&g_settings.colorGrid, &g_settings.colorText,
                                        &g_settings.colorSelect, &g_settings.colorTextSel};
    return settings[index];
}

bool IsSwatch(int id) { return id >= IDC_OPT_FIRST_SWATCH && id <= IDC_OPT_LAST_SWATCH; }

OptionsDialog* DialogState(HWND dialog) {
    return (OptionsDialog*)GetWindowLongPtrW(dialog, DWLP_USER);
}

// The hook asks for nothing: the colour dialog behaves as it does without one.
UINT_PTR CALLBACK ColourHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

// --- ColourSwatch -------------------------------------------------------------------------

// The swatch's working colour as a rectangle with the default one-pixel black outline, and
// the focus rectangle inside it while the swatch has the keyboard focus.
void PaintSwatch(HWND swatch, HDC dc, bool focused) {
    int id = GetDlgCtrlID(swatch);
    OptionsDialog* state = DialogState(GetParent(swatch));
    if (!IsSwatch(id) || !state) return;
    HBRUSH brush = CreateSolidBrush(state->colours[id - IDC_OPT_FIRST_SWATCH]);
    if (!brush) return;  // left unpainted
    RECT rc;
    GetClientRect(swatch, &rc);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    if (focused) {
        InflateRect(&rc, -kFocusInset, -kFocusInset);
        DrawFocusRect(dc, &rc);
    }
}

LRESULT ColourSwatch(HWND swatch, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(swatch);
    int id = GetDlgCtrlID(swatch);
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(swatch, &ps);
            PaintSwatch(swatch, dc, GetFocus() == swatch);
            EndPaint(swatch, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        // A quick second click is a click too; the button's own handling of it would capture
        // the mouse and wait for a button-up that never reaches it.
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)swatch);
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: return 0;
    }
    return CallNextSubclass(swatch, msg, wParam, lParam);
}

// --- dialog -------------------------------------------------------------------------------

BOOL OnOptionsInit(HWND dialog, HWND, LPARAM param) {
    OptionsDialog* state = (OptionsDialog*)param;
    SetWindowLongPtrW(dialog, DWLP_USER, (LONG_PTR)state);
    for (int i = 0; i < kSwatchCount; i++) {
        state->colours[i] = (COLORREF)*SettingOfSwatch(i);
        SubclassControl(GetDlgItem(dialog, IDC_OPT_FIRST_SWATCH + i), ColourSwatch);
    }
    CheckDlgButton(dialog, IDC_OPT_SEL_BOLD, g_settings.selTextBold ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_OPT_SEL_ITALIC,
                   g_settings.selTextItalic ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dialog, IDC_OPT_ENTER_PLAY, IDC_OPT_ENTER_OPEN,
                     g_settings.openOnKey ? IDC_OPT_ENTER_OPEN : IDC_OPT_ENTER_PLAY);
    CheckRadioButton(dialog, IDC_OPT_DBLCLK_PLAY, IDC_OPT_DBLCLK_OPEN,
                     g_settings.openOnDblClk ? IDC_OPT_DBLCLK_OPEN : IDC_OPT_DBLCLK_PLAY);
    return TRUE;
}

void OnOptionsOk(HWND dialog) {
    const OptionsDialog* state = DialogState(dialog);
    g_settings.selTextBold = IsDlgButtonChecked(dialog, IDC_OPT_SEL_BOLD) == BST_CHECKED;
    g_settings.selTextItalic = IsDlgButtonChecked(dialog, IDC_OPT_SEL_ITALIC) == BST_CHECKED;
    g_settings.openOnKey = IsDlgButtonChecked(dialog, IDC_OPT_ENTER_OPEN) == BST_CHECKED;
    g_settings.openOnDblClk = IsDlgButtonChecked(dialog, IDC_OPT_DBLCLK_OPEN) == BST_CHECKED;
    for (int i = 0; i < kSwatchCount; i++) *SettingOfSwatch(i) = state->colours[i];
    // The selected rows take the new colours and font style at once. The list's text colour
    // is its own and changes at the next start; the grid colour is only stored.
    if (g_main.list) InvalidateRect(g_main.list, nullptr, TRUE);
    EndDialog(dialog, IDOK);
}

void OnOptionsCommand(HWND dialog, int id, HWND, UINT code) {
    if (id == IDOK) {
        OnOptionsOk(dialog);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, 0);
    } else if (IsSwatch(id) && code == BN_CLICKED) {
        OptionsDialog* state = DialogState(dialog);
        ChooseColour(dialog, nullptr, &state->colours[id - IDC_OPT_FIRST_SWATCH], 0, TRUE);
        // The colour dialog runs inside this command, after the button drew its released
        // state (the space bar's click): the swatch repaints with the colour picked, however
        // it was clicked.
        InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
    }
}

// The button's own drawing (focus changes, the space bar's push) comes here for the
// owner-drawn swatches: they always show their colour.
BOOL OnOptionsDrawItem(HWND, const DRAWITEMSTRUCT* item) {
    if (item->CtlType != ODT_BUTTON || !IsSwatch((int)item->CtlID)) return FALSE;
    PaintSwatch(item->hwndItem, item->hDC, (item->itemState & ODS_FOCUS) != 0);
    return TRUE;
}

INT_PTR CALLBACK OptionsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return OnOptionsInit(dialog, (HWND)wParam, lParam);
        case WM_COMMAND:
            OnOptionsCommand(dialog, LOWORD(wParam), (HWND)lParam, HIWORD(wParam));
            return TRUE;
        case WM_DRAWITEM: return OnOptionsDrawItem(dialog, (const DRAWITEMSTRUCT*)lParam);
    }
    return FALSE;
}

}  // namespace

void ShowOptionsDialog(HWND owner) {
    OptionsDialog state = {};
    DialogBoxParamW(g_main.instance, MAKEINTRESOURCEW(ResourceNumber(IDD_OPTIONS)), owner,
                    OptionsProc, (LPARAM)&state);
}

int ChooseColour(HWND owner, COLORREF* customColours, COLORREF* colour, LPARAM customData,
                 int fullOpen) {
    COLORREF standard[kCustomColourCount];
    for (int i = 0; i < kCustomColourCount; i++) standard[i] = kStandardPalette[i];
    CHOOSECOLORW request = {};
    request.lStructSize = sizeof(request);
    request.hwndOwner = owner;
    request.rgbResult = *colour;
    request.lpCustColors = customColours ? customColours : standard;
    request.Flags = CC_RGBINIT | CC_ENABLEHOOK | (fullOpen ? CC_FULLOPEN : 0);
    request.lCustData = customData;
    request.lpfnHook = ColourHook;
    BOOL confirmed = g_colourChooser ? g_colourChooser(&request) : ChooseColorW(&request);
    if (confirmed) *colour = request.rgbResult;
    return confirmed;
}

void SetColourChooser(ColourChooser chooser) { g_colourChooser = chooser; }
