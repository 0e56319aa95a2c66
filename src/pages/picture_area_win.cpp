// The picture area of the ID3v2 page. It reads the pictures of the selected files when the
// page loads (or when the selection changes under the same shown row), decodes the one it shows
// once into a bitmap scaled to the box, and paints that bitmap; a change of the pictures waits
// for the page's Save like an edited field.
#include "pages/picture_area.h"

#include <commdlg.h>
#include <shellapi.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/controls.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/prompt.h"
#include "base/scoped_gdi.h"
#include "base/subclass.h"
#include "batch/progress.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "pages/picture_decode.h"
#include "pages/tag_edits.h"
#include "resources/resource_ids.h"
#include "tags/file_io.h"
#include "tags/leftovers.h"
#include "tags/text_convert.h"

namespace {

// The box keeps its sunken edge and room for the mark around the picture.
const int kEdgeWidth = 2;
const int kMarkWidth = 2;
const int kPictureInset = kEdgeWidth + kMarkWidth;
// How often the area looks whether the selection changed under the same shown row (the page
// hears only of a new shown row): seldom enough to cost nothing, soon enough to look at once.
const UINT_PTR kSelectionTimer = 1;
const UINT kSelectionCheckMs = 250;
// Buffers of the dialogs' file names: far more than any path Windows takes.
const size_t kDialogPathUnits = 4096;
const wchar_t kFilterSeparator = L'|';
// Picture files a drop takes, by their extension.
const wchar_t* const kDroppableExtensions[] = {L".jpg", L".jpeg", L".png"};
const size_t kTextSize = 256;
// The area's worker tells the page that a read or a decode is finished; wParam its number.
const UINT kMsgAreaWorkDone = WM_APP + 0x41;

// One picture as the area keeps it: a copy of its frame's body, parsed.
struct PictureView {
    std::vector<uint8_t> body;
    PictureFields fields;
    int readable;  // the frame parsed, so its picture bytes are known
    char mime[kPictureMimeCap];
    ImageInfo info;  // sniffed from the picture bytes; zero when the frame did not parse
};

enum AreaMode {
    kAreaNoSelection,
    kAreaNoPicture,  // the shown file, or every selected file, holds no picture
    kAreaPictures,  // pictures holds the shown file's pictures, or the selection's shared cover
    kAreaMixed,  // several files whose covers differ: the tally says how many have one
};

// What the box shows.
enum BoxContent {
    kBoxEmpty,
    kBoxWaiting,  // the picture is being read or decoded: the box stays empty meanwhile
    kBoxBitmap,
    kBoxNoPicture,
    kBoxUnreadable,
    kBoxTooLarge,
    kBoxTally,
    kBoxRemoved,
    kBoxAllRemoved,
};

// What the area asks of its worker, and what the worker hands back. A read takes the tags of
// the selected files and the shown file's pictures; a decode makes one picture a bitmap.
enum WorkKind { kWorkRead, kWorkDecode };
struct AreaWork {
    unsigned number = 0;
    WorkKind kind = kWorkRead;
    std::atomic<bool> cancelled{false};  // a later request made this one pointless
    // kWorkRead: the shown file, and the other selected files whose front covers are compared
    // with its when the rows' summaries agree (none for one file).
    std::string shownPath;
    int several = 0;
    int compare = 0;
    std::vector<std::string> others;
    // kWorkDecode: the picture's bytes and the box it must fit.
    std::vector<uint8_t> picture;
    int boxWidth = 0, boxHeight = 0;
    COLORREF background = 0;
    // The read's results.
    std::vector<PictureView> pictures;
    std::string album, folder;
    int shared = 0;
    // The decode's results; the bitmap is the work's until the area takes it.
    DecodeOutcome outcome = kDecodeUnreadable;
    DecodedPicture decoded = {};
    ~AreaWork() { FreeDecodedPicture(&decoded); }
};

// The one thread that reads and decodes for the area, so that the window's thread never waits
// for a disk or a large picture. It takes the newest request only; one that waits is replaced
// by a newer one, and the one in hand is told it was overtaken. It shares this record with the
// area and keeps it when the area goes, so a read that hangs on a dead share ends on its own.
struct AreaWorker {
    std::mutex lock;
    std::condition_variable wake;
    HWND page = nullptr;
    bool quit = false;
    std::shared_ptr<AreaWork> next;  // asked, not started
    std::shared_ptr<AreaWork> current;  // in hand
    std::shared_ptr<AreaWork> finished;  // the last one done, until the area takes it
};

struct AreaState {
    HWND page;
    AreaMode mode;
    std::vector<PictureView> pictures;
    int shown;  // index into pictures
    int shared;  // several files selected; pictures holds the front cover they share
    std::string album;  // the shown file's, for an export's name
    std::string folder;  // the shown file's, where an export starts
    CoverTally tally;
    PictureEdit pending;
    PictureView pendingView;  // the new cover of a kPictureSetFront
    DecodedPicture decoded;  // the shown picture, scaled to the box
    BoxContent box;
    // The selection the area was loaded for.
    int selectedCount, firstSelected, shownRow;
    std::shared_ptr<AreaWorker> worker;
    unsigned workNumber;  // the newest request; the results of older ones are dropped
    int awaited;  // the newest request's results have not come yet
    int reading;  // the selection's read is under way
};

// Only one ID3v2 page exists at a time.
AreaState* g_area = nullptr;

HWND Item(int id) { return GetDlgItem(g_area->page, id); }

std::vector<uint8_t> BodyOf(const Id3v2Frame& frame) {
    if (!frame.data || !frame.size) return {};
    return std::vector<uint8_t>(frame.data, frame.data + frame.size);
}

PictureView ViewOfFrame(const Id3v2Frame& frame) {
    PictureView view;
    view.body = BodyOf(frame);
    memset(&view.fields, 0, sizeof view.fields);
    memset(&view.info, 0, sizeof view.info);
    view.mime[0] = 0;
    view.readable = ParsePicture(view.body.data(), (uint32_t)view.body.size(), frame.flags,
                                 &view.fields);
    if (view.readable) {
        PictureMime(frame, view.fields, view.mime, sizeof view.mime);
        SniffImage(view.body.data() + view.fields.dataStart, view.fields.dataSize, &view.info);
    }
    return view;
}

PictureView ViewOfNewCover(const std::vector<uint8_t>& data) {
    PictureView view;
    view.body = data;
    memset(&view.fields, 0, sizeof view.fields);
    view.fields.type = kPictureFrontCover;
    view.fields.dataSize = (uint32_t)data.size();
    view.readable = 1;
    SniffImage(data.data(), data.size(), &view.info);
    CopyUtf8(view.mime, sizeof view.mime, ImageMime(view.info.format));
    return view;
}

const uint8_t* PictureData(const PictureView& view) {
    return view.body.data() + view.fields.dataStart;
}

// The picture the box shows, or nullptr.
const PictureView* ShownView() {
    if (g_area->pending.kind == kPictureSetFront) return &g_area->pendingView;
    if (g_area->pending.kind != kPictureKeep) return nullptr;
    if (g_area->mode != kAreaPictures || g_area->pictures.empty()) return nullptr;
    return &g_area->pictures[(size_t)g_area->shown];
}

// ---- the worker ------------------------------------------------------------------------------

// Opens and reads a file's tag into audio (released by the caller), for reading only; 1 when it
// holds a tag.
int ReadTag(const std::string& path, AudioFile* audio) {
    Reset(audio);
    // Open empties the handle Reset leaves, also for a path it refuses.
    if (!OpenForReading(audio, path.c_str())) return 0;
    const int tagged = ReadId3v2(audio);
    Close(audio);
    return tagged;
}

// The shown file's pictures (its front cover first, then the others in the tag's order), or
// for several files the front cover they all share.
void DoRead(AreaWork* work) {
    AudioFile shown;
    ReadTag(work->shownPath, &shown);
    char text[kPageTextSize] = "";
    if (FindFrameText(&shown, kFrameTALB, text, sizeof text) < 0) text[0] = 0;
    work->album = text;
    char folder[kPathSize];
    CopyUtf8(folder, sizeof folder, work->shownPath.c_str());
    FolderOfPath(folder);
    work->folder = folder;
    const int front = FindFrontCover(&shown);
    if (!work->several) {
        if (front >= 0) work->pictures.push_back(ViewOfFrame(shown.frames[front]));
        for (const PictureEntry& entry : ListPictures(&shown))
            if (entry.frameIndex != front)
                work->pictures.push_back(ViewOfFrame(shown.frames[entry.frameIndex]));
    } else {
        int shared = work->compare && front >= 0;
        for (size_t i = 0; shared && i < work->others.size(); ++i) {
            if (work->cancelled) {  // overtaken: its results are dropped anyway
                shared = 0;
                break;
            }
            AudioFile other;
            ReadTag(work->others[i], &other);
            shared = SameFrontCover(&shown, &other);
            Release(&other);
        }
        if (shared) work->pictures.push_back(ViewOfFrame(shown.frames[front]));
        work->shared = shared;
    }
    Release(&shown);
}

void DoWork(AreaWork* work) {
    if (work->kind == kWorkRead) {
        DoRead(work);
        return;
    }
    work->outcome = DecodePicture(work->picture.data(), work->picture.size(), work->boxWidth,
                                  work->boxHeight, kLargestPictureSide, work->background,
                                  &work->decoded);
}

void RunWorker(std::shared_ptr<AreaWorker> worker) {
    std::unique_lock<std::mutex> hold(worker->lock);
    for (;;) {
        worker->wake.wait(hold, [&] { return worker->quit || worker->next; });
        if (worker->quit) break;
        std::shared_ptr<AreaWork> work = std::move(worker->next);
        worker->next.reset();
        worker->current = work;
        hold.unlock();
        try {
            DoWork(work.get());
        } catch (...) {  // memory ran out: the area shows what was found, or nothing
        }
        hold.lock();
        worker->current.reset();
        // Once the area is gone nobody is told: the page's handle may name another window.
        if (worker->quit) break;
        worker->finished = work;
        PostMessageW(worker->page, kMsgAreaWorkDone, (WPARAM)work->number, 0);
    }
}

// Hands work to the worker (started at the first request) as the newest request; what was
// asked before it no longer counts. 0 when no thread could be started.
int AskWorker(std::shared_ptr<AreaWork> work) {
    if (!g_area->worker) {
        try {
            std::shared_ptr<AreaWorker> worker = std::make_shared<AreaWorker>();
            worker->page = g_area->page;
            std::thread(RunWorker, worker).detach();
            g_area->worker = worker;
        } catch (...) {
            return 0;
        }
    }
    work->number = ++g_area->workNumber;
    g_area->awaited = 1;
    AreaWorker* worker = g_area->worker.get();
    {
        std::lock_guard<std::mutex> hold(worker->lock);
        if (worker->current) worker->current->cancelled = true;
        worker->next = std::move(work);
    }
    worker->wake.notify_one();
    return 1;
}

// Nothing asked of the worker counts any more; a file in hand is left at once where it can be.
void DropWork() {
    g_area->workNumber++;
    g_area->awaited = 0;
    if (!g_area->worker) return;
    std::lock_guard<std::mutex> hold(g_area->worker->lock);
    if (g_area->worker->current) g_area->worker->current->cancelled = true;
    g_area->worker->next.reset();
}

// The newest request's results when work number is them; nullptr for an older one.
std::shared_ptr<AreaWork> TakeFinished(unsigned number) {
    if (!g_area->worker || number != g_area->workNumber) return nullptr;
    std::lock_guard<std::mutex> hold(g_area->worker->lock);
    std::shared_ptr<AreaWork> work = g_area->worker->finished;
    if (!work || work->number != number) return nullptr;
    g_area->worker->finished.reset();
    return work;
}

void StopWorker() {
    if (!g_area->worker) return;
    {
        std::lock_guard<std::mutex> hold(g_area->worker->lock);
        g_area->worker->quit = true;
        if (g_area->worker->current) g_area->worker->current->cancelled = true;
        g_area->worker->next.reset();
        g_area->worker->finished.reset();
    }
    g_area->worker->wake.notify_one();
    g_area->worker.reset();
}

// ---- reading the selection -------------------------------------------------------------------

// Asks the worker for the shown row's pictures, or for several rows for the cover they share:
// the rows' summaries tell without reading when the covers differ; only when they agree are
// the pictures compared, on the worker. 0 when the worker cannot be asked.
int AskForSelection(int shownRow) {
    std::shared_ptr<AreaWork> work;
    try {
        work = std::make_shared<AreaWork>();
        char path[kPathSize] = "";
        if (RowPath(CurrentNode(), shownRow, path)) work->shownPath = path;
        work->several = g_area->selectedCount > 1;
        if (work->several) {
            CoverTally* tally = &g_area->tally;
            for (int row = NextSelectedRow(-1); row >= 0; row = NextSelectedRow(row)) {
                CoverSummary cover = {};
                RowCoverSummary(row, &cover);
                TallyCover(tally, cover);
            }
            work->compare = tally->summariesAgree;
            for (int row = NextSelectedRow(-1); work->compare && row >= 0;
                 row = NextSelectedRow(row)) {
                if (row == shownRow) continue;
                char other[kPathSize] = "";
                if (RowPath(CurrentNode(), row, other)) work->others.push_back(other);
            }
        }
    } catch (...) {
        return 0;
    }
    return AskWorker(std::move(work));
}

// ---- showing ---------------------------------------------------------------------------------

RECT PictureBox() {
    RECT box = {};
    GetClientRect(Item(IDC_V2_PICTURE), &box);
    InflateRect(&box, -kPictureInset, -kPictureInset);
    return box;
}

// What the box shows follows from the pending change, the selection and the shown picture,
// which the worker decodes once for the box; the box waits empty until the bitmap comes.
void DecodeShown() {
    FreeDecodedPicture(&g_area->decoded);
    const PictureEdit& pending = g_area->pending;
    const PictureView* view = ShownView();
    // A decode asked for before no longer counts; a read under way still does.
    if (!g_area->reading) DropWork();
    if (pending.kind == kPictureRemoveShown) g_area->box = kBoxRemoved;
    else if (pending.kind == kPictureRemoveAll) g_area->box = kBoxAllRemoved;
    else if (g_area->reading && pending.kind != kPictureSetFront) g_area->box = kBoxWaiting;
    else if (g_area->mode == kAreaNoSelection) g_area->box = kBoxEmpty;
    // A new cover waiting for Save shows whatever the selection held before.
    else if (g_area->mode == kAreaMixed && pending.kind != kPictureSetFront)
        g_area->box = kBoxTally;
    else if (!view) g_area->box = kBoxNoPicture;
    else if (!view->readable) g_area->box = kBoxUnreadable;
    else {
        switch (PictureDecodeVerdict(view->info, view->fields.dataSize)) {
            case kDecodeUnknownFormat: g_area->box = kBoxUnreadable; return;
            case kDecodeTooLarge: g_area->box = kBoxTooLarge; return;
            case kDecodeAllowed: break;
        }
        std::shared_ptr<AreaWork> work;
        try {
            work = std::make_shared<AreaWork>();
            work->kind = kWorkDecode;
            work->picture.assign(PictureData(*view), PictureData(*view) + view->fields.dataSize);
        } catch (...) {
            g_area->box = kBoxUnreadable;
            return;
        }
        const RECT box = PictureBox();
        work->boxWidth = box.right - box.left;
        work->boxHeight = box.bottom - box.top;
        work->background = GetSysColor(COLOR_BTNFACE);
        g_area->box = AskWorker(std::move(work)) ? kBoxWaiting : kBoxUnreadable;
    }
}

// What the box says instead of a picture; "" while it shows one. It is the box's window text
// too, which screen readers read.
std::string BoxText() {
    switch (g_area->box) {
        case kBoxEmpty:
        case kBoxWaiting:
        case kBoxBitmap: return "";
        case kBoxNoPicture: return Msg(kMsgPictureNone);
        case kBoxUnreadable: return Msg(kMsgPictureUnreadable);
        case kBoxTooLarge: return Msg(kMsgPictureTooLargeToShow);
        case kBoxRemoved: return Msg(kMsgPictureRemoved);
        case kBoxAllRemoved: return Msg(kMsgPicturesRemoved);
        case kBoxTally: {
            char text[kTextSize];
            snprintf(text, sizeof text, Msg(kMsgPictureFilesWithCover), g_area->tally.withCover,
                     g_area->tally.files);
            return text;
        }
    }
    return "";
}

void SetItemText(int id, const char* text) { SetWindowTextW(Item(id), Utf8ToWide(text).c_str()); }

std::string InfoLine() {
    const PictureView* view = ShownView();
    if (!view) return "";
    char line[kTextSize];
    const uint32_t bytes = view->readable ? view->fields.dataSize : (uint32_t)view->body.size();
    PictureInfoLine(view->info, view->mime, bytes, line, sizeof line);
    return line;
}

std::string PositionLine() {
    const PictureView* view = ShownView();
    if (!view) return "";
    const char* type = PictureTypeName(view->fields.type);
    const int count = (int)g_area->pictures.size();
    if (g_area->pending.kind != kPictureKeep || count < 2) return type;
    char line[kTextSize];
    snprintf(line, sizeof line, Msg(kMsgPicturePosition), g_area->shown + 1, count, type);
    return line;
}

int AnyPicture() {
    return g_area->mode == kAreaPictures || (g_area->mode == kAreaMixed && g_area->tally.withCover);
}

// Texts, arrows and buttons after a load, a step between pictures or a new pending change.
void ShowState() {
    const PictureView* view = ShownView();
    const int several = g_area->pending.kind == kPictureKeep && g_area->mode == kAreaPictures &&
                        g_area->pictures.size() > 1;
    SetItemText(IDC_V2_PICTURE, BoxText().c_str());
    SetItemText(IDC_V2_PICTURE_INFO, InfoLine().c_str());
    SetItemText(IDC_V2_PICTURE_POSITION, PositionLine().c_str());
    ShowWindow(Item(IDC_V2_PICTURE_PREV), several ? SW_SHOWNA : SW_HIDE);
    ShowWindow(Item(IDC_V2_PICTURE_NEXT), several ? SW_SHOWNA : SW_HIDE);
    const int selected = g_area->mode != kAreaNoSelection;
    EnableWindow(Item(IDC_V2_PICTURE_ADD), selected);
    SetItemText(IDC_V2_PICTURE_ADD, Msg(AnyPicture() ? kMsgPictureReplace : kMsgPictureAdd));
    EnableWindow(Item(IDC_V2_PICTURE_EXPORT), view && view->readable);
    EnableWindow(Item(IDC_V2_PICTURE_REMOVE), AnyPicture());
    InvalidateRect(Item(IDC_V2_PICTURE), nullptr, TRUE);
    InvalidateRect(Item(IDC_V2_PICTURE_INFO), nullptr, TRUE);
}

int SelectionCount() { return SelectedRowCount(); }

void RememberSelection() {
    g_area->selectedCount = SelectionCount();
    g_area->firstSelected = NextSelectedRow(-1);
    g_area->shownRow = ShownRow();
}

// Reads what the selection holds and shows it; a change that waited is dropped, as the page's
// load drops its marks.
void LoadArea() {
    g_area->mode = kAreaNoSelection;
    g_area->pictures.clear();
    g_area->shown = 0;
    g_area->shared = 0;
    g_area->album.clear();
    g_area->folder.clear();
    g_area->tally = CoverTally{};
    g_area->pending = PictureEdit{};
    g_area->reading = 0;
    RememberSelection();
    const int row = g_area->shownRow;
    DropWork();
    if (row >= 0) g_area->reading = AskForSelection(row);
    DecodeShown();
    ShowState();
}

// The worker's read: the selection's pictures are shown, and a change made meanwhile (a drop)
// keeps waiting for Save.
void TakeRead(AreaWork* work) {
    g_area->reading = 0;
    g_area->pictures = std::move(work->pictures);
    g_area->shown = 0;
    g_area->album = work->album;
    g_area->folder = work->folder;
    g_area->shared = work->shared;
    if (!work->several || work->shared)
        g_area->mode = g_area->pictures.empty() ? kAreaNoPicture : kAreaPictures;
    else
        g_area->mode = g_area->tally.withCover ? kAreaMixed : kAreaNoPicture;
    DecodeShown();
    ShowState();
}

void TakeDecoded(AreaWork* work) {
    FreeDecodedPicture(&g_area->decoded);
    g_area->decoded = work->decoded;
    work->decoded = DecodedPicture{};
    g_area->box = work->outcome == kDecodeShown      ? kBoxBitmap
                  : work->outcome == kDecodeOversized ? kBoxTooLarge
                                                      : kBoxUnreadable;
    ShowState();
}

// The worker finished request number: its results are taken when it is still the newest.
void TakeWork(unsigned number) {
    std::shared_ptr<AreaWork> work = TakeFinished(number);
    if (!work) return;
    g_area->awaited = 0;
    if (work->kind == kWorkRead) TakeRead(work.get());
    else TakeDecoded(work.get());
}

// ---- changes ---------------------------------------------------------------------------------

// A change now waits for Save: Save and Restore are enabled, and a new cover asks for a tag in
// files that have none, as ticking the tag box does.
void SetPending(PictureEdit edit) {
    g_area->pending = std::move(edit);
    if (g_area->pending.kind == kPictureSetFront) {
        g_area->pendingView = ViewOfNewCover(g_area->pending.data);
        if (IsDlgButtonChecked(g_area->page, IDC_V2_TAG) != BST_CHECKED) {
            CheckDlgButton(g_area->page, IDC_V2_TAG, BST_CHECKED);
            SendMessageW(g_area->page, WM_COMMAND, MAKEWPARAM(IDC_V2_TAG, BN_CLICKED),
                         (LPARAM)Item(IDC_V2_TAG));
        }
    }
    EnableWindow(Item(IDC_V2_SAVE), TRUE);
    EnableWindow(Item(IDC_V2_RESTORE), TRUE);
    DecodeShown();
    ShowState();
}

HWND PromptOwner() { return GetAncestor(g_area->page, GA_ROOT); }

void Refuse(MessageId message, const char* path, const std::wstring& reason = L"") {
    std::wstring text = reason.empty() ? FormatText(Msg(message), path)
                                       : FormatText(Msg(message), path, reason);
    ShowPromptW(PromptOwner(), text, kProductTitle, MB_OK | MB_ICONWARNING);
}

// Reads a picture file chosen or dropped by the user and makes it the pending front cover.
void TakeNewCover(const char* path) {
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Refuse(kMsgPictureReadFailed, path, SystemErrorText(GetLastError()));
        return;
    }
    LARGE_INTEGER size = {};
    std::vector<uint8_t> data;
    DWORD error = ERROR_SUCCESS;
    if (!GetFileSizeEx(file, &size)) error = GetLastError();
    else if ((uint64_t)size.QuadPart > kLargestPictureBytes) {
        CloseHandle(file);
        Refuse(kMsgPictureTooLarge, path);
        return;
    } else {
        data.resize((size_t)size.QuadPart);
        DWORD got = 0;
        if (!data.empty() && !ReadFile(file, data.data(), (DWORD)data.size(), &got, nullptr))
            error = GetLastError();
        else if (got != data.size()) error = ERROR_HANDLE_EOF;
    }
    CloseHandle(file);
    if (error != ERROR_SUCCESS) {
        Refuse(kMsgPictureReadFailed, path, SystemErrorText(error));
        return;
    }
    switch (NewCoverRefusal(data.data(), data.size())) {
        case kCoverNotImage: Refuse(kMsgPictureNotImage, path); return;
        case kCoverTooLarge: Refuse(kMsgPictureTooLarge, path); return;
        case kCoverAccepted: break;
    }
    PictureEdit edit;
    edit.kind = kPictureSetFront;
    edit.data = std::move(data);
    edit.frontCover = 1;
    // One file's shown picture is the one replaced, whichever of its pictures it is; a
    // selection's shared cover is each file's front cover.
    const PictureView* shown = g_area->mode == kAreaPictures && !g_area->pictures.empty()
                                   ? &g_area->pictures[(size_t)g_area->shown]
                                   : nullptr;
    if (shown && !g_area->shared) edit.replaced = shown->body;
    const uint8_t type = shown && shown->readable ? shown->fields.type : kPictureFrontCover;
    SetPending(std::move(edit));
    g_area->pendingView.fields.type = type;
    ShowState();
}

