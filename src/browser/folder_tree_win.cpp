// The folder tree of drives and folders, filled lazily as nodes open and emptied as they
// close; the path box that follows a typed path through it; the Favourites buttons.
#include "browser/browser.h"

#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/paths.h"
#include "base/prompt.h"
#include "base/controls.h"
#include "base/subclass.h"
#include "batch/progress.h"
#include "batch/undo.h"
#include "browser/file_list.h"
#include "resources/resource_ids.h"
#include "tags/text_convert.h"

namespace {

// Tree images: icon resource number - 2.
const int kImageFolder = IDI_FOLDER_CLOSED - IDI_FIRST_TREE_IMAGE;
const int kImageFolderOpen = IDI_FOLDER_OPEN - IDI_FIRST_TREE_IMAGE;
const int kImageFloppy = IDI_DRIVE_FLOPPY - IDI_FIRST_TREE_IMAGE;
const int kImageFixed = IDI_DRIVE_FIXED - IDI_FIRST_TREE_IMAGE;
const int kImageCdrom = IDI_DRIVE_CDROM - IDI_FIRST_TREE_IMAGE;
const int kImageRemote = IDI_DRIVE_REMOTE - IDI_FIRST_TREE_IMAGE;
const int kImageRemovable = IDI_DRIVE_REMOVABLE - IDI_FIRST_TREE_IMAGE;
const int kImageRamdisk = IDI_DRIVE_RAMDISK - IDI_FIRST_TREE_IMAGE;
const int kNoImage = -1;

const int kDriveListSize = 256;
const int kDriveBufferSize = 128;
const int kNodeTextChars = MAX_PATH;  // a node's text: a folder's name or a drive's
const uintptr_t kKindDrive = 0;

// Where the folder icon sits in the path field's left margin.
const RECT kPathIconArea = {2, 0, 18, 17};

const char kAllEntries[] = "*.*";
const uint64_t kNoSizeLimit = UINT64_MAX;

// The record of a node that is more than a plain folder: a drive root holds its root path.
struct TreeNodeData {
    uintptr_t kindOrPath;
    void* payload;
};

char g_oldFolderPath[kPathSize];

const BrowserWindows& Windows() { return g_browser.windows; }

HTREEITEM InsertNode(HTREEITEM parent, HTREEITEM after, const char* text, int image,
                     int selectedImage, TreeNodeData* record) {
    std::wstring wide = Utf8ToWide(text);
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
    insert.item.pszText = &wide[0];
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.lParam = (LPARAM)record;
    insert.item.stateMask = TVIS_SELECTED | TVIS_EXPANDED | TVIS_BOLD | TVIS_CUT;
    return (HTREEITEM)ControlRequest(Windows().tree, TVM_INSERTITEMW, 0, (LPARAM)&insert);
}

// The empty child that gives a closed node its expand button until it is opened.
void AddPlaceholder(HTREEITEM node) { InsertNode(node, TVI_SORT, "", kNoImage, kNoImage, nullptr); }

HTREEITEM NextNode(HTREEITEM node, UINT relation) {
    return (HTREEITEM)ControlRequest(Windows().tree, TVM_GETNEXTITEM, relation, (LPARAM)node);
}

TreeNodeData* NodeRecord(HTREEITEM node) {
    TVITEMW item = {};
    item.mask = TVIF_PARAM;
    item.hItem = node;
    if (!ControlRequest(Windows().tree, TVM_GETITEMW, 0, (LPARAM)&item)) return nullptr;
    return (TreeNodeData*)item.lParam;
}

// A node's text as the tree holds it.
std::wstring NodeTextWide(HTREEITEM node) {
    wchar_t text[kNodeTextChars] = L"";
    TVITEMW item = {};
    item.mask = TVIF_TEXT;
    item.hItem = node;
    item.pszText = text;
    item.cchTextMax = kNodeTextChars;
    ControlRequest(Windows().tree, TVM_GETITEMW, 0, (LPARAM)&item);
    return text;
}

// A node's text into out (cap bytes, UTF-8).
void NodeText(HTREEITEM node, char* out, int cap) {
    CopyUtf8(out, (size_t)cap, WideToUtf8(NodeTextWide(node).c_str()).c_str());
}

int NodeImage(HTREEITEM node) {
    TVITEMW item = {};
    item.mask = TVIF_IMAGE;
    item.hItem = node;
    if (!ControlRequest(Windows().tree, TVM_GETITEMW, 0, (LPARAM)&item)) return kNoImage;
    return item.iImage;
}

int DriveImage(const wchar_t* root) {
    if (root[0] == L'A' || root[0] == L'B') return kImageFloppy;
    switch (GetDriveTypeW(root)) {
        case DRIVE_REMOVABLE: return kImageRemovable;
        case DRIVE_FIXED: return kImageFixed;
        case DRIVE_REMOTE: return kImageRemote;
        case DRIVE_CDROM: return kImageCdrom;
        case DRIVE_RAMDISK: return kImageRamdisk;
        default: return kImageFolder;
    }
}

void AddDriveNode(const wchar_t* drive) {
    TreeNodeData* record =
        (TreeNodeData*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(TreeNodeData));
    char* root = (char*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kDriveBufferSize);
    if (!record || !root) return;
    std::wstring upper = drive;
    if (!upper.empty()) CharUpperBuffW(&upper[0], 1);
    CopyUtf8(root, kDriveBufferSize, WideToUtf8(upper.c_str()).c_str());
    record->kindOrPath = kKindDrive;
    record->payload = root;
    int image = DriveImage(upper.c_str());
    SHFILEINFOW info = {};
    SHGetFileInfoW(upper.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME);
    const std::string text = info.szDisplayName[0] ? WideToUtf8(info.szDisplayName) : root;
    HTREEITEM node = InsertNode(TVI_ROOT, TVI_LAST, text.c_str(), image, image, record);
    if (node) AddPlaceholder(node);
}

// A node's name for the path box's walk: a drive by its root path without the backslash.
std::wstring NodeName(HTREEITEM node) {
    TreeNodeData* record = NodeRecord(node);
    std::wstring name = record && record->kindOrPath == kKindDrive
                            ? Utf8ToWide((const char*)record->payload)
                            : NodeTextWide(node);
    if (!name.empty() && name.back() == L'\\') name.pop_back();
    return name;
}

// Splits typed text at every backslash after its first character; a trailing backslash adds
// no component, so the walk ends at the folder named before it.
std::vector<std::wstring> PathComponents(const char* text) {
    const std::wstring wide = Utf8ToWide(text);
    std::vector<std::wstring> parts;
    std::wstring current;
    for (size_t i = 0; i < wide.size(); i++) {
        if (wide[i] == L'\\' && i > 0) {
            parts.push_back(current);
            current.clear();
        } else {
            current += wide[i];
        }
    }
    if (!current.empty() || parts.empty()) parts.push_back(current);
    return parts;
}

void SelectAndShow(HTREEITEM node) {
    ControlRequest(Windows().tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)node);
    // A folder chosen while the selection's scan went is the one to show, not node.
    if (NextNode(nullptr, TVGN_CARET) == node) ShowFolder(node);
}

