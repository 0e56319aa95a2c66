// The rows of the file list and their data, as every page and batch run sees them, and the
// operations that fill, reread, sort and delete them.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>

#include "browser/row_record.h"
#include "tags/audio_file.h"
#include "tags/id3v2_picture.h"

// The record behind each list row (the row's LPARAM): what its columns, the sort and the
// summaries need, never the whole tag; a page that needs that reads the file.
using FileRow = RowRecord;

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
// Rereads one row's file into its FileRow (tags, first frame with miss limit 128, size) and
// moves the list's and, for a selected row, the selection's summaries by the change of size;
// 0 when the row has no FileRow.
int RefreshRow(int row);
// Shows lengthMs, the playing time the player measured for row's file, in the row's length
// columns in place of what its first frame suggests, and redraws the row when that changes
// it; 0 forgets it. A reread of the row forgets it too.
void SetRowMeasuredLength(int row, uint32_t lengthMs);
// Rereads every row's file with the progress bar, then redraws the visible rows; Escape
// ends it after the row in hand. During a scan it starts that scan again instead.
void RefreshAll();

// One entry a folder search found, as EnumFolder hands it on.
struct FolderEntry {
    const char* name;  // the entry's own name, UTF-8; valid during the routine's call
    uint64_t size;
    uint32_t attributes;  // FILE_ATTRIBUTE_ flags
};
// 1 when the entry is a folder.
inline int IsFolderEntry(const FolderEntry* entry) {
    return (entry->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
// Called for each entry EnumFolder finds; 0 ends the current search.
typedef int (*EnumRoutine)(const char* folder, const char* patterns, const char* folderPattern,
                           uint64_t largest, const FolderEntry* entry, void* context);
// Calls routine for the files of folder matching patterns ("a;b", or nullptr) no larger than
// largest, then for the directories matching folderPattern (or nullptr). Returns 1.
int EnumFolder(const char* folder, const char* patterns, const char* folderPattern,
               uint64_t largest, EnumRoutine routine, void* context);
// Empties the list and fills it with the audio files of folder (and of every folder below it
// when subfolders is 1), with the summaries in the status bar; folder becomes the list's
// folder. The files are read by worker threads and the rows added in batches while the
// window's messages are handled; it returns when the scan has ended (all read, or stopped).
// Called while a scan goes (a folder chosen meanwhile), it stops that scan and returns at once:
// the running call then scans this folder. A close or quit that arrived during the scan is
// carried out after it.
void FillRows(const char* folder, int subfolders);
// 1 while a folder scan fills the list: commands that write tags, rename or delete files, or
// sort the rows are refused meanwhile.
int ScanActive();
// Stops the running scan after the rows in hand (Escape, the path box's Stop); the rows read
// stay, and the status bar says how many of the files found they are.
void StopScan();
// Stops the running scan and closes the main window when it has ended (a close request that
// reached the window directly).
void CloseAfterScan();
// Puts the list and selection summaries into status-bar parts 0 and 1 again, in the current
// language, with the figures they show.
void ShowSummariesAgain();
// Sets the list's folder without scanning ("" forgets it).
void SetListFolder(const char* folder);

// Sets a row's own text, the file name.
void SetRowName(int row, const char* name);
// Frees a row's FileRow and clears the row's parameter.
void ReleaseRow(int row);
// Frees a FileRow that no longer belongs to a row.
void ReleaseRowRecord(FileRow* record);

// Order of two texts in the user's string order without regard to case, as the list orders
// its names, the sort its texts and the tree and the Favourites theirs: negative, 0 or positive.
int CompareNoCase(const wchar_t* a, const wchar_t* b);
// A key for text whose bytes order as CompareNoCase orders the texts (std::string's own
// comparison); empty when the system gives none.
std::string NameOrderKey(const wchar_t* text);

// A row's sort key, taken once before the sort: the text the row shows in the clicked column
// and, for the size, length and cover columns, the number that text gives (ColumnSortNumber).
struct SortKey {
    const wchar_t* text;
    int number;
};
// What SortCompare needs: the run's progress and the rows' keys by their position before the
// sort (the rows move while it runs).
struct SortContext {
    struct ProgressWindow* progress;
    int numeric;  // compare the keys' numbers, else their texts
    const SortKey* keys;  // indexed by FileRow::sortIndex
    int keyCount;
};
// Comparison of two rows for LVM_SORTITEMS by their keys: numbers for the i, h and P columns,
// texts without regard to case otherwise.
int CALLBACK SortCompare(LPARAM recordA, LPARAM recordB, LPARAM context);
// Sorts the rows ascending by column with the progress bar (a heading click).
void SortByColumn(int column);

// Deletes the files of list (UTF-8 paths each ended by NUL, the list by an extra NUL) through
// the shell, to the recycle bin unless Shift is held; 1 when done without error or
// cancellation.
int DeleteFiles(HWND owner, const char* list);

// The front cover of a row's file as the scan read it (SummariseCover); 0 when the row has no
// record.
int RowCoverSummary(int row, CoverSummary* out);
// Next selected row of the file list after row (-1 starts from the top), or -1.
int NextSelectedRow(int row);
// Number of selected rows of the file list.
int SelectedRowCount();
// The row a page shows: the selected and focused row, else the first selected one, else -1.
int ShownRow();
// Redraws the file list's visible rows.
void RedrawVisibleRows();
