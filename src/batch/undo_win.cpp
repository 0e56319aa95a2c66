// The running program's undo journal and the recording of its changes. One change is
// recorded at a time: runs are never nested (every command is refused while one goes), and a
// label edit cannot start during a run.
#include "batch/undo.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/messages.h"
#include "base/paths.h"
#include "base/prompt.h"
#include "tags/rename_move.h"
#include "journal/journal.h"
#include "tags/text_convert.h"

namespace {

// Below the user's local application data, beside the plug-in libraries.
const char kJournalSubfolder[] = "Velmora\\journal";
// Between the two languages of a label.
const char kLabelSeparator = '\n';
// A label edit's item name is cut to this many bytes (between characters) in the label.
const size_t kLabelItemBytes = 96;
const char kCutMark[] = "...";
// A rename's new name may be longer than its old one; a path is never longer than this.
const uint64_t kRenameAllowance = kPathSize;

Journal* g_journal = nullptr;
std::string g_folder;  // set by SetUndoFolder; empty for the user's
int g_folderSet = 0;
JournalLimits g_limits = JournalDefaultLimits();
// Another running copy holds the journal: this run goes without undo, which the user is told
// before the first change (g_toldNoUndo once told and gone on).
int g_heldElsewhere = 0;
int g_toldNoUndo = 0;

// The change being recorded.
struct Recording {
    int active;  // BeginRecording said kRecordingOn and EndRecording has not come yet
    int pending;  // a Before is waiting for its After
    HWND owner;
    std::string caption;
};
Recording g_recording;

std::string UserJournalFolder() {
    wchar_t base[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                SHGFP_TYPE_CURRENT, base)))
        return std::string();
    char folder[kPathSize];
    if (!JoinPath(folder, WideToUtf8(base).c_str(), kJournalSubfolder)) return std::string();
    return folder;
}

MessageId KindName(ChangeKind kind) {
    switch (kind) {
        case kChangeSaveId3v1: return kMsgChangeSaveId3v1;
        case kChangeRemoveId3v1: return kMsgChangeRemoveId3v1;
        case kChangeTrimId3v1: return kMsgChangeTrimId3v1;
        case kChangeSaveId3v2: return kMsgChangeSaveId3v2;
        case kChangeRewriteId3v2: return kMsgChangeRewriteId3v2;
        case kChangeRemoveId3v2: return kMsgChangeRemoveId3v2;
        case kChangeTrimId3v2: return kMsgChangeTrimId3v2;
        case kChangeMakeTags: return kMsgTabMakeTags;
        case kChangeRenameFiles: return kMsgTabRenameFiles;
        case kChangeCopyTags: return kMsgTabCopyTags;
        case kChangeRenameFile: return kMsgChangeRenameFile;
        case kChangeRenameFolder: return kMsgChangeRenameFolder;
    }
    return kMsgChangeSaveId3v1;
}

std::string Printed(const char* format, const char* text, int number) {
    std::vector<char> out(strlen(format) + strlen(text) + 32);
    snprintf(out.data(), out.size(), format, text, number);
    return out.data();
}

// One language's label of a change over files.
std::string FilesLabel(const LangPair& name, const LangPair& files, const LangPair& one,
                       int russian, int count) {
    const char* nameText = russian ? name.russian : name.english;
    if (count == 1) return Printed(russian ? one.russian : one.english, nameText, 0);
    return Printed(russian ? files.russian : files.english, nameText, count);
}

