// The program's own texts in English and Russian, and the language that chooses between them.
//
// Every text the code supplies (not the resource scripts) lives in one table of pairs, English
// first. The texts are UTF-8 so that window code can hand them to the wide API and the Russian
// interface reads correctly whatever the system's ANSI code page is (text_convert.h).
// Tag texts and paths never pass through here: they are the user's, UTF-8 like these, and are
// only put into a message's %s (base/prompt.h).
#pragma once
#include <cstddef>

#include "resources/version.h"

// The product title: the main window's caption and the caption of the program's messages.
inline constexpr char kProductTitle[] = VELMORA_PRODUCT_TITLE;  // "Velmora 1.2"

const int kLanguageEnglish = 0;
const int kLanguageRussian = 1;
const int kLanguageCount = 2;

// A dialog or menu that exists in both languages: Russian number = English number + this.
const int kLanguageResourceStep = 50;

// One constant per pair; a pair used in several places (a column title shared by many field
// codes, the "Favourites" tooltip of the path box and its edit field) is listed once.
enum MessageId {
    // Tabs of the main window, in tab order 0 to 5.
    kMsgTabId3v1,
    kMsgTabId3v2,
    kMsgTabMakeTags,
    kMsgTabCopyTags,
    kMsgTabRenameFiles,
    kMsgTabMpegInfo,
    // Title of the file list's column 0.
    kMsgColumnFile,
    // Single rename by label editing (list or folder tree): old path, new path.
    kMsgRenameFailed,

    // Tooltips. InstallToolTips order: add, delete, favourites (path box), favourites (its
    // edit field), subfolders, play, pause, stop.
    kMsgTipAddFavourite,
    kMsgTipDeleteFavourite,
    kMsgTipFavourites,
    kMsgTipSubfolders,
    kMsgTipPlay,
    kMsgTipPause,
    kMsgTipStop,
    // Tooltip of the "Remove spaces from the end" button of both tag pages.
    kMsgTipRemoveSpaces,

    // Batch operation texts: status-bar text during the run and caption of its prompts.
    kMsgWritingId3v1,
    kMsgWritingId3v2,
    kMsgMakingTags,
    kMsgRenamingFiles,
    kMsgCopyingTags,
    kMsgUpdating,
    kMsgSorting,
    // Status-bar text after Escape ended a run early; the files done before stay done.
    kMsgRunCancelled,
    // OpenForWriting prompts, %s = file name without its folder.
    kMsgReadOnlyPrompt,  // Yes, No, Cancel
    kMsgWriteErrorPrompt,  // Yes, No
    kMsgWriteErrorReasonPrompt,  // %s file name, %s the system's reason; Yes, No
    // Reasons the write-error prompt gives for a write the tag engine refused or left half done.
    kMsgTagNotReadWhole,
    kMsgOriginalLeftAside,  // %s where the original file is now
    // The folder's scan kept what a cut-short save left: %s the paths, one a line.
    kMsgLeftoversKept,

    // MPEG info page values.
    kMsgInfoBytes,  // "%ld" file size
    kMsgInfoSeconds,  // "%ld" playing time
    kMsgInfoKbitFrames,  // "%d" bit rate / 1000, "%d" frame count
    kMsgInfoHertz,  // "%d" sampling rate; the channel mode text follows untranslated
    kMsgYes,
    kMsgNo,
    kMsgUnknown,

    // Status-bar texts when the playback panel cannot play a file: the file is gone, it holds
    // no MPEG audio, the system has no decoder for its layer, there is no sound device, or
    // anything else kept it from starting.
    kMsgPlayMissing,
    kMsgPlayNotMpeg,
    kMsgPlayNoDecoder,
    kMsgPlayNoSoundDevice,
    kMsgPlayFailed,

    // Column titles of the field codes; several codes share one title.
    kMsgTitleTrack,
    kMsgTitleArtist,
    kMsgTitleTitle,
    kMsgTitleAlbum,
    kMsgTitleYear,
    kMsgTitleComment,
    kMsgTitleGenre,
    kMsgTitleComposer,
    kMsgTitleOrigArtist,
    kMsgTitleCopyright,
    kMsgTitleUrl,
    kMsgTitleEncodedBy,
    kMsgTitleSize,
    kMsgTitleLength,
    kMsgTitleSubfolder,
    kMsgTitleCover,
    // Cell texts of the size code i ("%d" kilobytes) and the length code h ("%d" seconds).
    kMsgCellKilobytes,
    kMsgCellSeconds,
    // Help box of the Columns dialog.
    kMsgColumnsHelp,

    // Make Tags page.
    kMsgMaskMismatchPrompt,  // %s full path, %s mask; Yes, No, Cancel
    kMsgMakeTagsHelp,
    kMsgHiddenPhraseAbout,  // text of the system About box shown for the hidden phrase

    // Rename Files page.
    kMsgRenameFailedContinue,  // %s old path, %s new path; Yes, No
    kMsgRenameTooLongContinue,  // %s old path, %s new path; Yes, No
    kMsgRenameHelp,

    // Status-bar summaries: "%d" files and the total in bytes, or in units with hundredths.
    kMsgListBytes,
    kMsgListKilobytes,
    kMsgListMegabytes,
    kMsgSelectedBytes,
    kMsgSelectedKilobytes,
    kMsgSelectedMegabytes,
    // Status-bar text after a folder scan was stopped: "%s" rows read, "%s" files found, both
    // with their thousands grouped.
    kMsgScanStopped,
    // Tooltip of the path box's "0" button while a folder scan goes: the button then stops it.
    kMsgTipStopScan,

