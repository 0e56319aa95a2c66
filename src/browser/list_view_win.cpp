// The file list's look: rows painted in tinted bands from their cached records, grid lines
// over the control's own painting, and the double click.
#include "browser/browser.h"

#include <shellapi.h>

#include <cstring>
#include <string>

#include "base/settings.h"
#include "base/subclass.h"
#include "tags/text_convert.h"
#include "batch/field_codes.h"
#include "base/paths.h"
#include "batch/progress.h"
#include "browser/file_list.h"
#include "resources/resource_ids.h"

namespace {

// Column k above 0 shows the field whose code is columnsMask[k - 1], so the list has MaskLength()
// + 1 columns, column 0 being the row's own text.
const int kCellMargin = 5;  // text sits this far inside each column edge
const int kIconNudge = 3;  // the icon of column 0 sits 2 pixels from the edge
const int kIconGap = 2;
const int kCellTextSize = 256;
const COLORREF kUnfocusedSelection = RGB(192, 192, 192);
const COLORREF kUnfocusedSelectionText = RGB(0, 0, 0);
const COLORREF kGridColour = RGB(127, 127, 127);
const int kGridPenWidth = 1;

int MaskLength() { return (int)strlen(g_settings.columnsMask); }

// Goes through ControlRequest so the query reaches the control's own procedure and skips every
// subclass, FileList included.
int ColumnWidth(int column) {
    return (int)ControlRequest(g_browser.windows.list, LVM_GETCOLUMNWIDTH, (WPARAM)column, 0);
}

// The row's icon index in the image list, or -1 when the control cannot report the item.
int RowImage(int row) {
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    if (!ControlRequest(g_browser.windows.list, LVM_GETITEMW, 0, (LPARAM)&item)) return -1;
    return item.iImage;
}

// The icon width, or 0 when the list has no image list.
int IconWidth() {
    int cx = 0, cy = 0;
    if (g_browser.windows.listImages) ImageList_GetIconSize(g_browser.windows.listImages, &cx, &cy);
    return cx;
}

// A copy of the font now in dc, made bold or italic as the settings ask. The caller selects it,
// must delete it, and must check for nullptr when creation fails.
HFONT SelectedRowFont(HDC dc) {
    LOGFONTW font = {};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof(font), &font);
    if (g_settings.selTextBold) font.lfWeight = FW_BOLD;
    if (g_settings.selTextItalic) font.lfItalic = TRUE;
    return CreateFontIndirectW(&font);
}

// x is the column's left edge plus kCellMargin, so right leaves the same margin at the far edge.
// For a column starting at 100 that is 80 wide, x is 105 and right is 175. SaveDC and RestoreDC
// take the clip back off, so the next cell is not clipped to this one.
void DrawCell(HDC dc, int row, int column, int x, const RECT& rowRect) {
    int right = x + ColumnWidth(column) - 2 * kCellMargin;
    int image = column == 0 ? RowImage(row) : -1;
    if (image >= 0) x -= kIconNudge;
    int saved = SaveDC(dc);
    // The clip keeps long text and the icon from running into the next column.
    IntersectClipRect(dc, x, rowRect.top, right, rowRect.bottom);
    wchar_t text[kCellTextSize];
    CellTextW(row, column, text, kCellTextSize);
    RECT area = {x, rowRect.top, right, rowRect.bottom};
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (column > 0 && IsColumnRightAligned(g_settings.columnsMask[column - 1])) format |= DT_RIGHT;
    if (image >= 0) {
        if (g_browser.windows.listImages)
            ImageList_Draw(g_browser.windows.listImages, image, dc, x, rowRect.top,
                           ILD_TRANSPARENT);
        // The text starts after the icon and the gap. With a 16 pixel icon and x of 102, the text
        // starts at 120.
        area.left = x + IconWidth() + kIconGap;
    }
    DrawTextW(dc, text, -1, &area, format);
    RestoreDC(dc, saved);
}