// 1 goes on without undo, 0 stops.
int AskGoOnWithoutUndo(const std::wstring& text) {
    return ShowPromptW(g_recording.owner, text, g_recording.caption.c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The journal could not keep a file: the user goes on without undo for the rest of the change
// (what was recorded so far stays undoable) or stops. 1 goes on.
int GoOnUnrecorded(const char* path) {
    int goOn = AskGoOnWithoutUndo(FormatText(Msg(kMsgUndoCannotRecord), path));
    JournalEndChange(g_journal);
    g_recording.active = 0;
    return goOn;
}

}  // namespace

int IsRenameChange(ChangeKind kind) {
    return kind == kChangeRenameFiles || kind == kChangeRenameFile || kind == kChangeRenameFolder;
}

// ---- the journal of the running program ----------------------------------------------------

int OpenUndoJournal() {
    if (g_journal) return 1;
    g_heldElsewhere = 0;
    g_toldNoUndo = 0;
    const std::string folder = g_folderSet ? g_folder : UserJournalFolder();
    if (folder.empty()) return 0;
    Journal* journal = nullptr;
    // Busy (another running copy) or no folder: this run goes without undo.
    const JournalOpenResult opened = JournalOpen(folder.c_str(), g_limits, &journal);
    g_heldElsewhere = opened == kJournalBusy;
    if (opened != kJournalOpened) return 0;
    g_journal = journal;
    return 1;
}

void CloseUndoJournal() {
    if (g_recording.active) EndRecording();
    JournalClose(g_journal);
    g_journal = nullptr;
    g_heldElsewhere = 0;
}

Journal* UndoJournal() { return g_journal; }

void SetUndoFolder(const char* folder) {
    const int wasOpen = g_journal != nullptr;
    CloseUndoJournal();
    g_folderSet = folder != nullptr;
    g_folder = folder ? folder : "";
    if (wasOpen) OpenUndoJournal();
}

void SetUndoLimits(const JournalLimits* limits) {
    const int wasOpen = g_journal != nullptr;
    CloseUndoJournal();
    g_limits = limits ? *limits : JournalDefaultLimits();
    if (wasOpen) OpenUndoJournal();
}

std::wstring TakeSetAsideMessage() {
    const std::vector<JournalSetAside> aside = JournalTakeSetAside(g_journal);
    if (aside.empty()) return std::wstring();
    std::string lines;
    for (const JournalSetAside& entry : aside) {
        const std::string label = LabelInLanguage(entry.label);
        lines += "\r\n" + (label.empty() ? entry.name : label);
    }
    return FormatText(Msg(kMsgUndoSetAside), lines.c_str() + 2, JournalFolder(g_journal));
}

// ---- labels -----------------------------------------------------------------------------------

std::string ChangeLabel(ChangeKind kind, int files) {
    const LangPair& name = MsgPair(KindName(kind));
    const LangPair& many = MsgPair(kMsgChangeFiles);
    const LangPair& one = MsgPair(kMsgChangeOneFile);
    return FilesLabel(name, many, one, 0, files) + kLabelSeparator +
           FilesLabel(name, many, one, 1, files);
}

std::string ItemChangeLabel(ChangeKind kind, const char* itemName) {
    std::string item = itemName ? itemName : "";
    if (item.size() > kLabelItemBytes)
        item = item.substr(0, Utf8Fit(item.data(), item.size(), kLabelItemBytes)) + kCutMark;
    const LangPair& name = MsgPair(KindName(kind));
    const std::string quoted = " \"" + item + "\"";
    return name.english + quoted + kLabelSeparator + name.russian + quoted;
}

std::string LabelInLanguage(const std::string& label) {
    const size_t cut = label.find(kLabelSeparator);
    if (cut == std::string::npos) return label;
    return LanguageIndex() == kLanguageRussian ? label.substr(cut + 1) : label.substr(0, cut);
}

// ---- recording a change ------------------------------------------------------------------------

uint64_t EstimateChange(ChangeKind kind, const char* path) {
    if (IsRenameChange(kind)) return JournalEstimateRename(path, path) + kRenameAllowance;
    return JournalEstimateTags(path);
}

RecordingStart BeginRecording(ChangeKind kind, const std::string& label, uint64_t estimate,
                              HWND owner, const char* captionUtf8) {
    g_recording = Recording{};
    g_recording.owner = owner;
    g_recording.caption = captionUtf8 ? captionUtf8 : "";
    if (!g_journal) {
        if (!g_heldElsewhere || g_toldNoUndo) return kRecordingOff;
        if (!AskGoOnWithoutUndo(Utf8ToWide(Msg(kMsgUndoOffOtherCopy)))) return kRecordingRefused;
        g_toldNoUndo = 1;
        return kRecordingOff;
    }
    if (!JournalHasRoomFor(g_journal, estimate)) {
        const std::wstring question = Utf8ToWide(Msg(kMsgUndoTooLarge));
        return AskGoOnWithoutUndo(question) ? kRecordingOff : kRecordingRefused;
    }
    // Only while another change is recorded, which the guards of the runs rule out.
    if (!JournalBeginChange(g_journal, kind, label.c_str())) return kRecordingOff;
    g_recording.active = 1;
    return kRecordingOn;
}

int RecordTagsBefore(const char* path) {
    if (!g_recording.active) return 1;
    switch (JournalTagsBefore(g_journal, path)) {
        case kJournalRecorded: g_recording.pending = 1; return 1;
        // Unreadable: the write fails as well and says so; nothing to take back.
        case kJournalNotRead: return 1;
        case kJournalFull:
        case kJournalNotWritten: return GoOnUnrecorded(path);
    }
    return 1;
}

void RecordTagsAfter() {
    if (!g_recording.active || !g_recording.pending) return;
    g_recording.pending = 0;
    // An After the journal could not write (a full disk) leaves the file pending there: the
    // next Before is refused until it is written, and that Before asks the user whether to go
    // on without undo; the files recorded before stay undoable.
    JournalTagsAfter(g_journal);
}

int RecordedMove(const char* from, const char* to, DWORD flags) {
    if (g_recording.active) {
        switch (JournalRenameBefore(g_journal, from, to)) {
            case kJournalRecorded: g_recording.pending = 1; break;
            case kJournalNotRead: break;  // nothing there: the move fails and says so
            case kJournalFull:
            case kJournalNotWritten:
                if (!GoOnUnrecorded(from)) return -1;
                break;
        }
    }
    const int moved = MoveCheckedOnDisk(from, to, flags);
    const DWORD error = GetLastError();
    if (g_recording.active && g_recording.pending) {
        g_recording.pending = 0;
        JournalRenameAfter(g_journal);
    }
    SetLastError(error);
    return moved ? 1 : 0;
}

void EndRecording() {
    if (g_recording.active) JournalEndChange(g_journal);
    g_recording = Recording{};
}

int MoveWithUndo(ChangeKind kind, const char* from, const char* to, DWORD flags, HWND owner) {
    char name[kPathSize];
    CopyUtf8(name, sizeof name, to);
    NameOfPath(name);
    const RecordingStart start = BeginRecording(kind, ItemChangeLabel(kind, name),
                                                EstimateChange(kind, from), owner, kProductTitle);
    int moved = 0;
    if (start != kRecordingRefused) moved = RecordedMove(from, to, flags);
    const DWORD error = start == kRecordingRefused || moved < 0 ? ERROR_CANCELLED : GetLastError();
    EndRecording();
    SetLastError(error);
    return moved > 0 ? 1 : 0;
}