// A filter of the file dialogs from a text with '|' between its parts.
std::wstring DialogFilter(const std::string& text) {
    std::wstring filter = Utf8ToWide(text);
    for (wchar_t& c : filter)
        if (c == kFilterSeparator) c = L'\0';
    filter.push_back(L'\0');
    return filter;
}

// The record both file dialogs of the area start from: owner, filter, title, starting folder
// and the name buffer (kept alive by the caller), with the flags they share.
OPENFILENAMEW FileDialogRecord(const std::wstring& filter, const std::wstring& title,
                               const std::wstring& folder, std::wstring* name) {
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = PromptOwner();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = &(*name)[0];
    dialog.nMaxFile = (DWORD)name->size();
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    return dialog;
}

void ChooseNewCover() {
    std::wstring name(kDialogPathUnits, L'\0');
    const std::wstring filter = DialogFilter(Msg(kMsgPictureOpenFilter));
    const std::wstring title = Utf8ToWide(Msg(kMsgPictureOpenTitle));
    const std::wstring folder = Utf8ToWide(g_area->folder);
    OPENFILENAMEW dialog = FileDialogRecord(filter, title, folder, &name);
    dialog.Flags |= OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&dialog)) return;
    TakeNewCover(WideToUtf8(name.c_str()).c_str());
}

