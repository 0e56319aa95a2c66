// The file list's rows: the folder scan that fills them, rereading, sorting and deleting.
// Each row carries a closed AudioFile read once at scan time, so painting never opens a file.
#include "browser/file_list.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/controls.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "base/settings.h"
#include "batch/field_codes.h"
#include "base/paths.h"
#include "batch/progress.h"
#include "browser/browser.h"
#include "browser/size_summary.h"
#include "tags/leftovers.h"
#include "tags/text_convert.h"

BrowserState g_browser = {{}, nullptr, {0, -1}};
const char kAudioPatterns[] = "*.mp3;*.mp2;*.mp1";

namespace {

const char kAllEntries[] = "*.*";
const uint64_t kNoSizeLimit = UINT64_MAX;
const int kScanMissLimit = 256;
const int kRefreshMissLimit = 128;
const int kFramesWanted = 1;
const int kNameChars = MAX_PATH;  // a row's own text, a file name, and its terminator
const int kAudioImage = 0;
const char kPatternSeparator = ';';

struct ScanContext {
    uint64_t total;
    size_t base;  // length of the scanned folder's path
    const char* subfolder;
    std::vector<std::wstring> names;  // the rows' names in list order: the scan fills an empty list
};

HWND List() { return g_browser.windows.list; }

void SetStatusUtf8(StatusPart part, const char* text) {
    SetStatusTextUtf8(g_browser.windows.statusBar, part, text);
}

// The row's own text, the file name, into name (kPathSize bytes, UTF-8).
void RowName(int row, char* name) {
    wchar_t wide[kNameChars] = L"";
    LVITEMW item = {};
    item.pszText = wide;
    item.cchTextMax = kNameChars;
    ControlRequest(List(), LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
    CopyUtf8(name, kPathSize, WideToUtf8(wide).c_str());
}

// Where a row named name belongs among the scan's rows (names, in list order), which are kept
// in ascending name order whatever their folder: after every row of an equal name. The list
// control does not order owner-drawn rows by itself, so the place is found here, by halving the
// scan's own copy of the names rather than asking the list for one at every step.
size_t NamePosition(const std::vector<std::wstring>& names, const std::wstring& name) {
    const auto before = [](const std::wstring& a, const std::wstring& b) {
        return CompareNoCase(a.c_str(), b.c_str()) < 0;
    };
    return (size_t)(std::upper_bound(names.begin(), names.end(), name, before) - names.begin());
}

int IsDotEntry(const char* name) { return !strcmp(name, ".") || !strcmp(name, ".."); }

// Reads the file at path into record; a damaged file still leaves what could be read. The tag
// engine throws nothing and stays within the bytes it was given whatever a file holds: that is
// its own duty, held by its fuzz target and its tests on crafted and real-world files
// (tests/fuzz, tests/common/tags_*), not by a guard here.
void ReadRowFile(FileRow* record, const char* path, int missLimit) {
    Reset(&record->audio);
    if (Open(&record->audio, path, 0)) {
        ReadId3v1(&record->audio);
        ReadId3v2(&record->audio);
        ScanFrames(&record->audio, kFramesWanted, missLimit);
    }
    // A file that cannot be opened counts with no size: nothing was measured.
    record->size = record->audio.openFailed ? 0 : record->audio.fileSize;
    Close(&record->audio);
}

void AddFileRow(const char* folder, const FolderEntry* entry, ScanContext* context) {
    char path[kPathSize];
    if (!JoinPath(path, folder, entry->name)) return;
    FileRow* record = (FileRow*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FileRow));
    if (!record) return;
    if (context->subfolder) CopyUtf8(record->subfolder, kPathSize, context->subfolder);
    ReadRowFile(record, path, kScanMissLimit);
    std::wstring name = Utf8ToWide(entry->name);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    const size_t position = NamePosition(context->names, name);
    item.iItem = (int)position;
    item.pszText = &name[0];
    item.iImage = kAudioImage;
    item.lParam = (LPARAM)record;
    if (ControlRequest(List(), LVM_INSERTITEMW, 0, (LPARAM)&item) < 0) {
        ReleaseRowRecord(record);
        return;
    }
    context->names.insert(context->names.begin() + (ptrdiff_t)position, std::move(name));
    context->total += record->size;
}

int ScanRoutine(const char* folder, const char* patterns, const char* folderPattern,
                uint64_t largest, const FolderEntry* entry, void* data);

// Tidies what cut-short saves left in folder before its files are listed. A leftover that may
// be the only copy of a song stays, and the user is told where it is (once for each: the
// folder is scanned again and again).
void TidyLeftovers(const char* folder) {
    static std::set<std::string> told;
    std::string list;
    for (const std::string& path : CleanLeftovers(folder).alone)
        if (told.insert(path).second) list += "\r\n" + path;
    if (!list.empty())
        ShowPromptW(g_browser.windows.mainWindow, FormatText(Msg(kMsgLeftoversKept), list.c_str()),
                    kProductTitle, MB_OK | MB_ICONWARNING);
}

void ScanSubfolder(const char* folder, const char* patterns, const char* folderPattern,
                   uint64_t largest, const FolderEntry* entry, ScanContext* context) {
    char path[kPathSize];
    if (!JoinPath(path, folder, entry->name)) return;
    SetStatusUtf8(kStatusActivity, path);
    if (strlen(path) > context->base) {
        const char* relative = path + context->base;
        if (*relative == '\\') relative++;
        uint64_t kept = context->total;
        context->subfolder = relative;
        context->total = 0;
        TidyLeftovers(path);
        EnumFolder(path, kAudioPatterns, nullptr, largest, ScanRoutine, context);
        context->subfolder = nullptr;
        context->total += kept;
    }
    EnumFolder(path, patterns, folderPattern, largest, ScanRoutine, context);
    SetStatusUtf8(kStatusActivity, "");
}

int ScanRoutine(const char* folder, const char* patterns, const char* folderPattern,
                uint64_t largest, const FolderEntry* entry, void* data) {
    ScanContext* context = (ScanContext*)data;
    int isDirectory = IsFolderEntry(entry);
    if (isDirectory && IsDotEntry(entry->name)) return 1;
    if (isDirectory) ScanSubfolder(folder, patterns, folderPattern, largest, entry, context);
    else AddFileRow(folder, entry, context);
    return 1;
}

uint64_t EntrySize(const WIN32_FIND_DATAW& found) {
    return (uint64_t)found.nFileSizeHigh << 32 | found.nFileSizeLow;
}

// One search of folder\pattern; wantDirectories picks directories or files.
void SearchPattern(const char* folder, const char* pattern, int wantDirectories,
                   const char* patterns, const char* folderPattern, uint64_t largest,
                   EnumRoutine routine, void* context) {
    char query[kPathSize];
    if (!JoinPath(query, folder, pattern)) return;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(Utf8ToWide(query).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        FolderEntry entry = {nullptr, EntrySize(found), found.dwFileAttributes};
        int isDirectory = IsFolderEntry(&entry);
        if (wantDirectories != isDirectory) continue;
        if (!isDirectory && entry.size > largest) continue;
        const std::string name = WideToUtf8(found.cFileName);
        entry.name = name.c_str();
        if (!routine(folder, patterns, folderPattern, largest, &entry, context)) break;
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

void ClearRows() {
    // The records are taken first and freed after the rows are gone: clearing each row's
    // parameter one by one costs the list a repaint per row.
    int count = (int)ControlRequest(List(), LVM_GETITEMCOUNT, 0, 0);
    std::vector<FileRow*> records;
    records.reserve(count > 0 ? (size_t)count : 0);
    for (int row = 0; row < count; row++)
        if (FileRow* record = RowData(row)) records.push_back(record);
    ControlRequest(List(), LVM_DELETEALLITEMS, 0, 0);
    for (FileRow* record : records) ReleaseRowRecord(record);
}

void ShowListSummary(int count, uint64_t total) {
    g_browser.listCount = count;
    g_browser.listTotal = total;
    char text[kSummarySize];
    SizeSummary(count, total, kSummaryList, text, sizeof(text));
    SetStatusUtf8(kStatusListSummary, text);
    SizeSummary(0, 0, kSummarySelection, text, sizeof(text));
    SetStatusUtf8(kStatusSelectionSummary, text);
}

// The mask code of a list column, or 0 for column 0 (the file name) and past the mask.
char ColumnCode(int column) {
    if (column < 1 || (size_t)column > strlen(g_settings.columnsMask)) return 0;
    return g_settings.columnsMask[column - 1];
}

// The key of a record without a usable position: an empty text.
const SortKey kNoKey = {L"", 0};

const SortKey& KeyOf(const SortContext* context, const FileRow* record) {
    if (record->sortIndex < 0 || record->sortIndex >= context->keyCount) return kNoKey;
    return context->keys[record->sortIndex];
}

}  // namespace

FileRow* RowData(int row) {
    if (!List() || row < 0) return nullptr;
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!ControlRequest(List(), LVM_GETITEMW, 0, (LPARAM)&item)) return nullptr;
    return (FileRow*)item.lParam;
}

void SetBrowserWindows(const BrowserWindows& windows) { g_browser.windows = windows; }

const char* ListFolder() { return g_browser.listFolder; }

void SetListFolder(const char* folder) { CopyUtf8(g_browser.listFolder, kPathSize, folder); }

int RowRelativePath(int row, char* out) {
    out[0] = 0;
    if (row < 0) return 0;
    RowName(row, out);
    FileRow* record = RowData(row);
    if (record && record->subfolder[0]) JoinPath(out, record->subfolder, out);
    return (int)strlen(out);
}

int ListRowPath(int row, char* out) {
    char name[kPathSize];
    RowRelativePath(row, name);
    return JoinPath(out, g_browser.listFolder, name) ? (int)strlen(out) : 0;
}

int RefreshRow(int row) {
    FileRow* record = RowData(row);
    if (!record) return 0;
    char path[kPathSize];
    ListRowPath(row, path);
    Release(&record->audio);
    ReadRowFile(record, path, kRefreshMissLimit);
    return 1;
}

void RefreshAll() {
    int count = (int)ControlRequest(List(), LVM_GETITEMCOUNT, 0, 0);
    ProgressWindow progress = BeginProgress(Msg(kMsgUpdating), count);
    for (int row = 0; row < count; row++) {
        RefreshRow(row);
        if (!StepProgress(&progress)) break;
    }
    RedrawVisibleRows();
    EndProgress(&progress);
}

int EnumFolder(const char* folder, const char* patterns, const char* folderPattern,
               uint64_t largest, EnumRoutine routine, void* context) {
    if (patterns) {
        const std::string list = patterns;
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(kPatternSeparator, start);
            if (end == std::string::npos) end = list.size();
            SearchPattern(folder, list.substr(start, end - start).c_str(), 0, patterns,
                          folderPattern, largest, routine, context);
            start = end + 1;
        }
    }
    if (folderPattern)
        SearchPattern(folder, folderPattern, 1, patterns, folderPattern, largest, routine, context);
    return 1;
}

