// The file browser as the main window sees it: the list's painting and subclass, the folder
// tree and the path box.
#pragma once
#include <windows.h>

// The shell's small icon for ".mp3" files, or nullptr.
HICON FileTypeIcon();
// Subclasses the path box's edit field; returns the previous procedure.
WNDPROC SubclassPathEdit(HWND edit);
// Subclasses the file list; returns the previous procedure.
WNDPROC SubclassFileList(HWND list);
// Fills the folder tree with the drive roots and shows the first fixed disk.
void BuildFolderTree();
// Paints one owner-drawn row of the file list.
void DrawFileListRow(const DRAWITEMSTRUCT* item);