int IsDroppablePicture(const std::wstring& path) {
    const size_t dot = path.find_last_of(L'.');
    const size_t separator = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (separator != std::wstring::npos && separator > dot)) return 0;
    const std::wstring extension = path.substr(dot);
    for (const wchar_t* droppable : kDroppableExtensions)
        if (CompareStringOrdinal(extension.c_str(), -1, droppable, -1, TRUE) == CSTR_EQUAL)
            return 1;
    return 0;
}

// The first JPEG or PNG file of a drop becomes the pending cover; a drop of none says what the
// area takes.
void TakeDrop(HDROP drop) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::wstring first;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path((size_t)length + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, &path[0], length + 1));
        if (i == 0) first = path;
        if (IsDroppablePicture(path)) {
            TakeNewCover(WideToUtf8(path.c_str()).c_str());
            return;
        }
    }
    if (count > 0) Refuse(kMsgPictureNotImage, WideToUtf8(first.c_str()).c_str());
}

void RemoveShown() {
    const PictureView* view = ShownView();
    if (!view) return;
    PictureEdit edit;
    edit.kind = kPictureRemoveShown;
    edit.frontCover = g_area->shared;
    if (g_area->shared)
        edit.data.assign(PictureData(*view), PictureData(*view) + view->fields.dataSize);
    else
        edit.data = view->body;
    SetPending(std::move(edit));
}