// Runs after the control has painted, on a fresh window DC, so the lines lie over the rows. An
// empty list gets no lines.
void DrawGridLines(HWND list) {
    int count = (int)ControlRequest(list, LVM_GETITEMCOUNT, 0, 0);
    if (count <= 0) return;
    HDC dc = GetDC(list);
    if (!dc) return;
    RECT client;
    GetClientRect(list, &client);
    // LVM_GETITEMRECT reads the wanted part of the item from the left field.
    RECT last = {LVIR_BOUNDS};
    ControlRequest(list, LVM_GETITEMRECT, (WPARAM)(count - 1), (LPARAM)&last);
    if (last.bottom < client.bottom) {
        RECT below = {client.left, last.bottom, client.right, client.bottom};
        FillRect(dc, &below, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    HPEN pen = CreatePen(PS_SOLID, kGridPenWidth, kGridColour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    int top = (int)ControlRequest(list, LVM_GETTOPINDEX, 0, 0);
    RECT topRect = {LVIR_BOUNDS};
    ControlRequest(list, LVM_GETITEMRECT, (WPARAM)top, (LPARAM)&topRect);
    int height = topRect.bottom - topRect.top;
    // The first line falls on the last pixel of column 0, moved by the horizontal scroll. A width
    // of 200 scrolled by 50 puts it at x 149.
    int x = ColumnWidth(0) - GetScrollPos(list, SB_HORZ) - 1;
    int columns = MaskLength() + 1;
    // Draws one line at the right edge of each column, stopping once a line would fall past the
    // client area.
    for (int i = 1; i <= columns && x < client.right; i++) {
        MoveToEx(dc, x, topRect.top, nullptr);
        LineTo(dc, x, client.bottom);
        x += ColumnWidth(i);
    }
    int perPage = (int)ControlRequest(list, LVM_GETCOUNTPERPAGE, 0, 0);
    // Every row takes the top row's height, so the lines fall on each row's last pixel. With the
    // top row at 0 and a height of 17, they fall at 16, 33 and so on.
    int y = topRect.top + height - 1;
    for (int i = 0; i < perPage; i++, y += height) {
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, client.right, y);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    ReleaseDC(list, dc);
}

LRESULT OnListDoubleClick(HWND list, LPARAM lParam) {
    if (BatchRunActive()) return 0;  // nothing starts or plays while a run has the rows
    LVHITTESTINFO hit = {};
    // The short casts keep the sign of the coordinates packed in lParam.
    hit.pt.x = (short)LOWORD(lParam);
    hit.pt.y = (short)HIWORD(lParam);
    // LVM_HITTEST gives -1 when no row is under the point, and then nothing happens.
    int row = (int)ControlRequest(list, LVM_HITTEST, 0, (LPARAM)&hit);
    if (row >= 0) ActivateRow(row, g_settings.openOnDblClk);
    return 0;
}

LRESULT FileList(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // Keeps every key, Enter and Tab among them, in the list instead of letting the dialog
        // handle it.
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
        // After the activation the message still goes on to the control's own handling.
        case WM_LBUTTONDBLCLK: OnListDoubleClick(hwnd, lParam); break;
        case WM_PAINT: {
            LRESULT result = CallNextSubclass(hwnd, msg, wParam, lParam);
            DrawGridLines(hwnd);
            return result;
        }
    }
    return CallNextSubclass(hwnd, msg, wParam, lParam);
}

}  // namespace

int SubclassFileList(HWND list) { return SubclassControl(list, FileList); }

// Sends message to the control's own procedure and not through its subclasses. It falls back to
// SendMessageW only when there is no control or no class procedure.
LRESULT ControlRequest(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    // The class's procedure is the control's own, below every subclass.
    WNDPROC own = control ? (WNDPROC)GetClassLongPtrW(control, GCLP_WNDPROC) : nullptr;
    if (!own) return SendMessageW(control, message, wParam, lParam);
    return CallWindowProcW(own, control, message, wParam, lParam);
}

int CellTextW(int row, int column, wchar_t* out, int cap) {
    if (cap <= 0) return 0;
    out[0] = 0;
    // Column 0 is the item text held by the control itself. The other columns come from the row's
    // cached record.
    if (column == 0) {
        LVITEMW item = {};
        item.pszText = out;
        item.cchTextMax = cap;
        return (int)ControlRequest(g_browser.windows.list, LVM_GETITEMTEXTW, (WPARAM)row,
                                 (LPARAM)&item);
    }
    // A column past the mask gives an empty text and 0.
    if (column < 0 || column > MaskLength()) return 0;
    char code = g_settings.columnsMask[column - 1];
    char text[kPathSize] = "";
    // The cell comes from the row's record; the tag engine's texts are bounded by the engine
    // itself.
    RowColumnText(RowData(row), code, text, sizeof(text));
    std::wstring wide = Utf8ToWide(text);
    // A text longer than the caller's buffer keeps what fits, never half a surrogate pair.
    size_t length = wide.size() < (size_t)cap ? wide.size() : (size_t)cap - 1;
    if (length && length < wide.size() && IS_HIGH_SURROGATE(wide[length - 1])) length--;
    wide.copy(out, length);
    out[length] = 0;
    return (int)length;
}

void OpenRowWithShell(int row) {
    char path[kPathSize];
    ListRowPath(row, path);
    char folder[kPathSize];
    // FolderOfPath works on the copy, so path still names the file for the open.
    CopyUtf8(folder, kPathSize, path);
    FolderOfPath(folder);
    ShellExecuteW(g_browser.windows.mainWindow, L"open", Utf8ToWide(path).c_str(), nullptr,
                  Utf8ToWide(folder).c_str(), SW_SHOWNORMAL);
}

// openWithShell sends the file to the shell. Otherwise the panel gets Stop before Play. row is
// used only on the shell path.
void ActivateRow(int row, unsigned openWithShell) {
    if (openWithShell) {
        OpenRowWithShell(row);
        return;
    }
    HWND panel = g_browser.windows.panel;
    if (!panel) return;
    SendMessageW(panel, WM_COMMAND, IDC_STOP, 0);
    SendMessageW(panel, WM_COMMAND, IDC_PLAY, 0);
}

void DrawFileListRow(const DRAWITEMSTRUCT* item) {
    if (item->CtlType != ODT_LISTVIEW || (int)item->itemID < 0) return;
    HDC dc = item->hDC;
    int saved = SaveDC(dc);
    int row = (int)item->itemID;
    int listFocused = GetFocus() == g_browser.windows.list;
    // Background bands cycle with the row index. With three tints, row 5 takes tint 2.
    COLORREF background = kRowTints[row % kRowTintCount];
    HFONT font = nullptr;
    if (item->itemState & ODS_SELECTED) {
        // An unfocused list shows its selection in grey with black text in place of the set
        // colours.
        background = listFocused ? g_settings.colorSelect : kUnfocusedSelection;
        SetTextColor(dc, listFocused ? g_settings.colorTextSel : kUnfocusedSelectionText);
        font = SelectedRowFont(dc);
        if (font) SelectObject(dc, font);
    }
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &item->rcItem, brush);
    SetBkMode(dc, TRANSPARENT);
    int x = item->rcItem.left + kCellMargin;
    int columns = MaskLength() + 1;
    for (int column = 0; column < columns; column++) {
        DrawCell(dc, row, column, x, item->rcItem);
        x += ColumnWidth(column);
    }
    // The frame stops one pixel short at the right and bottom, off the row's last pixel row where
    // the grid line is drawn.
    if ((item->itemState & ODS_FOCUS) && listFocused) {
        RECT focus = {item->rcItem.left, item->rcItem.top, item->rcItem.right - 1,
                      item->rcItem.bottom - 1};
        DrawFocusRect(dc, &focus);
    }
    RestoreDC(dc, saved);  // puts the list's own font back before the copy goes
    if (font) DeleteObject(font);
    DeleteObject(brush);
}
