// The page host: a plain window with scroll bars that holds one modeless page dialog, so a
// page larger than the space left for it can be scrolled.
#include "shell/page_host.h"

#include <commctrl.h>
#include <windowsx.h>

#include "base/messages.h"
#include "tags/text_convert.h"
#include "resources/resource_ids.h"
#include "shell/layout.h"

namespace {

const int kTabDialogBase[kTabCount] = {IDD_PAGE_ID3V1,     IDD_PAGE_ID3V2,  IDD_PAGE_MAKE_TAGS,
                                       IDD_PAGE_COPY_TAGS, IDD_PAGE_RENAME, IDD_PAGE_MPEG_INFO};
const MessageId kTabTitle[kTabCount] = {kMsgTabId3v1,    kMsgTabId3v2,       kMsgTabMakeTags,
                                        kMsgTabCopyTags, kMsgTabRenameFiles, kMsgTabMpegInfo};
// The tab control's image list holds the tab icons in tab order, one for each tab.
static_assert(IDI_LAST_TAB_IMAGE - IDI_FIRST_TAB_IMAGE + 1 == kTabCount, "one icon for every tab");

// The cell that holds the hosted page, attached to the host as a window property.
HWND* PageCell(HWND host) { return (HWND*)GetPropW(host, kPageHostProperty); }

void UpdateScrollBars(HWND host) {
    HWND* cell = PageCell(host);
    if (!cell || !*cell) return;
    RECT page, client;
    GetWindowRect(*cell, &page);
    GetClientRect(host, &client);
    SCROLLINFO si = {sizeof(si)};
    // Keep nMin and nPos as they are: the system clamps the position to the new range.
    si.fMask = SIF_POS;
    GetScrollInfo(host, SB_VERT, &si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMax = page.bottom - page.top;
    si.nPage = (UINT)client.bottom;
    SetScrollInfo(host, SB_VERT, &si, TRUE);
    si.fMask = SIF_POS;
    GetScrollInfo(host, SB_HORZ, &si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMax = page.right - page.left;
    si.nPage = (UINT)client.right;
    SetScrollInfo(host, SB_HORZ, &si, TRUE);
}

void ScrollAxis(HWND host, int bar, WPARAM wParam) {
    HWND* cell = PageCell(host);
    if (!cell || !*cell) return;
    SCROLLINFO si = {sizeof(si)};
    si.fMask = SIF_ALL;
    GetScrollInfo(host, bar, &si);
    const int pos =
        ScrollPosition(LOWORD(wParam), si.nPos, (int)si.nPage, si.nMax, (short)HIWORD(wParam));
    SCROLLINFO other = {sizeof(other)};
    other.fMask = SIF_POS;
    GetScrollInfo(host, bar == SB_HORZ ? SB_VERT : SB_HORZ, &other);
    const int x = bar == SB_HORZ ? pos : other.nPos;
    const int y = bar == SB_HORZ ? other.nPos : pos;
    SetWindowPos(*cell, nullptr, -x, -y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(host, bar, &si, TRUE);
}

LRESULT OnHostPage(HWND host, HWND page) {
    HWND* cell = PageCell(host);
    if (!cell) {
        cell = (HWND*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(HWND));
        if (!cell) return 0;
        SetPropW(host, kPageHostProperty, cell);
    }
    if (*cell != page) {
        SCROLLINFO si = {sizeof(si)};
        si.fMask = SIF_POS;
        si.nPos = 0;
        SetScrollInfo(host, SB_HORZ, &si, FALSE);
        SetScrollInfo(host, SB_VERT, &si, FALSE);
    }
    *cell = page;
    RECT client;
    GetClientRect(host, &client);
    SendMessageW(host, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    return 1;
}

void OnHostDestroy(HWND host) {
    HWND* cell = PageCell(host);
    if (cell) HeapFree(GetProcessHeap(), 0, cell);
    RemovePropW(host, kPageHostProperty);
}

LRESULT CALLBACK PageHostProc(HWND host, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: return 0;
        case kMsgHostPage: return OnHostPage(host, (HWND)lParam);
        case WM_SIZE: UpdateScrollBars(host); return 0;
        case WM_HSCROLL: ScrollAxis(host, SB_HORZ, wParam); return 0;
        case WM_VSCROLL: ScrollAxis(host, SB_VERT, wParam); return 0;
        case WM_DESTROY: OnHostDestroy(host); return 0;
    }
    return DefWindowProcW(host, msg, wParam, lParam);
}

}  // namespace

int RegisterPageHostClass(HINSTANCE instance) {
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PageHostProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kPageHostClass;
    if (RegisterClassW(&wc)) return 1;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND HostedPage(HWND host) {
    HWND* cell = PageCell(host);
    return cell ? *cell : nullptr;
}

int PageDialogBase(int tab) { return tab >= 0 && tab < kTabCount ? kTabDialogBase[tab] : 0; }

const char* PageTabTitle(int tab) { return tab >= 0 && tab < kTabCount ? Msg(kTabTitle[tab]) : ""; }

int CreatePageTabs(PageTabs* tabs, DWORD exStyle, DWORD style, int border, int x, int y, int cx,
                   int cy, HWND parent, int id, HINSTANCE instance) {
    DWORD fullStyle = WS_CHILD | WS_VISIBLE | style | (border ? WS_BORDER : 0);
    tabs->hwnd = CreateWindowExW(exStyle, WC_TABCONTROLW, L"", fullStyle, x, y, cx, cy, parent,
                                 (HMENU)(INT_PTR)id, instance, nullptr);
    if (!tabs->hwnd) return 0;
    if (tabs->images) SendMessageW(tabs->hwnd, TCM_SETIMAGELIST, 0, (LPARAM)tabs->images);
    return 1;
}

int InsertPageTab(PageTabs* tabs, int index, int image, const char* titleUtf8, LPARAM param) {
    if (index < 0) index = (int)SendMessageW(tabs->hwnd, TCM_GETITEMCOUNT, 0, 0);
    std::wstring title = Utf8ToWide(titleUtf8);
    TCITEMW item = {};
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    item.pszText = &title[0];
    item.iImage = image;
    item.lParam = param;
    return (int)SendMessageW(tabs->hwnd, TCM_INSERTITEMW, (WPARAM)index, (LPARAM)&item);
}

int SetPageTabText(PageTabs* tabs, int index, const char* titleUtf8) {
    std::wstring title = Utf8ToWide(titleUtf8);
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = &title[0];
    return (int)SendMessageW(tabs->hwnd, TCM_SETITEMW, (WPARAM)index, (LPARAM)&item);
}

int SelectPageTab(PageTabs* tabs, int index) {
    return (int)SendMessageW(tabs->hwnd, TCM_SETCURSEL, (WPARAM)index, 0);
}

int CurrentPageTab(const PageTabs* tabs) {
    return (int)SendMessageW(tabs->hwnd, TCM_GETCURSEL, 0, 0);
}

int MovePageTabs(PageTabs* tabs, int x, int y, int cx, int cy) {
    if (!tabs->hwnd) return 0;
    return SetWindowPos(tabs->hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER) ? 1 : 0;
}

RECT PageTabsDisplayArea(const PageTabs* tabs) {
    RECT r = {};
    GetClientRect(tabs->hwnd, &r);
    SendMessageW(tabs->hwnd, TCM_ADJUSTRECT, FALSE, (LPARAM)&r);
    return r;
}