void RemoveAll() {
    if (!AnyPicture()) return;
    PictureEdit edit;
    edit.kind = kPictureRemoveAll;
    SetPending(std::move(edit));
}

void ShowRemoveMenu() {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    const UINT shownFlags = ShownView() && g_area->pending.kind == kPictureKeep ? MF_ENABLED
                                                                                : MF_GRAYED;
    AppendMenuW(menu, MF_STRING | shownFlags, IDC_V2_PICTURE_REMOVE_SHOWN,
                Utf8ToWide(Msg(kMsgPictureRemoveShown)).c_str());
    AppendMenuW(menu, MF_STRING | (AnyPicture() ? MF_ENABLED : MF_GRAYED),
                IDC_V2_PICTURE_REMOVE_ALL, Utf8ToWide(Msg(kMsgPictureRemoveAll)).c_str());
    RECT button;
    GetWindowRect(Item(IDC_V2_PICTURE_REMOVE), &button);
    // The choice comes back to the page as a command, as any menu's does.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, button.left, button.bottom,
                   0, g_area->page, nullptr);
    DestroyMenu(menu);
}

void StepPicture(int delta) {
    const int count = (int)g_area->pictures.size();
    if (g_area->pending.kind != kPictureKeep || g_area->mode != kAreaPictures || count < 2) return;
    g_area->shown = (g_area->shown + delta + count) % count;
    DecodeShown();
    ShowState();
}