// Step one: only branches already open, comparing whole node texts.
HTREEITEM FindOpenNode(const std::vector<std::wstring>& parts) {
    HTREEITEM node = NextNode(nullptr, TVGN_ROOT);
    size_t index = 0;
    while (node) {
        if (CompareNoCase(NodeTextWide(node).c_str(), parts[index].c_str()) != 0) {
            node = NextNode(node, TVGN_NEXT);
            continue;
        }
        if (++index == parts.size()) return node;
        node = NextNode(node, TVGN_CHILD);
    }
    return nullptr;
}

HTREEITEM ChildNamed(HTREEITEM parent, const std::wstring& name) {
    HTREEITEM node = parent ? NextNode(parent, TVGN_CHILD) : NextNode(nullptr, TVGN_ROOT);
    for (; node; node = NextNode(node, TVGN_NEXT))
        if (!CompareNoCase(NodeName(node).c_str(), name.c_str())) break;
    return node;
}

// Step two: by names, opening each node on the way. With reread, a branch that lacks the
// next name is read again from disk first: the folder may have been made after it was read.
HTREEITEM FindNodeByNames(const std::vector<std::wstring>& parts, bool reread) {
    HTREEITEM parent = nullptr;
    for (size_t index = 0; index < parts.size(); index++) {
        HTREEITEM node = ChildNamed(parent, parts[index]);
        if (!node && reread && parent) {
            RereadBranch(parent);
            node = ChildNamed(parent, parts[index]);
        }
        if (!node) return nullptr;
        if (index + 1 < parts.size())
            ControlRequest(Windows().tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)node);
        parent = node;
    }
    return parent;
}

