// The file list's rows: the folder scan that fills them, rereading, sorting and deleting.
// Each row carries a RowRecord read once at scan time, so painting never opens a file. The
// scan's files are read by the pool's workers while the window's thread searches the folders,
// adds the finished rows in batches and handles the waiting messages between them, so the
// window stays alive, Escape can stop it and another folder chosen meanwhile replaces it.
#include "browser/file_list.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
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
#include "browser/scan_pool.h"
#include "browser/size_summary.h"
#include "tags/leftovers.h"
#include "tags/text_convert.h"

BrowserState g_browser = {{}, nullptr, {0, -1}};
const char kAudioPatterns[] = "*.mp3;*.mp2;*.mp1";

namespace {

const char kAllEntries[] = "*.*";
const uint64_t kNoSizeLimit = UINT64_MAX;
const int kRefreshMissLimit = 128;
const int kNameChars = MAX_PATH;  // a row's own text, a file name, and its terminator
const int kAudioImage = 0;
const char kPatternSeparator = ';';
// The scan adds the rows it has and handles the waiting messages at least this often, so the
// window answers within a fraction of a second whatever the disk does.
const DWORD kScanSliceMs = 20;
// Rows taken from the readers at once, and the time a slice may spend adding batches of them.
const int kScanBatch = 32;
const DWORD kScanAddBudgetMs = 10;
// The list shows the rows added at most this often.
const DWORD kScanPaintMs = 250;
// How long the scan waits for the next row before it looks at the messages again.
const int kScanWaitMs = 5;
// How long the end of a scan waits for readers still in a file. One stuck on a dead share is
// left to end on its own: the window must not wait for a read that may never return.
const int kScanStopWaitMs = 50;
const int kBarInset = 2;
// The status bar's count and the progress bar follow a scan at most this often: each update
// repaints both at once, which costs the readers a share of the cores.
const DWORD kScanProgressMs = 100;
// The string order of names (CompareNoCase and NameOrderKey).
const DWORD kNameOrderFlags = NORM_IGNORECASE;

struct ScanContext {
    uint64_t total;
    size_t base;  // length of the scanned folder's path
    RowFolder* folder;  // the subfolder being searched, nullptr for the scanned folder itself
    ScanPool* pool;  // nullptr: the files are read here, one at a time
    // The sort keys of the rows' names (NameOrderKey) in list order (the scan fills an empty
    // list), kept in a store whose keys never move, so that a row placed among them moves
    // pointers, not strings.
    std::deque<std::string> keyStore;
    std::vector<const std::string*> keys;
    int rows;  // rows added
    int found;  // files the search found
    DWORD lastSlice;  // tick count when rows were last added and messages handled
    DWORD lastPaint;  // tick count when the list was last let paint the rows added
    DWORD lastProgress;  // tick count when the status bar last showed the count
    int held;  // the list's painting is held while rows are added
    HWND bar;  // the progress bar over status-bar part 3
};

// The scan going on, and what was asked of it while it went.
struct ScanState {
    int active;
    int stopRequested;  // end the scan after the rows in hand
    int stoppedByUser;  // Escape or Stop: the status bar says the list is incomplete
    int restart;  // another folder (or the same again) was chosen: scan it next
    std::string nextPath;
    int nextSubfolders;
    int closePending, quitPending, quitCode;
};
ScanState g_scan = {};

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

// Where a row whose name has the order key key belongs among the scan's rows (keys, in list
// order), which are kept in ascending name order whatever their folder: after every row of an
// equal name. The list control does not order owner-drawn rows by itself, so the place is found
// here, by halving the scan's own keys: a byte comparison, where comparing the names themselves
// costs a call into the system's string order at every step.
size_t NamePosition(const std::vector<const std::string*>& keys, const std::string& key) {
    const auto before = [](const std::string& a, const std::string* b) { return a < *b; };
    return (size_t)(std::upper_bound(keys.begin(), keys.end(), key, before) - keys.begin());
}

int IsDotEntry(const char* name) { return !strcmp(name, ".") || !strcmp(name, ".."); }

// Adds the row of a read record (its file's full path given); the record is the row's, or
// freed when the list refuses the row.
void AddReadRow(const std::string& path, RowRecord* record, ScanContext* context) {
    if (!record) return;
    char name[kPathSize];
    CopyUtf8(name, kPathSize, path.c_str());
    NameOfPath(name);
    std::wstring wide = Utf8ToWide(name);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    std::string key = NameOrderKey(wide.c_str());
    const size_t position = NamePosition(context->keys, key);
    item.iItem = (int)position;
    item.pszText = &wide[0];
    item.iImage = kAudioImage;
    item.lParam = (LPARAM)record;
    if (ControlRequest(List(), LVM_INSERTITEMW, 0, (LPARAM)&item) < 0) {
        FreeRowRecord(record);
        return;
    }
    context->keyStore.push_back(std::move(key));
    context->keys.insert(context->keys.begin() + (ptrdiff_t)position, &context->keyStore.back());
    context->total += record->size;
    context->rows++;
}

// The progress bar of a scan over status-bar part 3; nullptr without a status bar.
HWND CreateScanBar() {
    HWND status = g_browser.windows.statusBar;
    if (!status) return nullptr;
    RECT part = {};
    SendMessageW(status, SB_GETRECT, kStatusProgress, (LPARAM)&part);
    return CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE,
                           part.left + kBarInset, part.top + kBarInset,
                           part.right - part.left - 2 * kBarInset,
                           part.bottom - part.top - 2 * kBarInset, status, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Shows the rows read of the files found so far: the list summary and the bar.
void ShowScanProgress(const ScanContext* context) {
    char text[kSummarySize];
    SizeSummary(context->rows, context->total, kSummaryList, text, sizeof(text));
    SetStatusUtf8(kStatusListSummary, text);
    if (context->bar && context->found > 0) {
        SendMessageW(context->bar, PBM_SETRANGE32, 0, context->found);
        SendMessageW(context->bar, PBM_SETPOS, context->rows, 0);
    }
}

// Handles the messages waiting now. Escape stops the scan; a close or quit stops it too and
// is carried out when it has ended, so the list is never destroyed under it. Everything else
// goes as usual: a folder chosen meanwhile comes back into FillRows, which records it.
void PumpScanMessages() {
    MSG msg;
    while (!g_scan.stopRequested && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            g_scan.quitPending = 1;
            g_scan.quitCode = (int)msg.wParam;
            g_scan.stopRequested = 1;
        } else if (msg.message == WM_CLOSE && msg.hwnd == g_browser.windows.mainWindow) {
            g_scan.closePending = 1;
            g_scan.stopRequested = 1;
        } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            StopScan();
        } else {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (List() && !IsWindow(List())) g_scan.stopRequested = 1;
    }
}

// Adds the rows the readers finished (all of them when wait is 1, as long as the scan is not
// stopped) within a time budget, in small batches, and handles the messages between slices.
// The list paints the rows added only every kScanPaintMs: a list told to paint again repaints
// all its visible rows, which costs more than adding a batch.
void TakeFinishedRows(ScanContext* context, int wait) {
    std::vector<ScanRow> rows((size_t)kScanBatch);
    for (;;) {
        if (g_scan.stopRequested || (List() && !IsWindow(List()))) return;
        const DWORD start = GetTickCount();
        int taken = 0;
        while (context->pool && GetTickCount() - start < kScanAddBudgetMs) {
            const int batch = TakeScanRows(context->pool, rows.data(), kScanBatch);
            if (batch <= 0) break;
            if (!context->held) {
                ControlRequest(List(), WM_SETREDRAW, FALSE, 0);
                context->held = 1;
            }
            for (int k = 0; k < batch; k++) AddReadRow(rows[k].path, rows[k].record, context);
            taken += batch;
        }
        // The window's turn: at once when called from the search, and at least every slice
        // while the readers are awaited (taking it for every few rows took the time they need).
        if (!wait || GetTickCount() - context->lastSlice >= kScanSliceMs) {
            if (context->held && GetTickCount() - context->lastPaint >= kScanPaintMs) {
                ControlRequest(List(), WM_SETREDRAW, TRUE, 0);
                InvalidateRect(List(), nullptr, FALSE);
                context->held = 0;
                context->lastPaint = GetTickCount();
            }
            if (GetTickCount() - context->lastProgress >= kScanProgressMs) {
                ShowScanProgress(context);
                context->lastProgress = GetTickCount();
            }
            PumpScanMessages();
            context->lastSlice = GetTickCount();
        }
        if (!wait) return;
        ScanProgress progress = ScanPoolProgress(context->pool);
        if (progress.taken >= progress.given) return;
        if (taken == 0) WaitScanRows(context->pool, kScanWaitMs);
    }
}

// One file the search found: handed to the readers, or read here when there are none.
void AddFileRow(const char* folder, const FolderEntry* entry, ScanContext* context) {
    char path[kPathSize];
    if (!JoinPath(path, folder, entry->name)) return;
    context->found++;
    if (context->pool) {
        if (!GiveScanFile(context->pool, path, context->folder)) context->found--;
    } else {
        RowRecord* record = NewRowRecord(context->folder);
        if (record) ReadRowRecord(record, path, kScanDefaultMissLimit, nullptr);
        AddReadRow(path, record, context);
    }
    if (GetTickCount() - context->lastSlice >= kScanSliceMs) TakeFinishedRows(context, 0);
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
        // The rows of one subfolder share its text; those given to the readers hold their own
        // reference to it.
        RowFolder* shared = NewRowFolder(relative);
        if (shared) {
            context->folder = shared;
            TidyLeftovers(path);
            EnumFolder(path, kAudioPatterns, nullptr, largest, ScanRoutine, context);
            context->folder = nullptr;
            ReleaseRowFolder(shared);
        }
    }
    EnumFolder(path, patterns, folderPattern, largest, ScanRoutine, context);
    SetStatusUtf8(kStatusActivity, "");
}

