// The tab control wrapper (PageTabs) and the scrolling window that hosts the current page.
#pragma once
#include <windows.h>
#include <commctrl.h>

const wchar_t kPageHostClass[] = L"_QX_SCROLL_WINDOW_CLASS_";
const UINT kMsgHostPage = 0x0501;  // wParam 0, lParam = page window; returns 1
const wchar_t kPageHostProperty[] = L"data";
const int kTabCount = 6;

// The tab control and its image list.
struct PageTabs {
    HWND hwnd;
    HIMAGELIST images;
};

// Creates the tab control; 0 when the window cannot be made.
int CreatePageTabs(PageTabs* tabs, DWORD exStyle, DWORD style, int border, int x, int y, int cx,
                   int cy, HWND parent, int id, HINSTANCE instance);
// Inserts a tab with a UTF-8 title; a negative index appends it.
int InsertPageTab(PageTabs* tabs, int index, int image, const char* titleUtf8, LPARAM param);
// Replaces a tab's title.
int SetPageTabText(PageTabs* tabs, int index, const char* titleUtf8);
// Selects a tab; returns the previous selection.
int SelectPageTab(PageTabs* tabs, int index);
// The selected tab, or -1.
int CurrentPageTab(const PageTabs* tabs);
// Moves and sizes the tab control without changing the Z-order; 0 before it exists.
int MovePageTabs(PageTabs* tabs, int x, int y, int cx, int cy);
// The tab control's display area in its client coordinates.
RECT PageTabsDisplayArea(const PageTabs* tabs);

// Registers the page host's window class; 1 on success (also when already registered).
int RegisterPageHostClass(HINSTANCE instance);
// The page the host holds, or nullptr.
HWND HostedPage(HWND host);

// Dialog base number of the page shown by a tab (tab order differs from resource order).
int PageDialogBase(int tab);
// Title of a tab in the current language (UTF-8).
const char* PageTabTitle(int tab);