void DrawPathIcon(HWND edit) {
    HTREEITEM node = CurrentNode();
    HDC dc = GetDC(edit);
    if (!dc) return;
    FillRect(dc, &kPathIconArea, (HBRUSH)GetStockObject(WHITE_BRUSH));
    if (node && Windows().treeImages)
        ImageList_Draw(Windows().treeImages, NodeImage(node), dc, kPathIconArea.left,
                       kPathIconArea.top, ILD_TRANSPARENT);
    ReleaseDC(edit, dc);
}

void GoToEditText() { GoToTypedPath(WindowTextUtf8(Windows().pathEdit).c_str()); }

LRESULT PathEdit(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        // Refused during a run: a typed path would change the folder under it.
        if (!BatchRunActive()) GoToEditText();
        return 0;
    }
    if (msg == WM_CHAR && wParam == '\r') return 0;
    LRESULT result = CallNextSubclass(hwnd, msg, wParam, lParam);
    if (msg == WM_PAINT || msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN || msg == WM_CHAR)
        DrawPathIcon(hwnd);
    return result;
}

void ShowFirstFixedDisk() {
    for (HTREEITEM node = NextNode(nullptr, TVGN_ROOT); node; node = NextNode(node, TVGN_NEXT)) {
        if (NodeImage(node) != kImageFixed) continue;
        SelectAndShow(node);
        return;
    }
}

// Shows the folder named at start, made whole (relative, short names) so that the tree can
// follow it; 0 when it is no folder or the tree does not reach it.
int ShowStartFolder(const char* folder) {
    if (!folder || !folder[0]) return 0;
    wchar_t full[kPathSize];
    DWORD length = GetFullPathNameW(Utf8ToWide(folder).c_str(), kPathSize, full, nullptr);
    if (!length || length >= (DWORD)kPathSize) return 0;
    DWORD attributes = GetFileAttributesW(full);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    wchar_t longPath[kPathSize];
    length = GetLongPathNameW(full, longPath, kPathSize);
    return GoToTypedPath(WideToUtf8(length && length < (DWORD)kPathSize ? longPath : full).c_str());
}

// 1 when node lies below ancestor (not ancestor itself).
int IsInside(HTREEITEM node, HTREEITEM ancestor) {
    if (!node || node == ancestor) return 0;
    for (HTREEITEM up = NextNode(node, TVGN_PARENT); up; up = NextNode(up, TVGN_PARENT))
        if (up == ancestor) return 1;
    return 0;
}

void PutPathInBox(const char* path) {
    HWND edit = Windows().pathEdit;
    if (!edit) return;
    const std::wstring wide = Utf8ToWide(path);
    SetWindowTextW(edit, wide.c_str());
    // At start-up the box has no width yet; a caret put at the end then would scroll the
    // text out of sight for good, leaving only its last character visible.
    RECT client = {};
    GetClientRect(edit, &client);
    if (client.right <= kPathEditLeftMargin) return;
    const WPARAM end = (WPARAM)wide.size();
    SendMessageW(edit, EM_SETSEL, end, (LPARAM)end);
}

int AddFolderNode(const char*, const char*, const char*, uint64_t, const FolderEntry* entry,
                  void* parent) {
    if (IsFolderEntry(entry) && strcmp(entry->name, ".") && strcmp(entry->name, ".."))
        InsertFolderNode((HTREEITEM)parent, entry->name);
    return 1;
}

int IsPlaceholder(HTREEITEM node) {
    return node && NodeTextWide(node).empty() && !NodeRecord(node);
}

// A node whose subfolders have been read: its first child is no placeholder.
bool BranchRead(HTREEITEM node) {
    HTREEITEM first = NextNode(node, TVGN_CHILD);
    return first && !IsPlaceholder(first);
}

