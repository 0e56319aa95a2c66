// Folder scan benchmark in the real main window, under Wine: showing a folder of generated
// audio files (the time until the list holds every row) next to the least any scan must do,
// opening each file and reading its head and tail through Win32, in the same run. Also times
// the first paint, clearing the rows, and a heading-click sort by size next to the same sort
// with no message pumping at all, and counts the list's repaints during the sort.
//
// The breakdown lines (folder search, engine reads) time the scan's parts on their own so that
// what is left for the list control can be told apart.
//
// While the scan goes a timer measures the longest time the window's thread leaves messages
// unanswered, and a second folder of files with a 300 KB cover each gives the memory a row
// holds beyond its tag texts.
//
// usage: scan_bench.exe [files] [--reps N] [--keep]
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "browser/columns.h"
#include "batch/progress.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "browser/scan_pool.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "shell/app_settings.h"
#include "tags/audio_file.h"
#include "tags/file_io.h"
#include "tags/text_convert.h"
#include "bench_window.h"
#include "test_support.h"

namespace {

const int kDefaultFiles = 10000;
const int kDefaultReps = 3;
const double kTargetRatio = 0.8;
const double kTargetUnansweredMs = 100;
const double kTargetRowKilobytes = 2.0;
const UINT kProbeTickMs = 10;
const int kCoverFiles = 1000;  // files with a cover, at most
const size_t kCoverBytes = 300 * 1024;
const double kTargetSortRatio = 1.5;  // heading click / the same sort without pumping
const double kTargetSortShare = 0.25;  // heading click / scan of the same folder
const int kHeadBytes = 4096;
const int kTailBytes = 128;
const int kScanMissLimit = 256;  // the folder scan's own limit
const int kFramesWanted = 1;
const int kMinAudioFrames = 48;  // 417-byte frames: about 20 KB ...
const int kAudioFrameSpread = 48;  // ... to 40 KB of audio per file
const int kFrameBytes = 417;
const int kInfoShare = 2;  // every other file has an information frame
const int64_t kTagSize = 1024;  // a few frames and the padding a tagger leaves
const int kArtists = 37;
const char kDefaultColumns[] = "fiHAT";
const char kSizeCode = 'i';

struct Options {
    int files = kDefaultFiles;
    int reps = kDefaultReps;
    bool keep = false;
};

// ---- timing ------------------------------------------------------------------------------

double Seconds() {
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

struct Best {
    double seconds = 1e30;
    void Take(double s) { seconds = std::min(seconds, s); }
};

// ---- the generated folder ----------------------------------------------------------------

// A pseudo-random but fixed order, so the files are neither written nor found in name order.
uint32_t Mix(uint32_t n) {
    n ^= n >> 16;
    n *= 0x7FEB352Du;
    n ^= n >> 15;
    n *= 0x846CA68Bu;
    n ^= n >> 16;
    return n;
}

std::string FileName(int n) {
    char name[96];
    snprintf(name, sizeof name, "Artist %02d - Song %05u.mp3", (int)(Mix(n) % kArtists),
             Mix(n + 1) % 100000);
    return name;
}

vt::Bytes AudioFileBytes(int n) {
    std::string artist = "Artist " + std::to_string(Mix(n) % kArtists);
    std::string title = "Song " + std::to_string(n);
    std::string track = std::to_string(n % 20 + 1) + "/20";
    vt::Bytes frames = vt::Cat(
        {vt::Frame23("TIT2", vt::TextBody(title)), vt::Frame23("TPE1", vt::TextBody(artist)),
         vt::Frame23("TALB", vt::TextBody("Album " + std::to_string(n / 12))),
         vt::Frame23("TRCK", vt::TextBody(track)), vt::Frame23("TYER", vt::TextBody("1999"))});
    int audioFrames = kMinAudioFrames + (int)(Mix(n + 7) % kAudioFrameSpread);
    // Every other file starts as an encoder leaves it: a frame with the stream's counts.
    vt::Bytes info = n % kInfoShare ? vt::InfoFrame(vt::kMp3Header128, "Xing", audioFrames,
                                                    (audioFrames + 1) * kFrameBytes)
                                    : vt::Bytes();
    return vt::Cat({vt::Tag(3, 0, frames, kTagSize), info,
                    vt::MpegFrames(vt::kMp3Header128, audioFrames),
                    vt::Id3v1Block(title, artist, "", "1999", "", n % 20 + 1, 17)});
}

// Names of the files, unique in any letter case: a repeated pseudo-random name gets the
// file's number appended.
std::vector<std::string> MakeNames(int files) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (int n = 0; n < files; n++) {
        std::string name = FileName(n);
        std::string lower = name;
        for (char& c : lower) c = (char)tolower((unsigned char)c);
        if (taken.count(lower)) {
            name.insert(name.size() - 4, " #" + std::to_string(n));
            lower.insert(lower.size() - 4, " #" + std::to_string(n));
        }
        taken.insert(lower);
        names.push_back(name);
    }
    return names;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder + "\\" + name;
}

bool MakeFolder(const std::string& path) {
    return CreateDirectoryW(Utf8ToWide(path).c_str(), nullptr) != 0;
}

// A fresh folder under the temporary folder; "" on failure.
std::string MakeBenchRoot() {
    wchar_t temp[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, temp);
    if (!length || length >= MAX_PATH) return "";
    std::string base = WideToUtf8(temp);
    if (!base.empty() && base.back() == '\\') base.pop_back();
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string root =
            Join(base, "velmora-scan-bench-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(attempt));
        if (MakeFolder(root)) return root;
    }
    return "";
}

void RemoveBenchRoot(const std::string& root, const std::string& files, const std::string& empty,
                     const std::vector<std::string>& names) {
    for (const std::string& name : names) DeleteFileW(Utf8ToWide(Join(files, name)).c_str());
    for (const std::string* folder : {&files, &empty, &root})
        RemoveDirectoryW(Utf8ToWide(*folder).c_str());
}

// ---- the floor: Win32 head and tail reads ------------------------------------------------

// Opens each file, reads its first 4 KiB and its last 128 bytes and closes it. Returns the
// number of files fully read. access GENERIC_READ is the floor; with GENERIC_WRITE as well it
// is the open the tag engine tries first.
int RawReads(const std::string& folder, const std::vector<std::string>& names,
             DWORD access = GENERIC_READ, bool askInformation = false) {
    static char head[kHeadBytes];
    static char tail[kTailBytes];
    int done = 0;
    for (const std::string& name : names) {
        HANDLE file = CreateFileW(Utf8ToWide(Join(folder, name)).c_str(), access,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        BY_HANDLE_FILE_INFORMATION information;
        if (askInformation) GetFileInformationByHandle(file, &information);
        DWORD got = 0, gotTail = 0;
        LARGE_INTEGER back;
        back.QuadPart = -kTailBytes;
        if (ReadFile(file, head, kHeadBytes, &got, nullptr) && got == (DWORD)kHeadBytes &&
            SetFilePointerEx(file, back, nullptr, FILE_END) &&
            ReadFile(file, tail, kTailBytes, &gotTail, nullptr) && gotTail == (DWORD)kTailBytes)
            done++;
        CloseHandle(file);
    }
    return done;
}

// The raw reads of the files spread over threads that share nothing but the next file's
// number: what any number of readers could gain over one at a time on this system, with no
// list, no tag engine and no hand-over of rows. Returns the number of files fully read.
int RawReadsOnThreads(const std::string& folder, const std::vector<std::string>& names,
                      int threads) {
    std::atomic<size_t> next{0};
    std::atomic<int> done{0};
    const auto read = [&] {
        std::vector<std::string> one(1);
        for (size_t i; (i = next++) < names.size();) {
            one[0] = names[i];
            done += RawReads(folder, one);
        }
    };
    std::vector<std::thread> running;
    for (int k = 0; k < threads; k++) running.emplace_back(read);
    for (std::thread& thread : running) thread.join();
    return done;
}

// ---- parts of the scan on their own ------------------------------------------------------

// The folder search the scan runs (EnumFolder over the audio patterns), files only.
int CountEntry(const char*, const char*, const char*, uint64_t, const FolderEntry* entry,
               void* data) {
    if (!IsFolderEntry(entry)) ++*(int*)data;
    return 1;
}

int SearchOnly(const std::string& folder) {
    int found = 0;
    EnumFolder(folder.c_str(), kAudioPatterns, nullptr, UINT64_MAX, CountEntry, &found);
    return found;
}

// How far EngineReads goes into each file: the stages add up to the scan's per-file work.
enum EngineStage { kOpenClose, kWithId3v1, kWithId3v2, kWithFirstFrame };
const char* const kStageNames[] = {"open, size, close", "+ ID3v1", "+ ID3v2", "+ first frame"};
const int kStages = 4;

// The tag engine's per-file work in the scan, without the list, up to stage: returns the
// files in which a frame was found (stage kWithFirstFrame) or that opened.
int EngineReads(const std::string& folder, const std::vector<std::string>& names,
                EngineStage stage) {
    int done = 0;
    AudioFile* audio = new AudioFile();
    for (const std::string& name : names) {
        std::string path = Join(folder, name);
        Reset(audio);
        if (Open(audio, path.c_str(), 0)) {
            if (stage >= kWithId3v1) ReadId3v1(audio);
            if (stage >= kWithId3v2) ReadId3v2(audio);
            if (stage < kWithFirstFrame || ScanFrames(audio, kFramesWanted, kScanMissLimit) > 0)
                done++;
        }
        Close(audio);
        Release(audio);
    }
    delete audio;
    return done;
}

// File-layer calls (open, read, seek, size, close) the engine makes per file at stage.
double EngineCallsPerFile(const std::string& folder, const std::vector<std::string>& names,
                          EngineStage stage) {
    FileFaultArm(0);
    EngineReads(folder, names, stage);
    return (double)FileFaultCalls() / names.size();
}

// The scan's own read of each file on one thread (the head and the tail once): the files in
// which a frame was found.
int ListingReads(const std::string& folder, const std::vector<std::string>& names) {
    int done = 0;
    AudioFile* audio = new AudioFile();
    Reset(audio);
    for (const std::string& name : names) {
        const std::string path = Join(folder, name);
        if (ReadForListing(audio, path.c_str(), kScanMissLimit) && audio->mpeg.bitRate) done++;
        Release(audio);
    }
    delete audio;
    return done;
}

// The scan's readers alone, without the list: every file given to a pool of workers and
// every row taken back in order on this thread. Returns the rows read.
int PoolReads(const std::string& folder, const std::vector<std::string>& names, int workers) {
    ScanPoolOptions options = {};
    options.workers = workers;
    ScanPool* pool = StartScanPool(options);
    if (!pool) return 0;
    std::vector<ScanRow> rows(64);
    int taken = 0;
    auto takeAll = [&](int wait) {
        for (;;) {
            const int batch = TakeScanRows(pool, rows.data(), (int)rows.size());
            for (int k = 0; k < batch; k++) {
                if (rows[k].record && rows[k].record->mpeg.bitRate) taken++;
                FreeRowRecord(rows[k].record);
            }
            if (batch > 0) continue;
            if (!wait || !WaitScanRows(pool, 1000)) return;
        }
    };
    for (const std::string& name : names) {
        GiveScanFile(pool, Join(folder, name).c_str(), nullptr);
        takeAll(0);
    }
    takeAll(1);
    StopScanPool(pool);
    return taken;
}

// File-layer calls the listing read makes per file.
double ListingCallsPerFile(const std::string& folder, const std::vector<std::string>& names) {
    FileFaultArm(0);
    ListingReads(folder, names);
    return (double)FileFaultCalls() / names.size();
}

// ---- what the window's thread does during a scan -----------------------------------------

// The longest time between two ticks of a timer while a scan goes: a tick is handled only
// when the window's thread handles its messages.
double g_lastTick = 0;
double g_longestGap = 0;
void CALLBACK ProbeTick(HWND, UINT, UINT_PTR, DWORD) {
    const double now = Seconds();
    if (!ScanActive()) {
        g_lastTick = 0;
        return;
    }
    if (g_lastTick > 0 && now - g_lastTick > g_longestGap) g_longestGap = now - g_lastTick;
    g_lastTick = now;
}

// The process's working set.
double WorkingSet() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return (double)counters.WorkingSetSize;
}

// A file with a front cover of kCoverBytes before its texts, as taggers often write it.
vt::Bytes CoverFileBytes(int n) {
    vt::Bytes picture = vt::Cat({vt::Str(std::string("\0image/jpeg\0\x03\0", 14)),
                                 vt::Noise(kCoverBytes, (uint32_t)n + 1)});
    vt::Bytes frames = vt::Cat({vt::Frame23("APIC", picture),
                                vt::Frame23("TIT2", vt::TextBody("Song " + std::to_string(n))),
                                vt::Frame23("TPE1", vt::TextBody("Artist")),
                                vt::Frame23("TALB", vt::TextBody("Album"))});
    return vt::Cat({vt::Tag(3, 0, frames), vt::MpegFrames(vt::kMp3Header128, 10),
                    vt::Id3v1Block("Song", "Artist")});
}

// ---- the main window ---------------------------------------------------------------------

int g_prompts = 0;
int AnswerPrompt(HWND, const std::wstring&, const std::wstring&, UINT type) {
    g_prompts++;
    return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

int RowCount() { return (int)SendMessageW(g_main.list, LVM_GETITEMCOUNT, 0, 0); }

// Shows a folder as a user typing it into the path box does.
void TypePath(const std::string& path) {
    SetWindowTextW(g_main.pathEdit, Utf8ToWide(path).c_str());
    SendMessageW(g_main.pathEdit, WM_KEYDOWN, VK_RETURN, 0);
}

// Selects a tree node as a click on it does; the tree's notification shows its folder.
void SelectNode(HTREEITEM node) {
    SendMessageW(g_main.tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)node);
}

void ClickHeading(int column) {
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = g_main.list;
    click.hdr.idFrom = IDC_FILE_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = column;
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FILE_LIST, (LPARAM)&click);
}