int ScanRoutine(const char* folder, const char* patterns, const char* folderPattern,
                uint64_t largest, const FolderEntry* entry, void* data) {
    ScanContext* context = (ScanContext*)data;
    if (g_scan.stopRequested) return 0;
    int isDirectory = IsFolderEntry(entry);
    if (isDirectory && IsDotEntry(entry->name)) return 1;
    if (isDirectory) ScanSubfolder(folder, patterns, folderPattern, largest, entry, context);
    else AddFileRow(folder, entry, context);
    return g_scan.stopRequested ? 0 : 1;
}

uint64_t EntrySize(const WIN32_FIND_DATAW& found) {
    return (uint64_t)found.nFileSizeHigh << 32 | found.nFileSizeLow;
}

// The patterns of a list "a;b".
std::vector<std::string> SplitPatterns(const std::string& list) {
    std::vector<std::string> patterns;
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(kPatternSeparator, start);
        if (end == std::string::npos) end = list.size();
        patterns.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return patterns;
}

// The extensions of patterns when each is "*.ext" with no other wildcard, lower case and
// with their dots; empty when one is not.
std::vector<std::string> PatternExtensions(const std::vector<std::string>& patterns) {
    std::vector<std::string> extensions;
    for (const std::string& pattern : patterns) {
        if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0 ||
            pattern.find_first_of("*?", 1) != std::string::npos)
            return {};
        std::string extension = pattern.substr(1);
        for (char& c : extension) c = (char)tolower((unsigned char)c);
        extensions.push_back(extension);
    }
    return extensions;
}