int CollectFolderName(const char*, const char*, const char*, uint64_t, const FolderEntry* entry,
                      void* names) {
    if (IsFolderEntry(entry) && strcmp(entry->name, ".") && strcmp(entry->name, ".."))
        ((std::vector<std::wstring>*)names)->push_back(Utf8ToWide(entry->name));
    return 1;
}

bool ContainsName(const std::vector<std::wstring>& names, const std::wstring& name) {
    for (const std::wstring& each : names)
        if (!CompareNoCase(each.c_str(), name.c_str())) return true;
    return false;
}

// 1 when the current folder or the tree's selection is node or lies below it.
int HoldsShownFolder(HTREEITEM node) {
    const HTREEITEM caret = NextNode(nullptr, TVGN_CARET);
    return node == CurrentNode() || node == caret || IsInside(CurrentNode(), node) ||
           IsInside(caret, node);
}

// The path box's drop-down entry at index.
std::wstring FavouriteAt(LRESULT index) {
    const LRESULT length = SendMessageW(Windows().pathBox, CB_GETLBTEXTLEN, (WPARAM)index, 0);
    if (length <= 0) return std::wstring();
    std::wstring text((size_t)length + 1, L'\0');
    text.resize((size_t)SendMessageW(Windows().pathBox, CB_GETLBTEXT, (WPARAM)index,
                                     (LPARAM)&text[0]));
    return text;
}

}  // namespace

HTREEITEM CurrentNode() { return g_browser.currentNode; }

void ForgetCurrentNode() {
    g_browser.currentNode = nullptr;
    SetListFolder("");
}

void SetCurrentNode(HTREEITEM node) {
    g_browser.currentNode = node;
    char path[kPathSize] = "";
    if (node) NodePath(node, path);
    SetListFolder(path);
}

int RowPath(HTREEITEM node, int row, char* out) {
    char name[kPathSize] = "";
    if (row >= 0) RowRelativePath(row, name);
    char folder[kPathSize] = "";
    if (node) NodePath(node, folder);
    if (row >= 0 && node) return JoinPath(out, folder, name) ? (int)strlen(out) : 0;
    CopyUtf8(out, kPathSize, row >= 0 ? name : folder);
    return (int)strlen(out);
}

void ShowFolder(HTREEITEM node) {
    if (node == g_browser.currentNode) return;
    SetNodeBold(node, 1);
    char path[kPathSize];
    RowPath(node, -1, path);
    PutPathInBox(path);
    // Current before the scan: a folder chosen while it goes becomes current in its turn.
    g_browser.currentNode = node;
    // The "0" button's wish belongs to its own scan: a folder chosen while a scan goes (from
    // the tree, the path box or the Favourites) is shown on its own, as it is when none goes.
    FillRows(path, ScanActive() ? 0 : g_browser.subfolderScan);
}

void SetSubfolderScan(int on) { g_browser.subfolderScan = on; }

void AddSubfolderNodes(HTREEITEM parent, const char* path) {
    EnumFolder(path, nullptr, kAllEntries, kNoSizeLimit, AddFolderNode, parent);
}

HICON FileTypeIcon() {
    const wchar_t extension[] = L".mp3";
    const wchar_t iconKey[] = L"\\DefaultIcon";
    wchar_t type[kPathSize] = L"";
    LONG size = sizeof(type);
    if (RegQueryValueW(HKEY_CLASSES_ROOT, extension, type, &size) != ERROR_SUCCESS) return nullptr;
    std::wstring key = std::wstring(type) + iconKey;
    wchar_t location[kPathSize] = L"";
    size = sizeof(location);
    if (RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), location, &size) != ERROR_SUCCESS)
        return nullptr;
    int index;
    wchar_t* comma = wcsrchr(location, L',');
    if (comma) {
        *comma = 0;
        index = _wtoi(comma + 1);
    } else {
        index = _wtoi(location);
    }
    return ExtractIconW(GetModuleHandleW(nullptr), location, (UINT)index);
}

int SubclassPathEdit(HWND edit) { return SubclassControl(edit, PathEdit); }