    // The authors' text of the About box, "%s" = VELMORA_VERSION ("1.2").
    kMsgAboutText,

    // Start-up stopped: the playback libraries could not be written whole, %s = their folder.
    kMsgPluginsNotWritten,
    // Undo and Redo. The names of the changes Edit > Undo offers (Make Tags, Rename Files and
    // Copy Tags are named by their tabs' titles).
    kMsgChangeSaveId3v1,
    kMsgChangeRemoveId3v1,
    kMsgChangeTrimId3v1,
    kMsgChangeSaveId3v2,
    kMsgChangeRewriteId3v2,
    kMsgChangeRemoveId3v2,
    kMsgChangeTrimId3v2,
    kMsgChangeRenameFile,
    kMsgChangeRenameFolder,
    // A change's name and its number of files: "%s" name, "%d" files.
    kMsgChangeFiles,
    kMsgChangeOneFile,  // "%s" name; the change touched one file
    // The Edit menu's items, "%s" = the change's label, or without one while greyed.
    kMsgMenuUndo,
    kMsgMenuRedo,
    kMsgMenuUndoNothing,
    kMsgMenuRedoNothing,
    // Status-bar texts of the undo and redo runs, and captions of their prompts.
    kMsgUndoing,
    kMsgRedoing,
    // A step that leaves its file alone, %s the full path; Yes goes on, No stops.
    kMsgUndoChangedSince,
    kMsgUndoMissing,
    kMsgUndoNotRecorded,
    // Asked before a change that the journal cannot keep; Yes goes on without undo, No stops.
    kMsgUndoTooLarge,
    kMsgUndoCannotRecord,  // during a change, %s the file's full path
    // The journal could not be read or written: %s its folder.
    kMsgUndoJournalFailed,
    // Entries set aside: %s their labels, one a line; %s the journal's folder.
    kMsgUndoSetAside,
    // The picture area of the ID3v2 page. The names of the picture types, in type order;
    // types 8 (artist) and 11 (composer) take the column titles of the same words.
    kMsgPictureOther,
    kMsgPictureFileIcon,
    kMsgPictureOtherFileIcon,
    kMsgPictureFrontCover,
    kMsgPictureBackCover,
    kMsgPictureLeaflet,
    kMsgPictureMedia,
    kMsgPictureLeadArtist,
    kMsgPictureConductor,
    kMsgPictureBand,
    kMsgPictureLyricist,
    kMsgPictureLocation,
    kMsgPictureDuringRecording,
    kMsgPictureDuringPerformance,
    kMsgPictureScreenCapture,
    kMsgPictureFish,
    kMsgPictureIllustration,
    kMsgPictureBandLogo,
    kMsgPicturePublisherLogo,
    // A picture's byte size: "%u" kilobytes, or "%u" and "%u" megabytes and tenths.
    kMsgPictureKilobytes,
    kMsgPictureMegabytes,
    // "%d" of "%d" pictures of the file, "%s" the shown one's type name.
    kMsgPicturePosition,
    // Several files selected whose covers differ: "%d" with a cover, "%d" selected.
    kMsgPictureFilesWithCover,
    // Texts of the area itself.
    kMsgPictureNone,
    kMsgPictureUnreadable,
    kMsgPictureTooLargeToShow,
    kMsgPictureRemoved,
    kMsgPicturesRemoved,
    // The add button's text: no selected file has a cover, or some have one.
    kMsgPictureAdd,
    kMsgPictureReplace,
    // The remove button's menu.
    kMsgPictureRemoveShown,
    kMsgPictureRemoveAll,
    // Tooltip of the area.
    kMsgTipPictureDrop,
    // The file dialogs: titles, the open dialog's filter ('|' between its parts), and a save
    // filter entry, "%s" the format's name and "%s" its extension.
    kMsgPictureOpenTitle,
    kMsgPictureOpenFilter,
    kMsgPictureExportTitle,
    kMsgPictureExportFilter,
    // Prompts, %s the picture file's path; the second %s of the failures is the system's reason.
    kMsgPictureReadFailed,
    kMsgPictureNotImage,
    kMsgPictureTooLarge,
    kMsgPictureExportFailed,
    kMsgPictureNameRefused,
    // Why: the reason line of the write-error prompt for a disk with too little room left; the
    // notice a second running copy gives before its first change, which cannot be undone; and
    // why Play is unavailable when a link stands where the playback libraries go (%s: the folder).
    kMsgDiskFull,
    kMsgUndoOffOtherCopy,
    kMsgPlaybackFolderLinked,

    // The table of every frame: what a row shows when the selected files hold different
    // values (or some lack the field); left so, each file keeps its own.
    kMsgKeepMark,

    kMsgCount
};

struct LangPair {
    const char* english;
    const char* russian;
};

// Current interface language: kLanguageEnglish (the start value) or kLanguageRussian.
int LanguageIndex();
// Sets the language; any value other than kLanguageRussian selects English.
void SetLanguageIndex(int index);
// UTF-8 text of id in the current language; "" for an id outside the table.
const char* Msg(MessageId id);
// Both texts of id; an id outside the table gives a pair of empty texts.
const LangPair& MsgPair(MessageId id);
// printf of format (one of these texts, or a number's pattern) into out (cap bytes, always
// terminated, a long text cut between characters); its length in bytes. For the short texts of
// numbers and sizes the columns, the picture area and the pages show.
int FormatInto(char* out, size_t cap, const char* format, ...);
// Number of the current language's form of a two-language dialog or menu, kept to 16 bits.
int ResourceNumber(int base);