// 1 when name ends with one of extensions (lower case, with their dots), in any letter case.
int HasExtension(const char* name, const std::vector<std::string>& extensions) {
    const size_t length = strlen(name);
    for (const std::string& extension : extensions) {
        if (length <= extension.size()) continue;
        const char* tail = name + length - extension.size();
        size_t i = 0;
        while (i < extension.size() && tolower((unsigned char)tail[i]) == extension[i]) i++;
        if (i == extension.size()) return 1;
    }
    return 0;
}

// One search of folder\pattern; wantDirectories picks directories or files; files whose names
// lack every one of extensions are passed over (none given: every file).
void SearchPattern(const char* folder, const char* pattern, int wantDirectories,
                   const char* patterns, const char* folderPattern, uint64_t largest,
                   EnumRoutine routine, void* context,
                   const std::vector<std::string>& extensions = {}) {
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
        if (!isDirectory && !extensions.empty() && !HasExtension(name.c_str(), extensions))
            continue;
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
    if (record && record->folder) JoinPath(out, RowFolderText(record->folder), out);
    return (int)strlen(out);
}

int ListRowPath(int row, char* out) {
    char name[kPathSize];
    RowRelativePath(row, name);
    return JoinPath(out, g_browser.listFolder, name) ? (int)strlen(out) : 0;
}