// ---- export ----------------------------------------------------------------------------------

// The name the save dialog's filter gives the picture's format: its own, else the extension's.
std::string FormatLabel(const PictureView& view, const std::string& extension) {
    if (view.info.format != kImageUnknown) return ImageFormatName(view.info.format);
    std::string label;
    for (char c : extension.substr(extension.empty() ? 0 : 1))
        label += (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return label;
}

// The system's reason for the file call that just failed; a reason of its own when the call
// left none (a write cut short says nothing).
DWORD LastErrorOr(DWORD fallback) {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

// Writes the picture to path through a new file beside it that takes its place only once it is
// whole, as a tag write does: a full disk or a failed write leaves a file that was there byte
// for byte as it was. 1 when done; else *reason says why.
int WriteWhole(const char* path, const uint8_t* data, uint32_t size, std::wstring* reason) {
    const std::string temp = SwapTempPath(path);
    FileHandle file = CreateSwapTemp(temp);
    if (!file) {
        *reason = SystemErrorText(LastErrorOr(ERROR_CANNOT_MAKE));
        return 0;
    }
    int done = FileWrite(file, data, size) && FileFlush(file);
    DWORD error = done ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
    if (!FileClose(file) && done) {
        done = 0;
        error = LastErrorOr(ERROR_WRITE_FAULT);
    }
    if (done) {
        int originalAside = 0;
        done = FileExists(path) ? FileReplace(path, temp.c_str(), &originalAside)
                                : FileMove(temp.c_str(), path);
        if (!done) error = LastErrorOr(ERROR_WRITE_FAULT);
        if (originalAside) {
            // Both files stay; the user learns where the one replaced is.
            const std::string aside = temp + kReplaceBackupSuffix;
            *reason = FormatText(Msg(kMsgOriginalLeftAside), aside.c_str());
            return 0;
        }
    }
    // The new file is ours, just written: half a picture is worth nothing.
    if (!done) {
        FileDelete(temp.c_str());
        *reason = SystemErrorText(error);
    }
    return done;
}

void ExportShown() {
    const PictureView* view = ShownView();
    if (!view || !view->readable) return;
    char offered[kPathSize];
    ExportFileName(g_area->album.c_str(), view->info.format, view->mime, offered, sizeof offered);
    const std::string extension = strrchr(offered, '.') ? strrchr(offered, '.') : "";
    std::wstring name = Utf8ToWide(offered);
    name.resize(kDialogPathUnits, L'\0');
    char filterText[kTextSize];
    snprintf(filterText, sizeof filterText, Msg(kMsgPictureExportFilter),
             FormatLabel(*view, extension).c_str(), extension.c_str());
    const std::wstring filter = DialogFilter(std::string(filterText) + "|*" + extension);
    const std::wstring title = Utf8ToWide(Msg(kMsgPictureExportTitle));
    const std::wstring folder = Utf8ToWide(g_area->folder);
    const std::wstring defaultExtension = Utf8ToWide(extension.empty() ? "" : extension.c_str() + 1);
    OPENFILENAMEW dialog = FileDialogRecord(filter, title, folder, &name);
    dialog.lpstrDefExt = defaultExtension.c_str();
    dialog.Flags |= OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&dialog)) return;
    const std::string path = WideToUtf8(name.c_str());
    // The dialog under some systems lets through names that Windows itself refuses.
    char last[kPathSize];
    CopyUtf8(last, sizeof last, path.c_str());
    NameOfPath(last);
    if (FileNameRefusal(last) != kNameAccepted) {
        Refuse(kMsgPictureNameRefused, last);
        return;
    }
    std::wstring reason;
    if (!WriteWhole(path.c_str(), PictureData(*view), view->fields.dataSize, &reason))
        Refuse(kMsgPictureExportFailed, path.c_str(), reason);
}

