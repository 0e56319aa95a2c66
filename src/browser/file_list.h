// The rows of the file list and their data, as every page and batch run sees them, and the
// operations that fill, reread, sort and delete them.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "tags/audio_file.h"

// The record behind each list row (the row's LPARAM).
struct FileRow {
    int sortIndex;  // position before a sort, for stable comparisons
    char subfolder[kPathSize];  // folder below the scanned one ("" for the folder itself)
    AudioFile audio;  // closed; tags and first frame as last read
    uint32_t size;  // file size in bytes
};

// The list's selection as the pages and the playback panel were last told about it.
struct ListSelection {
    uint64_t total;  // sum of the sizes of the selected rows, kept incrementally
    int currentRow;  // focused selected row, else first selected row, else -1
};
// The audio files a scan looks for, separated by ';'.
extern const char kAudioPatterns[];

// The FileRow of a list row, or nullptr.
FileRow* RowData(int row);
// The folder the rows belong to ("" when none: a row's subfolder then holds its whole folder).
const char* ListFolder();
// Path of a row's file below the list's folder: its subfolder and its name (kPathSize).
int RowRelativePath(int row, char* out);
// Full path of a row's file in the list's folder into out (kPathSize); its length, 0 when
// too long.
int ListRowPath(int row, char* out);
// Rereads one row's file into its FileRow (tags, first frame with miss limit 128, size);
// 0 when the row has no FileRow.
int RefreshRow(int row);
// Rereads every row's file with the progress bar, then redraws the visible rows.
void RefreshAll();

// Called for each entry EnumFolder finds; 0 ends the current search.
typedef int (*EnumRoutine)(const char* folder, const char* patterns, const char* folderPattern,
                           uint64_t largest, const WIN32_FIND_DATAA* entry, void* context);
// Calls routine for the files of folder matching patterns ("a;b", or nullptr) no larger than
// largest, then for the directories matching folderPattern (or nullptr). Returns 1.
int EnumFolder(const char* folder, const char* patterns, const char* folderPattern,
               uint64_t largest, EnumRoutine routine, void* context);
// Empties the list and fills it with the audio files of folder (and of every folder below it
// when subfolders is 1), with the summaries in the status bar; folder becomes the list's
// folder.
void FillRows(const char* folder, int subfolders);
// Sets the list's folder without scanning ("" forgets it).
void SetListFolder(const char* folder);

// Sets a row's own text, the file name.
void SetRowName(int row, const char* name);
// Frees a row's FileRow and clears the row's parameter.
void ReleaseRow(int row);
// Frees a FileRow that no longer belongs to a row.
void ReleaseRowRecord(FileRow* record);

// What SortCompare needs: the clicked column, the run's progress and the rows' names by
// their position before the sort.
struct SortContext {
    int column;
    struct ProgressWindow* progress;
    const char* const* names;  // indexed by FileRow::sortIndex
    int nameCount;
};
// Comparison of two rows for LVM_SORTITEMS: numeric for the i and h columns, text otherwise.
int CALLBACK SortCompare(LPARAM recordA, LPARAM recordB, LPARAM context);
// Sorts the rows ascending by column with the progress bar (a heading click).
void SortByColumn(int column);

// Deletes the files of list (paths each ended by NUL, the list by an extra NUL) through the
// shell, to the recycle bin unless Shift is held; 1 when done without error or cancellation.
int DeleteFiles(HWND owner, const char* list);

// Next selected row of the file list after row (-1 starts from the top), or -1.
int NextSelectedRow(int row);
// Number of selected rows of the file list.
int SelectedRowCount();
// The row a page shows: the selected and focused row, else the first selected one, else -1.
int ShownRow();
// Redraws the file list's visible rows.
void RedrawVisibleRows();