// 1 when two reads of a file found the same stream: its first frame of the same kind and as
// many bytes from there to the end (trailing tags included, so that adding or cutting one
// counts as a change).
int SameStream(const RowRecord& a, const RowRecord& b) {
    return !a.openFailed && !b.openFailed && a.mpeg.versionCode == b.mpeg.versionCode &&
           a.mpeg.layer == b.mpeg.layer && a.mpeg.bitRate == b.mpeg.bitRate &&
           a.mpeg.sampleRate == b.mpeg.sampleRate && a.infoFrames == b.infoFrames &&
           a.size - a.firstFrameOffset == b.size - b.firstFrameOffset;
}

int RefreshRow(int row) {
    FileRow* record = RowData(row);
    if (!record) return 0;
    char path[kPathSize];
    ListRowPath(row, path);
    const uint32_t before = record->size;
    const RowRecord old = *record;  // its figures only: the frames go with the reread
    ReadRowRecord(record, path, kRefreshMissLimit, nullptr);
    // A save rewrites the tags around the audio, not the audio: the player's playing time stays
    // the row's while the stream is the same, where the estimate from the new size would count
    // the tag's bytes as sound until the player timed the file again.
    if (old.measuredMs && SameStream(old, *record)) record->measuredMs = old.measuredMs;
    // The summaries follow the new size: the list's always, the selection's when the row is in it.
    g_browser.listTotal += record->size;
    g_browser.listTotal -= g_browser.listTotal >= before ? before : g_browser.listTotal;
    if (ControlRequest(List(), LVM_GETITEMSTATE, (WPARAM)row, LVIS_SELECTED) & LVIS_SELECTED) {
        g_browser.selection.total += record->size;
        g_browser.selection.total -=
            g_browser.selection.total >= before ? before : g_browser.selection.total;
    }
    if (before != record->size) ShowSummariesAgain();
    return 1;
}

void SetRowMeasuredLength(int row, uint32_t lengthMs) {
    FileRow* record = RowData(row);
    if (!record || record->measuredMs == lengthMs) return;
    record->measuredMs = lengthMs;
    ControlRequest(List(), LVM_REDRAWITEMS, (WPARAM)row, (LPARAM)row);
}

void RefreshAll() {
    // During a scan F5 starts the same scan again: the rows are not all there to reread.
    if (g_scan.active) {
        FillRows(g_browser.listFolder, g_scan.nextSubfolders);
        return;
    }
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
    // Patterns that are all extensions take one pass over the folder: a search per pattern
    // reads the whole folder each time, and one that finds nothing returns only at its end, so
    // that a large folder kept the window waiting for several such passes in a row. The
    // names' own extensions count, not the short names a pattern search matches as well.
    if (patterns) {
        const std::vector<std::string> list = SplitPatterns(patterns);
        const std::vector<std::string> extensions = PatternExtensions(list);
        if (!extensions.empty()) {
            SearchPattern(folder, "*", 0, patterns, folderPattern, largest, routine, context,
                          extensions);
        } else {
            for (const std::string& pattern : list)
                SearchPattern(folder, pattern.c_str(), 0, patterns, folderPattern, largest, routine,
                              context);
        }
    }
    if (folderPattern)
        SearchPattern(folder, folderPattern, 1, patterns, folderPattern, largest, routine, context);
    return 1;
}

namespace {

// One scan of path (and of every folder below it when subfolders is 1) into the emptied list.
void RunScan(const std::string& path, int subfolders) {
    ClearRows();
    g_browser.selection.total = 0;
    g_browser.selection.currentRow = -1;
    SetListFolder(path.c_str());
    g_scan.stopRequested = 0;
    g_scan.stoppedByUser = 0;
    g_scan.nextSubfolders = subfolders;
    ShowListSummary(0, 0);
    ScanContext context = {};
    context.base = path.size();
    context.lastSlice = GetTickCount();
    ScanPoolOptions options = {};
    context.pool = StartScanPool(options);
    context.bar = CreateScanBar();
    SetStatusUtf8(kStatusActivity, path.c_str());
    TidyLeftovers(path.c_str());
    EnumFolder(path.c_str(), kAudioPatterns, nullptr, kNoSizeLimit, ScanRoutine, &context);
    if (subfolders && !g_scan.stopRequested)
        EnumFolder(path.c_str(), nullptr, kAllEntries, kNoSizeLimit, ScanRoutine, &context);
    TakeFinishedRows(&context, 1);
    if (context.held && List() && IsWindow(List())) ControlRequest(List(), WM_SETREDRAW, TRUE, 0);
    // Rows read but not yet added are dropped with the pool: the list shows what it counted.
    StopScanPool(context.pool, kScanStopWaitMs);
    if (context.bar && IsWindow(context.bar)) DestroyWindow(context.bar);
    if (!List() || !IsWindow(List())) return;
    InvalidateRect(List(), nullptr, TRUE);
    // Rows may have been selected while the scan went: the selection's summary stays.
    g_browser.listCount = (int)ControlRequest(List(), LVM_GETITEMCOUNT, 0, 0);
    g_browser.listTotal = context.total;
    ShowSummariesAgain();
    char text[kSummarySize] = "";
    if (g_scan.stoppedByUser) ScanStoppedText(context.rows, context.found, text, sizeof text);
    SetStatusUtf8(kStatusActivity, text);
}

}  // namespace