// ---- drawing ---------------------------------------------------------------------------------

void DrawBoxText(HDC dc, RECT box, const std::wstring& text, int faint) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(faint ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    HFONT font = (HFONT)SendMessageW(g_area->page, WM_GETFONT, 0, 0);
    ScopedSelectObject useFont(dc, font);
    const UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    RECT measured = box;
    DrawTextW(dc, text.c_str(), -1, &measured, format | DT_CALCRECT);
    const int height = measured.bottom - measured.top;
    box.top += (box.bottom - box.top - height) / 2;
    DrawTextW(dc, text.c_str(), -1, &box, format);
}

void DrawArea(const DRAWITEMSTRUCT* item) {
    HDC dc = item->hDC;
    RECT whole = item->rcItem;
    FillRect(dc, &whole, GetSysColorBrush(COLOR_BTNFACE));
    RECT inside = whole;
    DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (g_area->pending.kind != kPictureKeep) {
        ScopedGdiObject<HBRUSH> mark(CreateSolidBrush(kMarkBack));
        RECT frame = inside;
        for (int i = 0; i < kMarkWidth; ++i) {
            FrameRect(dc, &frame, mark.Get());
            InflateRect(&frame, -1, -1);
        }
    }
    RECT box = whole;
    InflateRect(&box, -kPictureInset, -kPictureInset);
    const DecodedPicture& picture = g_area->decoded;
    if (g_area->box == kBoxBitmap && picture.bitmap) {
        ScopedMemoryDc source(dc);
        ScopedSelectObject useBitmap(source.Get(), picture.bitmap);
        const int x = box.left + (box.right - box.left - picture.width) / 2;
        const int y = box.top + (box.bottom - box.top - picture.height) / 2;
        BitBlt(dc, x, y, picture.width, picture.height, source.Get(), 0, 0, SRCCOPY);
        return;
    }
    // A damaged or oversized picture is news; the other texts only say what is not there.
    const int faint = g_area->box != kBoxUnreadable && g_area->box != kBoxTooLarge;
    DrawBoxText(dc, box, Utf8ToWide(BoxText()), faint);
}

