// The rows of the file list and their data, as every page and batch run sees them.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "tags/audio_file.h"

// The record behind each list row (the row's LPARAM).
struct FileRow {
    int sortIndex;               // position before a sort, for stable comparisons
    char subfolder[kPathSize];   // folder below the scanned one ("" for the folder itself)
    AudioFile audio;             // closed; tags and first frame as last read
    uint32_t size;               // file size in bytes
};

// The FileRow of a list row, or nullptr.
FileRow* RowData(int row);
// The folder tree's current node, or nullptr.
HTREEITEM CurrentNode();
// Full path of a row's file (row >= 0) or of a folder node (node given) into out (kPathSize).
int RowPath(HTREEITEM node, int row, char* out);
// Rereads one row's file into its FileRow (tags, first frame with miss limit 128, size).
void RefreshRow(int row);
