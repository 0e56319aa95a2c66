// Browser entry points used by the main window. The folder tree, the list's painter and the
// path box navigation are not part of this build yet: the subclasses pass everything on and
// the tree stays empty.
#include "browser/browser.h"

#include <shellapi.h>

#include "shell/main_window.h"

namespace {
LRESULT CALLBACK PathEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(g_main.savedPathEditProc, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK FileListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    return CallWindowProcA(g_main.savedListProc, hwnd, msg, wParam, lParam);
}
}  // namespace

HICON FileTypeIcon() {
    SHFILEINFOA info = {};
    if (!SHGetFileInfoA(".mp3", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                        SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
        return nullptr;
    return info.hIcon;
}

WNDPROC SubclassPathEdit(HWND edit) {
    return (WNDPROC)SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)PathEditProc);
}

WNDPROC SubclassFileList(HWND list) {
    return (WNDPROC)SetWindowLongPtrA(list, GWLP_WNDPROC, (LONG_PTR)FileListProc);
}

void BuildFolderTree() {}

void DrawFileListRow(const DRAWITEMSTRUCT*) {}