// ---- the area's window -----------------------------------------------------------------------

// The picture box takes dropped files.
LRESULT AreaSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_DROPFILES) return CallNextSubclass(window, message, wParam, lParam);
    HDROP drop = (HDROP)wParam;
    // While a run has the rows, nothing changes what its Save reads.
    if (g_area && !BatchRunActive() && !g_area->reading) TakeDrop(drop);
    DragFinish(drop);
    return 0;
}

void SetUpArea(HWND page) {
    if (!g_area) g_area = new AreaState();
    g_area->page = page;
    HWND box = Item(IDC_V2_PICTURE);
    SubclassControl(box, AreaSubclass);
    DragAcceptFiles(box, TRUE);
    SetControlToolTip(box, Msg(kMsgTipPictureDrop), kToolTipsAdd);
    SetTimer(page, kSelectionTimer, kSelectionCheckMs, nullptr);
}

void TearDownArea(HWND page) {
    if (!g_area) return;
    KillTimer(page, kSelectionTimer);
    StopWorker();
    RemoveControlToolTip(Item(IDC_V2_PICTURE));
    FreeDecodedPicture(&g_area->decoded);
    delete g_area;
    g_area = nullptr;
}

// The page hears only of a new shown row; a selection grown or shrunk around it (Ctrl+A, a
// Ctrl+click elsewhere) is found here. A change that waits keeps waiting: Save takes the
// selection as it is then, as it does for the fields.
void CheckSelection() {
    if (BatchRunActive() || g_area->pending.kind != kPictureKeep) return;
    if (SelectionCount() == g_area->selectedCount && NextSelectedRow(-1) == g_area->firstSelected &&
        ShownRow() == g_area->shownRow)
        return;
    LoadArea();
}