void FillRows(const char* path, int subfolders) {
    ClearRows();
    g_browser.selection.total = 0;
    g_browser.selection.currentRow = -1;
    SetListFolder(path);
    ScanContext context = {};
    context.base = strlen(path);
    // The list sorts every insertion by name; one redraw at the end is cheaper than one per row.
    ControlRequest(List(), WM_SETREDRAW, FALSE, 0);
    TidyLeftovers(path);
    EnumFolder(path, kAudioPatterns, nullptr, kNoSizeLimit, ScanRoutine, &context);
    if (subfolders) EnumFolder(path, nullptr, kAllEntries, kNoSizeLimit, ScanRoutine, &context);
    ControlRequest(List(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(List(), nullptr, TRUE);
    ShowListSummary((int)ControlRequest(List(), LVM_GETITEMCOUNT, 0, 0), context.total);
}

void ShowSummariesAgain() {
    char text[kSummarySize];
    SizeSummary(g_browser.listCount, g_browser.listTotal, kSummaryList, text, sizeof(text));
    SetStatusUtf8(kStatusListSummary, text);
    SizeSummary(SelectedRowCount(), g_browser.selection.total, kSummarySelection, text,
                sizeof(text));
    SetStatusUtf8(kStatusSelectionSummary, text);
}

void SetRowName(int row, const char* name) {
    std::wstring wide = Utf8ToWide(name);
    LVITEMW item = {};
    item.iSubItem = 0;
    item.pszText = &wide[0];
    ControlRequest(List(), LVM_SETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
}

void ReleaseRow(int row) {
    FileRow* record = RowData(row);
    if (!record) return;
    ReleaseRowRecord(record);
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = 0;
    ControlRequest(List(), LVM_SETITEMW, 0, (LPARAM)&item);
}

void ReleaseRowRecord(FileRow* record) {
    if (!record) return;
    Release(&record->audio);
    HeapFree(GetProcessHeap(), 0, record);
}

int CompareNoCase(const wchar_t* a, const wchar_t* b) {
    // CompareStringW answers 1, 2 or 3 for less, equal and greater.
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) - CSTR_EQUAL;
}

int CALLBACK SortCompare(LPARAM recordA, LPARAM recordB, LPARAM data) {
    SortContext* context = (SortContext*)data;
    if (context->progress) StepProgress(context->progress);
    const FileRow* a = (const FileRow*)recordA;
    const FileRow* b = (const FileRow*)recordB;
    if (!a || !b) return (a != nullptr) - (b != nullptr);
    const SortKey& keyA = KeyOf(context, a);
    const SortKey& keyB = KeyOf(context, b);
    if (context->numeric) return (keyA.number > keyB.number) - (keyA.number < keyB.number);
    return CompareNoCase(keyA.text, keyB.text);
}

void SortByColumn(int column) {
    int count = (int)ControlRequest(List(), LVM_GETITEMCOUNT, 0, 0);
    if (count < 0) count = 0;
    // Each row's key is taken once, before the sort: the text it shows in the column (the name
    // for column 0) and, for sizes and lengths, the number that text starts with.
    const char code = ColumnCode(column);
    const int numeric = code && IsProgramTextCode(code);
    std::vector<std::wstring> texts((size_t)count);
    std::vector<SortKey> keys((size_t)count, kNoKey);
    for (int row = 0; row < count; row++) {
        FileRow* record = RowData(row);
        char text[kPathSize] = "";
        if (column == 0) RowName(row, text);
        else if (code && record)
            ColumnText(record->subfolder, &record->audio, code, text, sizeof(text));
        texts[row] = Utf8ToWide(text);
        keys[row].text = texts[row].c_str();
        keys[row].number = numeric ? atoi(text) : 0;
        if (!record) continue;
        record->sortIndex = row;
        LVITEMW stamp = {};
        stamp.mask = LVIF_PARAM;
        stamp.iItem = row;
        stamp.lParam = (LPARAM)record;
        ControlRequest(List(), LVM_SETITEMW, 0, (LPARAM)&stamp);
    }
    ProgressWindow progress = BeginProgress(Msg(kMsgSorting), count, kProgressWhole);
    SortContext context = {&progress, numeric, keys.data(), count};
    ControlRequest(List(), LVM_SORTITEMS, (WPARAM)&context, (LPARAM)SortCompare);
    EndProgress(&progress);
}

int DeleteFiles(HWND owner, const char* list) {
    // The same list in UTF-16: each path ended by NUL, the list by an extra NUL.
    std::wstring paths;
    for (const char* path = list; *path; path += strlen(path) + 1) {
        paths += Utf8ToWide(path);
        paths += L'\0';
    }
    paths += L'\0';
    SHFILEOPSTRUCTW operation = {};
    operation.hwnd = owner;
    operation.wFunc = FO_DELETE;
    operation.pFrom = paths.c_str();
    operation.fFlags = (GetAsyncKeyState(VK_SHIFT) & 0x8000) ? 0 : FOF_ALLOWUNDO;
    int result = SHFileOperationW(&operation);
    return result == 0 && !operation.fAnyOperationsAborted;
}

int NextSelectedRow(int row) {
    if (!List()) return -1;
    return (int)ControlRequest(List(), LVM_GETNEXTITEM, (WPARAM)row, MAKELPARAM(LVNI_SELECTED, 0));
}

int SelectedRowCount() {
    return List() ? (int)ControlRequest(List(), LVM_GETSELECTEDCOUNT, 0, 0) : 0;
}

int ShownRow() {
    if (!List()) return -1;
    int row = (int)ControlRequest(List(), LVM_GETNEXTITEM, (WPARAM)-1,
                                MAKELPARAM(LVNI_SELECTED | LVNI_FOCUSED, 0));
    return row >= 0 ? row : NextSelectedRow(-1);
}

void RedrawVisibleRows() {
    if (!List()) return;
    int top = (int)ControlRequest(List(), LVM_GETTOPINDEX, 0, 0);
    int perPage = (int)ControlRequest(List(), LVM_GETCOUNTPERPAGE, 0, 0);
    int count = (int)ControlRequest(List(), LVM_GETITEMCOUNT, 0, 0);
    int last = top + perPage;
    if (last > count - 1) last = count - 1;
    if (last >= top) ControlRequest(List(), LVM_REDRAWITEMS, (WPARAM)top, (LPARAM)last);
}