// The list column of the size code, or -1.
int SizeColumn() {
    const char* at = strchr(g_settings.columnsMask, kSizeCode);
    return at ? (int)(at - g_settings.columnsMask) + 1 : -1;
}

std::wstring CellText(int row, int column) {
    wchar_t text[MAX_PATH] = L"";
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    SendMessageW(g_main.list, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
    return text;
}

// 1 when the sizes the rows show in column (their leading numbers) do not decrease.
int RowsInSizeOrder(int column) {
    int last = 0;
    for (int row = 0; row < RowCount(); row++) {
        int size = _wtoi(CellText(row, column).c_str());
        if (size < last) return 0;
        last = size;
    }
    return 1;
}

// 1 when the rows are in ascending name order, as a scan leaves them.
int RowsInNameOrder() {
    std::wstring previous;
    for (int row = 0; row < RowCount(); row++) {
        const std::wstring name = CellText(row, 0);
        if (row && CompareNoCase(previous.c_str(), name.c_str()) > 0) return 0;
        previous = name;
    }
    return 1;
}

// Paints of the main window and its parts handled while a sort runs: the window must keep
// repainting.
int g_sortPaints = 0;
LRESULT CALLBACK CountSortPaints(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = (const MSG*)lParam;
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_PAINT && BatchRunActive() &&
        (msg->hwnd == g_main.hwnd || IsChild(g_main.hwnd, msg->hwnd)))
        g_sortPaints++;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Puts the rows back in name order, as a click on the file column does.
void BackToNameOrder(int* sorted) {
    SetPumpInterval(kPumpIntervalMs);
    ClickHeading(0);
    *sorted &= RowsInNameOrder();
    Pump();
}

// A heading click with the given pump interval on rows in name order, timed until the window
// shows the new order; the rows are put back in name order afterwards.
double TimedSort(int column, DWORD pumpInterval, int* sorted) {
    SetPumpInterval(pumpInterval);
    Pump();
    double start = Seconds();
    ClickHeading(column);
    RedrawWindow(g_main.hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    double seconds = Seconds() - start;
    *sorted &= RowsInSizeOrder(column);
    BackToNameOrder(sorted);
    return seconds;
}

// The window's repaints during a heading click when it needs repainting all over, as when
// another window was over it.
int PaintsDuringSort(int column, int* sorted) {
    SetPumpInterval(kPumpIntervalMs);
    RedrawWindow(g_main.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, CountSortPaints, nullptr, GetCurrentThreadId());
    g_sortPaints = 0;
    ClickHeading(column);
    if (hook) UnhookWindowsHookEx(hook);
    *sorted &= RowsInSizeOrder(column);
    BackToNameOrder(sorted);
    return g_sortPaints;
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc) o.reps = atoi(argv[++i]);
        else if (a == "--keep") o.keep = true;
        else if (!a.empty() && a[0] != '-') o.files = atoi(a.c_str());
        else {
            fprintf(stderr, "usage: scan_bench.exe [files] [--reps N] [--keep]\n");
            exit(2);
        }
    }
    if (o.files < 1) o.files = 1;
    if (o.reps < 1) o.reps = 1;
    return o;
}

