// The About box: the program's name, version and credits in the current language, and a
// picture that swaps between the application icon and the credits picture while the picture
// keys are held at OK or Escape.
#include "about/about.h"

#include "base/messages.h"
#include "base/prompt.h"
#include "base/subclass.h"
#include "resources/resource_ids.h"
#include "resources/version.h"

namespace {

const int kIconSize = 32;  // icon 1 as the picture area shows it
// The system's question-mark icon, the box's own icon in its caption.
const LPCWSTR kQuestionIcon = (LPCWSTR)IDI_QUESTION;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// One open About box; lives on the stack of ShowAboutBox.
struct AboutBox {
    HWND picture;
    HICON icon;  // icon 1, shared
    HBITMAP bitmap;  // bitmap 1
    int showBitmap;  // picture mode: 0 icon, 1 bitmap
};

AboutBox* BoxOfPicture(HWND picture) {
    return (AboutBox*)GetWindowLongPtrW(picture, GWLP_USERDATA);
}

bool PictureKeysHeld() {
    for (int key : kPictureSwapKeys)
        if (!(GetKeyState(key) & 0x8000)) return false;
    return true;
}

// The icon or the bitmap, centred on the dialog's own background.
void PaintPicture(HWND picture, HDC dc) {
    const AboutBox* box = BoxOfPicture(picture);
    RECT rc;
    GetClientRect(picture, &rc);
    HBRUSH background =
        (HBRUSH)SendMessageW(GetParent(picture), WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)picture);
    FillRect(dc, &rc, background ? background : GetSysColorBrush(COLOR_BTNFACE));
    if (box->showBitmap && box->bitmap) {
        BITMAP bm = {};
        GetObjectW(box->bitmap, sizeof(bm), &bm);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, box->bitmap);
        BitBlt(dc, (rc.right - bm.bmWidth) / 2, (rc.bottom - bm.bmHeight) / 2, bm.bmWidth,
               bm.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    } else if (!box->showBitmap && box->icon) {
        DrawIconEx(dc, (rc.right - kIconSize) / 2, (rc.bottom - kIconSize) / 2, box->icon,
                   kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    }
}

LRESULT PictureSubclass(HWND picture, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(picture, &ps);
            PaintPicture(picture, dc);
            EndPaint(picture, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: PaintPicture(picture, (HDC)wParam); return 0;
    }
    return CallNextSubclass(picture, msg, wParam, lParam);
}

// Centred on the screen's work area, whatever the owner.
void CentreOnWorkArea(HWND dialog) {
    RECT rc;
    GetWindowRect(dialog, &rc);
    int x = (GetSystemMetrics(SM_CXFULLSCREEN) - (rc.right - rc.left)) / 2;
    int y = (GetSystemMetrics(SM_CYFULLSCREEN) - (rc.bottom - rc.top)) / 2;
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL OnAboutInit(HWND dialog, HWND, LPARAM param) {
    AboutBox* box = (AboutBox*)param;
    SetWindowLongPtrW(dialog, DWLP_USER, (LONG_PTR)box);
    box->picture = GetDlgItem(dialog, IDC_ABOUT_PICTURE);
    SendMessageW(dialog, WM_SETICON, ICON_BIG, (LPARAM)LoadIconW(nullptr, kQuestionIcon));
    SendMessageW(
        dialog, WM_SETICON, ICON_SMALL,
        (LPARAM)LoadImageW(nullptr, kQuestionIcon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                           GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    box->bitmap = LoadBitmapW(Instance(), MAKEINTRESOURCEW(IDB_ABOUT_PICTURE));
    box->icon = (HICON)LoadImageW(Instance(), MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, kIconSize,
                                  kIconSize, LR_SHARED);
    box->showBitmap = 0;
    CentreOnWorkArea(dialog);
    SetDlgItemTextW(dialog, IDC_ABOUT_TEXT,
                    FormatText(Msg(kMsgAboutText), VELMORA_VERSION).c_str());
    if (box->picture) {
        SetWindowLongPtrW(box->picture, GWLP_USERDATA, (LONG_PTR)box);
        SubclassControl(box->picture, PictureSubclass);
    }
    return TRUE;
}

// OK and Escape close the box, unless the picture keys are held: then the picture swaps.
void OnAboutCommand(HWND dialog, int id, HWND, UINT) {
    if (id != IDOK && id != IDCANCEL) return;
    AboutBox* box = (AboutBox*)GetWindowLongPtrW(dialog, DWLP_USER);
    if (PictureKeysHeld()) {
        box->showBitmap = !box->showBitmap;
        if (box->picture) InvalidateRect(box->picture, nullptr, TRUE);
        return;
    }
    EndDialog(dialog, id);
}

void OnAboutDestroy(HWND dialog) {
    AboutBox* box = (AboutBox*)GetWindowLongPtrW(dialog, DWLP_USER);
    if (!box) return;
    if (box->picture) RemoveSubclass(box->picture, PictureSubclass);
    if (box->bitmap) DeleteObject(box->bitmap);
    box->bitmap = nullptr;
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return OnAboutInit(dialog, (HWND)wParam, lParam);
        case WM_COMMAND:
            OnAboutCommand(dialog, LOWORD(wParam), (HWND)lParam, HIWORD(wParam));
            return TRUE;
        case WM_DESTROY: OnAboutDestroy(dialog); return FALSE;
    }
    return FALSE;
}

}  // namespace

void ShowAboutBox(HWND owner) {
    AboutBox box = {};
    DialogBoxParamW(Instance(), MAKEINTRESOURCEW(ResourceNumber(IDD_ABOUT)), owner, AboutProc,
                    (LPARAM)&box);
}