void FillRows(const char* path, int subfolders) {
    if (g_scan.active) {
        // Chosen while a scan goes: the running one stops and this one follows it.
        g_scan.nextPath = path;
        g_scan.nextSubfolders = subfolders;
        g_scan.restart = 1;
        g_scan.stopRequested = 1;
        return;
    }
    g_scan.active = 1;
    SetControlToolTip(g_browser.windows.subfoldersButton, Msg(kMsgTipStopScan), kToolTipsUpdate);
    std::string next = path;
    int nextSubfolders = subfolders;
    for (;;) {
        g_scan.restart = 0;
        RunScan(next, nextSubfolders);
        if (!g_scan.restart || g_scan.closePending || g_scan.quitPending) break;
        next = g_scan.nextPath;
        nextSubfolders = g_scan.nextSubfolders;
    }
    const int closePending = g_scan.closePending, quitPending = g_scan.quitPending;
    const int quitCode = g_scan.quitCode;
    g_scan = ScanState{};
    SetControlToolTip(g_browser.windows.subfoldersButton, Msg(kMsgTipSubfolders),
                      kToolTipsUpdate);
    HWND main = g_browser.windows.mainWindow;
    if (closePending && main && IsWindow(main)) PostMessageW(main, WM_CLOSE, 0, 0);
    if (quitPending) PostQuitMessage(quitCode);
}

int ScanActive() { return g_scan.active; }

void CloseAfterScan() {
    if (!g_scan.active) return;
    g_scan.closePending = 1;
    g_scan.stopRequested = 1;
}

void StopScan() {
    if (!g_scan.active) return;
    g_scan.stopRequested = 1;
    g_scan.stoppedByUser = 1;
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

void ReleaseRowRecord(FileRow* record) { FreeRowRecord(record); }

int CompareNoCase(const wchar_t* a, const wchar_t* b) {
    // CompareStringW answers 1, 2 or 3 for less, equal and greater.
    return CompareStringW(LOCALE_USER_DEFAULT, kNameOrderFlags, a, -1, b, -1) - CSTR_EQUAL;
}

std::string NameOrderKey(const wchar_t* text) {
    // The system's sort key, whose bytes compare as CompareStringW compares the texts with the
    // same locale and flags; its size is counted in bytes.
    const int size =
        LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | kNameOrderFlags, text, -1, nullptr, 0);
    if (size <= 0) return std::string();
    std::string key((size_t)size, '\0');
    if (LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | kNameOrderFlags, text, -1,
                     (LPWSTR)&key[0], size) != size)
        return std::string();
    return key;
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
    // for column 0) and, for sizes, lengths and covers, the number that text gives.
    const char code = ColumnCode(column);
    const int numeric = code && IsProgramTextCode(code);
    std::vector<std::wstring> texts((size_t)count);
    std::vector<SortKey> keys((size_t)count, kNoKey);
    for (int row = 0; row < count; row++) {
        FileRow* record = RowData(row);
        char text[kPathSize] = "";
        if (column == 0) RowName(row, text);
        else if (code && record)
            RowColumnText(record, code, text, sizeof(text));
        texts[row] = Utf8ToWide(text);
        keys[row].text = texts[row].c_str();
        keys[row].number = numeric ? ColumnSortNumber(code, text) : 0;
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

int RowCoverSummary(int row, CoverSummary* out) {
    const FileRow* record = RowData(row);
    if (!record) return 0;
    *out = record->cover;
    return 1;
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