int Fail(const char* what) {
    fprintf(stderr, "scan_bench: %s\n", what);
    return 1;
}

int Run(const Options& o, const std::string& files, const std::string& empty,
        const std::string& covers, const std::vector<std::string>& coverNames,
        const std::vector<std::string>& names) {
    const int coverFiles = (int)coverNames.size();
    SetPromptHandler(AnswerPrompt);
    if (!OpenBenchWindow()) return Fail("the main window could not be created");
    Pump();
    // The default columns, whatever an earlier run in this prefix stored.
    lstrcpyA(g_settings.columnsMask, kDefaultColumns);
    BuildColumns();
    int sizeColumn = SizeColumn();

    // Warm-up: every file read once through the floor and once through the path box.
    int rawDone = RawReads(files, names);
    if (rawDone != o.files) return Fail("the raw reads missed files");
    double start = Seconds();
    TypePath(files);
    double firstScan = Seconds() - start;
    HTREEITEM filesNode = CurrentNode();
    if (!filesNode || RowCount() != o.files) return Fail("the path box did not show every file");

    Best raw, scan, paint, clear, sort, sortUnpumped, search, listing, engine[kStages];
    const int kPoolSizes[] = {1, 2, 4};
    Best pooled[3], rawThreaded[3];
    int ordered = 1, sorted = 1, sortPaints = 0;
    for (int rep = 0; rep < o.reps; rep++) {
        start = Seconds();
        RawReads(files, names);
        raw.Take(Seconds() - start);

        start = Seconds();
        TypePath(empty);
        clear.Take(Seconds() - start);
        if (RowCount() != 0) return Fail("the empty folder did not clear the list");
        Pump();

        g_lastTick = 0;  // the gap between two timed scans is not the window's
        UINT_PTR probe = SetTimer(nullptr, 0, kProbeTickMs, ProbeTick);
        start = Seconds();
        SelectNode(filesNode);
        scan.Take(Seconds() - start);
        KillTimer(nullptr, probe);
        if (CurrentNode() != filesNode || RowCount() != o.files)
            return Fail("the scan did not show every file");
        ordered &= RowsInNameOrder();

        start = Seconds();
        UpdateWindow(g_main.list);
        paint.Take(Seconds() - start);
        Pump();

        // The heading click as the user gets it, and the same sort never pumping messages.
        if (sizeColumn > 0) {
            sort.Take(TimedSort(sizeColumn, kPumpIntervalMs, &sorted));
            sortUnpumped.Take(TimedSort(sizeColumn, kPumpNever, &sorted));
            if (rep == 0) sortPaints = PaintsDuringSort(sizeColumn, &sorted);
        }

        start = Seconds();
        SearchOnly(files);
        search.Take(Seconds() - start);

        start = Seconds();
        if (ListingReads(files, names) != o.files) return Fail("the listing read missed files");
        listing.Take(Seconds() - start);
        for (int k = 0; k < 3; k++) {
            start = Seconds();
            if (PoolReads(files, names, kPoolSizes[k]) != o.files)
                return Fail("the scan's readers missed files");
            pooled[k].Take(Seconds() - start);
        }

        for (int k = 1; k < 3; k++) {
            start = Seconds();
            if (RawReadsOnThreads(files, names, kPoolSizes[k]) != o.files)
                return Fail("the raw reads on threads missed files");
            rawThreaded[k].Take(Seconds() - start);
        }

        for (int stage = 0; stage < kStages; stage++) {
            start = Seconds();
            EngineReads(files, names, (EngineStage)stage);
            engine[stage].Take(Seconds() - start);
        }
    }

    // The rows of files with a cover: what they hold beyond their texts.
    TypePath(empty);
    Pump();
    const double before = WorkingSet();
    start = Seconds();
    TypePath(covers);
    const double coverScan = Seconds() - start;
    const double after = WorkingSet();
    const int coverRows = RowCount();
    double textBytes = 0;
    for (int row = 0; row < coverRows; row++) textBytes += (double)RowRecordTextBytes(RowData(row));
    const double rowKilobytes =
        coverRows ? (after - before - textBytes) / coverRows / 1024.0 : 0.0;
    if (coverRows != coverFiles) return Fail("the covers folder did not show every file");
    TypePath(empty);
    Pump();
    // The same folder again, timed beside the raw reads of its files.
    Best coverRaw, coverAgain;
    for (int rep = 0; rep < o.reps; rep++) {
        start = Seconds();
        RawReads(covers, coverNames);
        coverRaw.Take(Seconds() - start);
        start = Seconds();
        TypePath(covers);
        coverAgain.Take(Seconds() - start);
        TypePath(empty);
        Pump();
    }

    Best rawWrite, rawInformation;
    for (int rep = 0; rep < o.reps; rep++) {
        start = Seconds();
        RawReads(files, names, GENERIC_READ | GENERIC_WRITE);
        rawWrite.Take(Seconds() - start);
        start = Seconds();
        RawReads(files, names, GENERIC_READ | GENERIC_WRITE, true);
        rawInformation.Take(Seconds() - start);
    }

    printf(
        "wine scan: %d rows in %.3f s; raw reads %.3f s (target scan/raw at most %.1f%s)\n",
        o.files, scan.seconds, raw.seconds, kTargetRatio,
        scan.seconds / raw.seconds <= kTargetRatio ? ", met" : ", MISSED");
    printf("  best of %d runs after a warm-up; first scan through the path box %.3f s\n", o.reps,
           firstScan);
    printf("ratio scan/raw: %.2f\n", scan.seconds / raw.seconds);
    printf("longest unanswered during the scan: %.0f ms (target under %.0f%s)\n",
           g_longestGap * 1000, kTargetUnansweredMs,
           g_longestGap * 1000 < kTargetUnansweredMs ? ", met" : ", MISSED");
    printf("  a timer ticking every %u ms during the timed scans: the longest time between two"
           " ticks\n",
           kProbeTickMs);
    // The native bench prints the heap figure as "memory per row"; this is the whole process.
    printf("  working set per row beyond the tag texts under Wine: %.1f KB (target at most"
           " %.1f%s)\n",
           rowKilobytes, kTargetRowKilobytes,
           rowKilobytes <= kTargetRowKilobytes ? ", met" : ", MISSED");
    printf("  %d rows of files with a %u KB cover each: working set grown by %.0f KB, of which"
           " tag texts %.0f KB\n",
           coverRows, (unsigned)(kCoverBytes / 1024), (after - before) / 1024, textBytes / 1024);
    printf(
        "  scan of the %d files with a cover: %.3f s (first %.3f s); raw reads of them %.3f s;"
        " ratio %.2f (target at most %.1f%s)\n",
        coverRows, coverAgain.seconds, coverScan, coverRaw.seconds,
        coverAgain.seconds / coverRaw.seconds, kTargetRatio,
        coverAgain.seconds / coverRaw.seconds <= kTargetRatio ? ", met" : ", MISSED");
    printf(
        "  raw reads: CreateFileW, ReadFile of the first %d bytes and the last %d, CloseHandle\n",
        kHeadBytes, kTailBytes);
    printf(
        "  parts of the scan timed alone: folder search %.3f s, the scan's reads on one thread"
        " %.3f s (%.1f file-layer calls per file); the scan reads with %d workers\n",
        search.seconds, listing.seconds, ListingCallsPerFile(files, names), ScanDefaultWorkers());
    printf(
        "  raw reads with the handle opened for reading and writing: %.3f s;"
        " and GetFileInformationByHandle on it: %.3f s\n",
        rawWrite.seconds, rawInformation.seconds);
    printf("  the scan's readers alone, the rows taken in order and no list:");
    for (int k = 0; k < 3; k++)
        printf("%s %d worker%s %.3f s", k ? ";" : "", kPoolSizes[k], kPoolSizes[k] > 1 ? "s" : "",
               pooled[k].seconds);
    printf("\n");
    printf(
        "  the raw reads spread over threads sharing nothing (the most readers could gain here):"
        " 2 threads %.3f s, ratio %.2f to one at a time; 4 threads %.3f s, ratio %.2f\n",
        rawThreaded[1].seconds, rawThreaded[1].seconds / raw.seconds, rawThreaded[2].seconds,
        rawThreaded[2].seconds / raw.seconds);
    printf("  tag engine reads one by one as the pages make them (%.1f calls per file), by stage:",
           EngineCallsPerFile(files, names, kWithFirstFrame));
    for (int stage = 0; stage < kStages; stage++)
        printf("%s %s %.3f s", stage ? ";" : "", kStageNames[stage], engine[stage].seconds);
    printf("\n");
    printf("  first paint %.3f s; clearing %d rows (showing an empty folder) %.3f s\n",
           paint.seconds, o.files, clear.seconds);
    if (sizeColumn > 0) {
        const double ratio = sort.seconds / sortUnpumped.seconds;
        const double share = sort.seconds / scan.seconds;
        printf(
            "wine sort by Size: heading click on %d rows %.3f s; the same sort with no pumping"
            " %.3f s; ratio %.2f (target at most %.1f%s)\n",
            o.files, sort.seconds, sortUnpumped.seconds, ratio, kTargetSortRatio,
            ratio <= kTargetSortRatio ? ", met" : ", MISSED");
        printf("  sort / scan of the same folder: %.3f (target at most %.2f%s)\n", share,
               kTargetSortShare, share <= kTargetSortShare ? ", met" : ", MISSED");
        printf(
            "  both timed until the window shows the new order; messages handled every %lu ms"
            " during the sort: on a window wanting a repaint all over, %d of its parts repainted"
            " during it\n",
            (unsigned long)kPumpIntervalMs, sortPaints);
    } else {
        printf("wine sort by Size: no Size column in the mask\n");
    }

    int status = 0;
    if (!ordered) status = Fail("the scan left rows out of name order");
    if (sizeColumn > 0 && !sorted) status = Fail("the sort left rows out of size order");
    if (g_prompts) status = Fail("a prompt appeared during the run");

    SetPromptHandler(nullptr);
    DestroyWindow(g_main.hwnd);
    Pump();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = ParseOptions(argc, argv);
    std::string root = MakeBenchRoot();
    if (root.empty()) return Fail("no temporary folder");
    std::string files = Join(root, "files");
    std::string empty = Join(root, "empty");
    std::string covers = Join(root, "covers");
    if (!MakeFolder(files) || !MakeFolder(empty) || !MakeFolder(covers))
        return Fail("the bench folders could not be made");
    const int coverFiles = std::min(o.files, kCoverFiles);
    std::vector<std::string> coverNames;
    for (int n = 0; n < coverFiles; n++) {
        coverNames.push_back("Cover " + std::to_string(n) + ".mp3");
        vt::WriteBytes(Join(covers, coverNames.back()), CoverFileBytes(n));
    }

    std::vector<std::string> names = MakeNames(o.files);
    uint64_t bytes = 0;
    for (int n = 0; n < o.files; n++) {
        vt::Bytes content = AudioFileBytes(n);
        bytes += content.size();
        vt::WriteBytes(Join(files, names[n]), content);
    }
    printf(
        "folder: %d files, %.1f KB each on average, ID3v2.3 tag, MPEG-1 Layer III frames, ID3v1\n",
        o.files, bytes / 1024.0 / o.files);
    fflush(stdout);

    int status = Run(o, files, empty, covers, coverNames, names);
    fflush(stdout);
    if (!o.keep) {
        for (const std::string& name : coverNames)
            DeleteFileW(Utf8ToWide(Join(covers, name)).c_str());
        RemoveDirectoryW(Utf8ToWide(covers).c_str());
        RemoveBenchRoot(root, files, empty, names);
    }
    else printf("kept %s\n", root.c_str());
    return status;
}