void BuildFolderTree(const char* startFolder) {
    ForgetCurrentNode();  // a node of an earlier main window is no node of this tree
    if (!Windows().tree) return;
    wchar_t drives[kDriveListSize] = {};
    GetLogicalDriveStringsW(kDriveListSize, drives);
    for (const wchar_t* drive = drives; *drive; drive += wcslen(drive) + 1) AddDriveNode(drive);
    if (!ShowStartFolder(startFolder)) ShowFirstFixedDisk();
}

int NodePath(HTREEITEM node, char* out) {
    std::vector<std::string> parts;
    char text[kPathSize];
    for (; node; node = NextNode(node, TVGN_PARENT)) {
        TreeNodeData* record = NodeRecord(node);
        if (record && record->kindOrPath == kKindDrive) {
            parts.push_back((const char*)record->payload);
            break;
        }
        NodeText(node, text, kPathSize);
        parts.push_back(text);
        if (record) break;  // a shell node's own text is its path
    }
    out[0] = 0;
    for (size_t i = parts.size(); i-- > 0;) {
        if (!JoinPath(out, out, parts[i].c_str())) return 0;
    }
    size_t length = strlen(out);
    if (parts.size() > 1 && length && out[length - 1] == '\\') out[--length] = 0;
    return (int)length;
}

void SetNodeBold(HTREEITEM node, int bold) {
    if (!node) return;
    TVITEMW item = {};
    item.mask = TVIF_STATE;
    item.hItem = node;
    item.state = bold ? TVIS_BOLD : 0;
    item.stateMask = TVIS_BOLD;
    ControlRequest(Windows().tree, TVM_SETITEMW, 0, (LPARAM)&item);
}

HTREEITEM InsertFolderNode(HTREEITEM parent, const char* name) {
    HTREEITEM node = InsertNode(parent, TVI_SORT, name, kImageFolder, kImageFolderOpen, nullptr);
    if (node) AddPlaceholder(node);
    return node;
}

int GoToTypedPath(const char* text) {
    const std::vector<std::wstring> parts = PathComponents(text);
    HTREEITEM node = FindOpenNode(parts);
    if (!node) node = FindNodeByNames(parts, false);
    if (!node) {
        const DWORD attributes = GetFileAttributesW(Utf8ToWide(text).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            node = FindNodeByNames(parts, true);
    }
    if (!node) {
        // The box names the folder the list shows, or a save would land elsewhere than shown.
        char path[kPathSize] = "";
        if (CurrentNode()) NodePath(CurrentNode(), path);
        PutPathInBox(path);
        return 0;
    }
    SelectAndShow(node);
    return 1;
}

void RereadBranch(HTREEITEM node) {
    if (!node || !BranchRead(node)) return;
    char path[kPathSize];
    if (!NodePath(node, path)) return;
    std::vector<std::wstring> onDisk;
    EnumFolder(path, nullptr, kAllEntries, kNoSizeLimit, CollectFolderName, &onDisk);
    std::vector<std::wstring> inTree;
    for (HTREEITEM child = NextNode(node, TVGN_CHILD); child;) {
        const HTREEITEM next = NextNode(child, TVGN_NEXT);
        const std::wstring name = NodeTextWide(child);
        if (!ContainsName(onDisk, name) && !HoldsShownFolder(child)) {
            ControlRequest(Windows().tree, TVM_DELETEITEM, 0, (LPARAM)child);
        } else {
            inTree.push_back(name);
            if (BranchRead(child)) RereadBranch(child);
        }
        child = next;
    }
    for (const std::wstring& name : onDisk)
        if (!ContainsName(inTree, name)) InsertFolderNode(node, WideToUtf8(name.c_str()).c_str());
}

void OnTreeItemExpanding(const NMTREEVIEWW* info) {
    HTREEITEM node = info->itemNew.hItem;
    if (info->action & TVE_EXPAND) {
        HTREEITEM first = NextNode(node, TVGN_CHILD);
        if (!first || !IsPlaceholder(first)) return;  // already filled
        ControlRequest(Windows().tree, TVM_DELETEITEM, 0, (LPARAM)first);
        HCURSOR old = SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_WAIT));
        char path[kPathSize];
        NodePath(node, path);
        AddSubfolderNodes(node, path);
        SetCursor(old ? old : LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW));
        return;
    }
    if (info->action & TVE_COLLAPSE) {
        // A selection inside the branch moves to the collapsed node first: the control does
        // not survive losing its selected node to the reset, and the current node must not
        // be a node that is gone.
        if (IsInside(NextNode(nullptr, TVGN_CARET), node) || IsInside(CurrentNode(), node))
            ControlRequest(Windows().tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)node);
        if (IsInside(CurrentNode(), node)) ForgetCurrentNode();
        ControlRequest(Windows().tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, (LPARAM)node);
        AddPlaceholder(node);
        ShowFolder(NextNode(nullptr, TVGN_CARET));
    }
}

