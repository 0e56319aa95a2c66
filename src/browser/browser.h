// The file browser as the main window sees it: its windows and state, the list's painting and
// subclass, the folder tree and the path box.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "browser/file_list.h"

// The windows the browser works in. The main window creates them and hands them over once.
struct BrowserWindows {
    HINSTANCE instance;
    HWND mainWindow;  // owner of the browser's messages and shell operations
    HWND list;
    HIMAGELIST listImages;
    HWND tree;
    HIMAGELIST treeImages;
    HWND pathBox, pathEdit;
    HWND statusBar;
    HWND panel;  // the playback panel: Enter and the double click play through it
    HWND (*currentPage)();  // the tab page shown now, told when the folder changes
    HWND subfoldersButton;  // the path box's "0" button: it stops a scan while one goes
};

// The browser's state: its windows, the folder tree's current node and the list's selection.
struct BrowserState {
    BrowserWindows windows;
    HTREEITEM currentNode;  // the node whose folder the list shows, or nullptr
    ListSelection selection;
    int subfolderScan;  // the next ShowFolder also scans every folder below
    char listFolder[kPathSize];  // the folder the rows belong to
    int listCount;  // the file count and total size the list summary shows
    uint64_t listTotal;
};
extern BrowserState g_browser;

// Hands the browser its windows (once, after they are created; an empty record at the end).
void SetBrowserWindows(const BrowserWindows& windows);

// A request (an LVM_ or TVM_ message) to the file list or the folder tree, handled by the
// control's own procedure. Their subclasses take none of these requests, and under Wine each
// message through the common controls' subclass chain costs round trips to its server (some
// 0.2 ms), which a scan, a sort or a selection of thousands of rows would pay thousands of
// times. What the control sends its parent meanwhile goes as usual.
LRESULT ControlRequest(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

// --- file list view ---------------------------------------------------------------------

// The shell's small icon for ".mp3" files, or nullptr.
HICON FileTypeIcon();
// Subclasses the file list (its keys, double click and grid lines); 1 on success.
int SubclassFileList(HWND list);
// Paints one owner-drawn row of the file list.
void DrawFileListRow(const DRAWITEMSTRUCT* item);
// Text of a row's cell (column 0 the file name, k >= 1 the k-th mask code) into out (cap
// wide characters, always terminated); its length. An empty text when anything fails.
int CellTextW(int row, int column, wchar_t* out, int cap);
// Opens a row's file with the program the shell associates with it.
void OpenRowWithShell(int row);
// Starts or refuses nothing: the double click and Enter action on one row (shell open or
// Stop and Play to the playback panel, by the given setting).
void ActivateRow(int row, unsigned openWithShell);

// --- folder tree and path box ------------------------------------------------------------

// The path field's left margin: room for the folder icon drawn there.
const int kPathEditLeftMargin = 24;

// Subclasses the path box's edit field (Enter follows the typed path; the folder icon); 1 on
// success.
int SubclassPathEdit(HWND edit);
// Fills the folder tree with the drive roots and shows startFolder when it names a folder that
// the tree reaches (a relative path from the current folder), else the first fixed disk.
void BuildFolderTree(const char* startFolder = nullptr);
// Full path of a tree node into out (kPathSize, UTF-8); a drive root keeps its backslash. Its
// length.
int NodePath(HTREEITEM node, char* out);
// The folder tree's current node, or nullptr.
HTREEITEM CurrentNode();
// Forgets the current node, so that the next ShowFolder of any node rescans it.
void ForgetCurrentNode();
// Makes node current without scanning (after its folder's child was deleted).
void SetCurrentNode(HTREEITEM node);
// Full path of a row's file (row >= 0) or of a folder node (node given) into out (kPathSize).
int RowPath(HTREEITEM node, int row, char* out);
// Fills the list with the audio files of node's folder and makes node current; nothing when
// node is already current.
void ShowFolder(HTREEITEM node);
// Switches the scan of every subfolder on or off for the following ShowFolder calls.
void SetSubfolderScan(int on);
// Adds a sorted plain folder node under parent for each subdirectory of path.
void AddSubfolderNodes(HTREEITEM parent, const char* path);
// Sets or clears the bold state of a node.
void SetNodeBold(HTREEITEM node, int bold);
// Inserts a plain folder node named name (UTF-8), sorted, under parent, with a placeholder
// child.
HTREEITEM InsertFolderNode(HTREEITEM parent, const char* name);
// Follows a typed path through the tree (open branches first, then expanding by name) and
// shows the folder reached; a folder made on disk after its parent's branch was read is found
// by reading that branch again. 0 when no node matched: the path box then names the current
// folder again.
int GoToTypedPath(const char* text);
// Reads node's branch again from disk, as far down as it was read: a node for each folder made
// since, none for a folder gone (unless the current folder or the selection lies in it).
// Nothing for a branch not read yet.
void RereadBranch(HTREEITEM node);

// Tree notifications, routed by the main window.
void OnTreeItemExpanding(const NMTREEVIEWW* info);
void OnTreeSelChanged(const NMTREEVIEWW* info);
// 1 refuses the edit (drive roots and other nodes with a record).
LRESULT OnTreeBeginLabelEdit(const NMTVDISPINFOW* info);
// Renames the edited node's folder to the new text; a name Windows refuses, a clash or any
// other failure shows the rename prompt and the node keeps its text.
void OnTreeEndLabelEdit(const NMTVDISPINFOW* info);

// "+": appends the path text to the Favourites unless it is there in any letter case.
void AddFavourite();
// "-": deletes the chosen favourite and puts the current folder's path back.
void DeleteFavourite();
// "0": shows the current folder again with the audio files of all its subfolders.
void ShowWithSubfolders();
// Deletes the current node's folder through the shell unless it is a root; 1 when deleted.
int DeleteCurrentFolder();