int OnCommand(int id) {
    switch (id) {
        case IDC_V2_PICTURE_ADD: ChooseNewCover(); return 1;
        case IDC_V2_PICTURE_EXPORT: ExportShown(); return 1;
        case IDC_V2_PICTURE_REMOVE: ShowRemoveMenu(); return 1;
        case IDC_V2_PICTURE_REMOVE_SHOWN: RemoveShown(); return 1;
        case IDC_V2_PICTURE_REMOVE_ALL: RemoveAll(); return 1;
        case IDC_V2_PICTURE_PREV: StepPicture(-1); return 1;
        case IDC_V2_PICTURE_NEXT: StepPicture(1); return 1;
    }
    return 0;
}

}  // namespace

int PictureAreaMessage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
    if (!g_area || g_area->page != page) return 0;
    switch (msg) {
        case WM_DRAWITEM: {
            const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
            if (item->CtlID != IDC_V2_PICTURE) return 0;
            DrawArea(item);
            *result = TRUE;
            return 1;
        }
        case WM_COMMAND:
            // A save writes the files the worker may be reading; the area reads them again
            // after it.
            if (LOWORD(wParam) == IDC_V2_SAVE || LOWORD(wParam) == IDC_V2_TRIM) DropWork();
            if (!OnCommand(LOWORD(wParam))) return 0;
            *result = TRUE;
            return 1;
        case WM_CTLCOLORSTATIC:
            if ((HWND)lParam != Item(IDC_V2_PICTURE_INFO) ||
                g_area->pending.kind != kPictureSetFront)
                return 0;
            *result = PaintAsMarked((HDC)wParam);
            return 1;
        case kMsgAreaWorkDone:
            TakeWork((unsigned)wParam);
            *result = TRUE;
            return 1;
        case WM_TIMER:
            if (wParam != kSelectionTimer) return 0;
            CheckSelection();
            *result = TRUE;
            return 1;
    }
    return 0;
}

void PictureAreaAfter(HWND page, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            SetUpArea(page);
            LoadArea();
            return;
        case WM_DESTROY: TearDownArea(page); return;
        case WM_COMMAND: break;
        default: return;
    }
    if (!g_area || g_area->page != page) return;
    switch (LOWORD(wParam)) {
        case CMD_REFRESH:
        case IDC_V2_RESTORE:
        case IDC_V2_SAVE:
        case IDC_V2_TRIM: LoadArea(); return;
        case IDC_V2_REWRITE:
            // Unticked, the box disables Save when no field is marked; a waiting picture is a
            // reason to save as well.
            if (g_area->pending.kind != kPictureKeep) EnableWindow(Item(IDC_V2_SAVE), TRUE);
            return;
    }
}

int PictureAreaBusy() { return g_area && g_area->awaited; }

const PictureEdit* PendingPictureEdit() {
    static const PictureEdit kNone = {};
    return g_area ? &g_area->pending : &kNone;
}

StepOutcome SavePictureFile(RunFile* file, void* context) {
    const PictureEdit* edit = (const PictureEdit*)context;
    AudioFile* audio = &file->audio;
    ReadId3v2(audio);  // a file without a tag starts from the defaults and gets a new one
    int changed = 0;
    if (!ApplyPictureEdit(audio, *edit, &changed)) return kStepWriteFailed;
    if (!changed) return kStepDone;
    return OutcomeOfWrite(WriteId3v2(audio));
}