void OnTreeSelChanged(const NMTREEVIEWW* info) {
    if (info->itemOld.hItem) SetNodeBold(info->itemOld.hItem, 0);
    if (info->itemNew.hItem) ShowFolder(info->itemNew.hItem);
    HWND page = Windows().currentPage ? Windows().currentPage() : nullptr;
    if (page) SendMessageW(page, WM_COMMAND, CMD_REFRESH, 0);
}

LRESULT OnTreeBeginLabelEdit(const NMTVDISPINFOW* info) {
    if (NodeRecord(info->item.hItem)) return 1;
    NodePath(info->item.hItem, g_oldFolderPath);
    return 0;
}

void OnTreeEndLabelEdit(const NMTVDISPINFOW* info) {
    if (!info->item.pszText) return;
    HTREEITEM node = info->item.hItem;
    const std::string name = WideToUtf8(info->item.pszText);
    char parent[kPathSize] = "";
    NodePath(NextNode(node, TVGN_PARENT), parent);
    char newPath[kPathSize] = "";
    // A name Windows refuses fails before anything moves, as a file's label edit does.
    if (FileNameRefusal(name.c_str()) == kNameAccepted && JoinPath(newPath, parent, name.c_str()) &&
        MoveWithUndo(kChangeRenameFolder, g_oldFolderPath, newPath, 0, Windows().mainWindow)) {
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = node;
        item.pszText = info->item.pszText;
        ControlRequest(Windows().tree, TVM_SETITEMW, 0, (LPARAM)&item);
        return;
    }
    JoinPathShown(newPath, parent, name.c_str());
    ShowPromptW(Windows().mainWindow, FormatText(Msg(kMsgRenameFailed), g_oldFolderPath, newPath),
                kProductTitle, MB_ICONINFORMATION);
}

void AddFavourite() {
    const std::wstring text = WindowTextWide(Windows().pathEdit);
    const LRESULT count = SendMessageW(Windows().pathBox, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++)
        if (!CompareNoCase(FavouriteAt(i).c_str(), text.c_str())) return;
    LRESULT index = SendMessageW(Windows().pathBox, CB_ADDSTRING, 0, (LPARAM)text.c_str());
    if (index >= 0) SendMessageW(Windows().pathBox, CB_SETCURSEL, (WPARAM)index, 0);
}

void DeleteFavourite() {
    LRESULT index = SendMessageW(Windows().pathBox, CB_GETCURSEL, 0, 0);
    if (index != CB_ERR) SendMessageW(Windows().pathBox, CB_DELETESTRING, (WPARAM)index, 0);
    char path[kPathSize] = "";
    if (CurrentNode()) NodePath(CurrentNode(), path);
    SetWindowTextW(Windows().pathEdit, Utf8ToWide(path).c_str());
}

void ShowWithSubfolders() {
    HCURSOR old = SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_WAIT));
    HTREEITEM node = CurrentNode();
    ForgetCurrentNode();
    SetSubfolderScan(1);
    ShowFolder(node);
    SetSubfolderScan(0);
    SetCursor(old ? old : LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW));
}

int DeleteCurrentFolder() {
    HTREEITEM node = CurrentNode();
    HTREEITEM parent = node ? NextNode(node, TVGN_PARENT) : nullptr;
    if (!parent) return 0;  // drives and other roots are never deleted
    char list[kPathSize + 1] = {};
    NodePath(node, list);
    if (!DeleteFiles(Windows().mainWindow, list)) return 0;
    // The folder's rows name files that are gone: the parent is scanned afresh.
    ForgetCurrentNode();
    ControlRequest(Windows().tree, TVM_DELETEITEM, 0, (LPARAM)node);
    ControlRequest(Windows().tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)parent);
    ShowFolder(parent);
    return 1;
}
