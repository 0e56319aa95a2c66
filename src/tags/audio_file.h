// AudioFile: one audio file on disk with its ID3v1 block, first MPEG frame and ID3v2 tag.
// Every user follows one pattern: Reset, Open, read, change, write, Release.
// Functions return 1 for success and 0 for failure unless stated otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include "tags/file_io.h"

// Buffers of paths and texts, in UTF-8: room for a full path of the system's 259 UTF-16 units
// at three bytes each (a unit takes at most three, a pair of them four) and a terminator.
const int kPathSize = 1024;

// Properties of one MPEG audio frame header; all zero until a scan finds one.
struct MpegInfo {
    uint8_t versionCode;  // 10 MPEG-1, 20 MPEG-2, 25 MPEG-2.5
    uint8_t layer;  // 1, 2, 3
    uint8_t isProtected;  // 1 when a CRC follows the header
    uint32_t bitRate;  // bits per second, 0 for free format
    uint16_t sampleRate;  // hertz
    uint8_t padding;
    uint8_t privateBit;
    uint32_t channelMode;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    uint8_t modeExtension;
    uint8_t copyright;
    uint8_t original;
    uint32_t emphasis;  // 0 none, 1 50/15 us, 3 CCITT J.17
    uint32_t frameLength;  // bytes, header included
};

// MpegInfo's values the frame layout depends on.
const uint8_t kMpeg1 = 10;
const uint32_t kJointStereo = 1, kSingleChannel = 3;  // channelMode
const uint32_t kFrameHeaderBytes = 4;  // an MPEG audio frame's header

// ID3v1 block layout (the variant with a track number in the comment's last two bytes).
enum Id3v1Offset {
    kV1Marker = 0,
    kV1Title = 3,
    kV1Artist = 33,
    kV1Album = 63,
    kV1Year = 93,
    kV1Comment = 97,
    kV1TrackMarker = 125,
    kV1Track = 126,
    kV1Genre = 127,
};
const int kId3v1Size = 128;

// The five ID3v1 text fields with their offsets and widths.
enum Id3v1Field { kFieldTitle, kFieldArtist, kFieldAlbum, kFieldYear, kFieldComment };

struct Id3v2Header {
    uint32_t identifier;  // "ID3" in its first three bytes (memory order)
    uint8_t version[2];  // major, revision
    uint8_t flags;  // only 0x40 (extended header) is acted on
    uint32_t tagSize;  // bytes after the 10-byte header that are the tag: frames and zero padding
    uint32_t extendedSize;
    uint16_t extendedFlags;
    uint32_t paddingSize;
    uint32_t crc;
    // Where the bytes after the tag start in the file (0: no tag), as ReadId3v2 found it or a
    // write left it; ScanFrames starts there while audioStartKnown is 1.
    uint32_t audioStart;
    uint8_t audioStartKnown;
};

struct Id3v2Frame {
    uint32_t identifier;  // four bytes in memory order, see FrameId; 0 marks padding
    uint32_t size;  // body size
    uint16_t flags;  // as stored
    uint8_t* data;  // body, size bytes; may be null when size is 0
};

struct AudioFile {
    FileHandle handle;
    uint32_t fileSize;
    MpegInfo mpeg;
    uint8_t id3v1[kId3v1Size];
    Id3v2Header id3v2;
    Id3v2Frame* frames;
    uint32_t frameCount;
    uint32_t frameCapacity;
    int readOnly;
    int openFailed;  // 1 when the last Open failed (column texts then show no size)
    uint32_t firstFrameOffset;  // where ScanFrames found the first frame (the stream's start)
    uint32_t infoFrames;  // frame count of the first frame's information header, 0 when none
    uint32_t infoBytes;  // byte count of that header, 0 when it has none
    // Playing time the player measured for this file (a stream of variable bit rate without an
    // information header is timed by walking its frames); 0 when none. No read sets it.
    uint32_t measuredMs;
    char path[kPathSize];  // path of the last Open, for writes that replace the file
    // 1 when ReadId3v2 could not read the whole tag (memory ran out or a read failed while the
    // frames were loaded): the frame list lacks frames the file has, and no writer writes it
    // back over them.
    int tagIncomplete;
    int writeProblem;  // WriteProblem: why the last ID3v2 write failed, when it can say more
    char* movedAside;  // kWriteProblemOriginalAside: where the original is now (heap; Release
                       // frees it)
    // A tag read whole from the file's first bytes, or skimmed by a listing read, is kept in
    // one block (TagAlloc) and its frames' bodies point into it, where each would otherwise be
    // a block of its own; nullptr when every frame owns its body. The frame list's functions
    // tell the two apart (FreeFrameBody).
    uint8_t* tagBytes;
    uint32_t tagBytesSize;
};

// Why a write of the ID3v2 tag failed, beyond a plain failure, so that the user can be told.
enum WriteProblem {
    kWriteProblemNone = 0,
    kWriteProblemTagNotWhole,  // the tag was read only in part: writing it would lose the rest
    kWriteProblemOriginalAside,  // the swap failed half way and the original could not be put
                                 // back: it is at movedAside, the new file beside it
};

// Frame identifier of four characters, as held in Id3v2Frame::identifier.
constexpr uint32_t FrameId(const char (&id)[5]) {
    return (uint32_t)(uint8_t)id[0] | (uint32_t)(uint8_t)id[1] << 8 |
           (uint32_t)(uint8_t)id[2] << 16 | (uint32_t)(uint8_t)id[3] << 24;
}

// The twelve frames the program knows by name.
const uint32_t kFrameTRCK = FrameId("TRCK");
const uint32_t kFrameTIT2 = FrameId("TIT2");
const uint32_t kFrameTPE1 = FrameId("TPE1");
const uint32_t kFrameTALB = FrameId("TALB");
const uint32_t kFrameTYER = FrameId("TYER");
const uint32_t kFrameCOMM = FrameId("COMM");
const uint32_t kFrameTCOM = FrameId("TCOM");
const uint32_t kFrameTOPE = FrameId("TOPE");
const uint32_t kFrameTCOP = FrameId("TCOP");
const uint32_t kFrameWXXX = FrameId("WXXX");
const uint32_t kFrameTENC = FrameId("TENC");
const uint32_t kFrameTCON = FrameId("TCON");

const int kKnownFrameCount = 12;
// The known frames in the order of the ID3v2 page's fields, in which a batch run also makes
// sure they exist.
constexpr uint32_t kKnownFrames[kKnownFrameCount] = {
    kFrameTRCK, kFrameTIT2, kFrameTPE1, kFrameTALB, kFrameTYER, kFrameCOMM,
    kFrameTCOM, kFrameTOPE, kFrameTCOP, kFrameWXXX, kFrameTENC, kFrameTCON,
};
// 1 when identifier is one of the twelve known frames.
int IsKnownFrame(uint32_t identifier);

// How a frame's body holds its text.
enum FrameKind {
    kFrameKindText,  // encoding, text
    kFrameKindComment,  // encoding, language, description, text (COMM)
    kFrameKindUrl,  // encoding, description, address (WXXX)
};
// Kind of a frame: COMM and WXXX by name, every other frame read as a text frame.
FrameKind FrameKindOf(uint32_t identifier);

// Empties the record without freeing anything; the handle is not touched. Returns 1.
int Reset(AudioFile* audio);
// Opens path read-write, or read-only (readOnly 1) when requireWrite is 0 and writing fails.
// The handle field is overwritten, never closed (after Reset it may hold anything).
int Open(AudioFile* audio, const char* path, int requireWrite);
// Opens path for reading only (readOnly 1), for a read that writes nothing: no write access is
// asked of the system, which may be slow to grant it or refuse it on a share.
int OpenForReading(AudioFile* audio, const char* path);
// The folder scan's read of the file at path: Open for reading only (readOnly 1), ReadId3v1,
// ReadId3v2, ScanFrames for the first frame within missLimit bytes of junk and Close, with the
// file's head read once for the tag and the frame and its tail once for the ID3v1 block (five
// calls to the file layer for most files). 0, the record as Open leaves it, when the file does
// not open.
int ReadForListing(AudioFile* audio, const char* path, int missLimit);
// Closes the handle, keeping what was read; 0 when there is none or closing failed (it is gone
// anyway).
int Close(AudioFile* audio);
// Frees the frame list (and movedAside), closes the file and resets the record. Returns 1.
int Release(AudioFile* audio);

// Where the tags of the open file (size bytes) lie, for a caller that keeps them aside (the
// undo journal): the head is [0, audio start) as the readers find it (the whole file when the
// tag claims more than the file holds, or when an ID3v1 block would lie inside it), the tail
// the last kId3v1Size bytes when they are an ID3v1 block, else empty. Every byte a write of
// tags may change lies in one of them. 0 when the file could not be read.
int TagRegions(FileHandle file, uint32_t size, uint32_t* headLength, uint32_t* tailLength);

// Reads the last 128 bytes into id3v1; 1 when they are an ID3v1 block, else 0 and a fresh block.
int ReadId3v1(AudioFile* audio);
// Writes id3v1 over the file's block or appends it; 0 when it could not.
int WriteId3v1(AudioFile* audio);
// Cuts the file's ID3v1 block off; 1 also when there is none, 0 when it could not.
int RemoveId3v1(AudioFile* audio);

// Text of an ID3v1 field, read through the tag code page (TagCodePage), as UTF-8 into out (cap
// bytes, terminated, cut only between characters); returns its length in bytes.
int Id3v1Text(const AudioFile* audio, Id3v1Field field, char* out, size_t cap);
// Stores the UTF-8 text in an ID3v1 field in the tag code page ("?" for a character it lacks,
// never a look-alike), cut to the field's width but never inside a character, zero-filled.
void SetId3v1Text(AudioFile* audio, Id3v1Field field, const char* text);
// Track number 0..255, or -1 when the block holds none (byte 125 not zero).
int Id3v1Track(const AudioFile* audio);
// Stores a track from text: empty gives two spaces (no track), else the leading number's low byte.
void SetId3v1Track(AudioFile* audio, const char* text);
// Width of an ID3v1 text field in bytes.
int Id3v1FieldWidth(Id3v1Field field);

// Decodes a big-endian frame header word into info; the frame length or -1 when invalid.
int DecodeFrameHeader(uint32_t header, MpegInfo* info);
// Bytes of a frame without padding times the sampling rate over the bit rate, for a version code
// (10, 20, 25) and layer: 48 for Layer I, 144 for Layer II and MPEG-1 Layer III, 72 for Layer III
// of MPEG-2 and 2.5. A frame is that many bytes times bitRate / sampleRate, whole slots only.
uint32_t FrameLengthFactor(int versionCode, int layer);
// Bit rate in bits per second for a version code (10, 20, 25), layer and index; 0 outside 1..14.
uint32_t BitRateFor(int versionCode, int layer, int index);
// Samples per channel in one frame of that header: 384, 1152, or 576 for Layer III of
// MPEG-2 and 2.5; 0 for an empty header.
uint32_t SamplesPerFrame(const MpegInfo& info);
// Steps through up to wanted frames after the ID3v2 tag; returns how many were found. Also
// records where the first one starts and the counts of its information header, if any.
int ScanFrames(AudioFile* audio, int wanted, int missLimit);
// Playing time in seconds from fileSize and the first frame's bit rate; 0 when unknown.
uint32_t PlayingSeconds(const AudioFile* audio);
// Number of frames as fileSize / frameLength; 0 when frameLength is 0.
uint32_t FrameTotal(const AudioFile* audio);

// Information header of a stream's first frame (Xing, Info or VBRI).
struct InfoHeader {
    int present;  // 1 when a header with a usable frame count was found
    uint32_t frames;  // frame count the header gives
    uint32_t bytes;  // byte count the header gives, 0 when it has none
    int hasToc;  // 1 when toc holds a Xing table of contents
    uint8_t toc[100];  // Xing: byte position in 1/256 of the stream at each percent of time
};
// Parses the information header inside one frame (frame[0..length), its header decoded in
// info); 1 and *out filled when there is a usable one, else 0 (out->present 0). A table of
// contents counts only when its entries never decrease.
int ParseInfoHeader(const uint8_t* frame, size_t length, const MpegInfo& info, InfoHeader* out);

// The values the program derives from a scanned file.
struct StreamTotals {
    uint32_t frames;  // frame count
    uint32_t milliseconds;  // playing time
    uint32_t bitRate;  // bits per second: the average for a header-based stream; 0 when unknown
    int fromHeader;  // 1 when they come from an information header
};
// The derived values of a record after ScanFrames: from the information header when the
// first frame had one, else from fileSize and the first frame as before; a measured playing
// time, when the record has one, stands for the time either gives.
StreamTotals StreamTotalsOf(const AudioFile* audio);

// Reads the ID3v2 tag into the header and frame list; 1 when the file has one, else 0 with
// defaults. tagIncomplete then says whether the tag was read whole (a read that failed before
// the header counts as not whole: a tag may be there). The frames are held in the 2.3 frame
// layout (flags in their 2.3 places), their bodies in the tag's version: a 2.4 tag keeps its
// frames (TDRC, UTF-8 texts, several values) and is written back as 2.4; a 2.2 tag's frames
// are renamed to those of 2.3.
int ReadId3v2(AudioFile* audio);
// The version the record's frames are held in and a write gives: 4 for a 2.4 tag, else 3.
int TagMajorOf(const AudioFile* audio);
// Appends a zero-filled frame; returns its index, or -1 when memory ran out.
int AddFrame(AudioFile* audio);
// Removes the frame at index (-1 = the last); returns index removed, or -1 when refused.
int DeleteFrame(AudioFile* audio, int index);
// Index of the first frame with that identifier (for COMM and WXXX: the first that can be read
// and has an empty description, as others are data of other programs); with create, appends
// one with its initial body when there is none (a TYER takes the year of a TDRC frame). In a
// 2.4 tag the year is the recording time's: TYER finds (and makes) TDRC.
int FindFrame(AudioFile* audio, uint32_t identifier, int create);
// Text of frame index into out as UTF-8, read by the frame's encoding (for COMM and WXXX after
// the description) up to its terminator: encoding 0 and a WXXX address through the tag code
// page, the others without loss; the empty text for a frame that cannot be read. In a 2.4 tag
// the several values of a text frame are joined by "; " (kValueSeparator). Its length in
// bytes (cut to cap - 1, never inside a character).
int FrameText(const AudioFile* audio, int index, char* out, size_t cap);
// FrameText when setting that text back (SetFrameText) keeps every character: the text was
// read without loss (no malformed UTF-8, no half of a surrogate pair), is whole in out and
// nothing but zero bytes follows it; else -1.
int FrameTextRoundTrips(const AudioFile* audio, int index, char* out, size_t cap);
// Text of the frame FindFrame finds into out; for TYER, when a TDRC frame stands for it, the
// year of that frame; -1 when there is no such frame.
int FindFrameText(const AudioFile* audio, uint32_t identifier, char* out, size_t cap);
// Replace a frame's body with the UTF-8 text (text frames, COMM in English with an empty
// description, WXXX with an empty description): encoding 0 when the text is plain ASCII, else
// UTF-16 with a byte-order mark (a WXXX address, which has no encoding, in the tag code page
// when it holds every character, else percent-escaped UTF-8); index past the end is ignored.
// In a 2.4 tag a text frame's text splits at "; " into several values, and a year set on TDRC
// takes the place of its year only (the rest of the recording time stays).
void SetTextFrame(AudioFile* audio, int index, uint32_t identifier, const char* text);
void SetCommentFrame(AudioFile* audio, int index, const char* text);
void SetUrlFrame(AudioFile* audio, int index, const char* text);
// Replaces a frame's body through the setter of its kind (SetCommentFrame for COMM,
// SetUrlFrame for WXXX, SetTextFrame for the others).
void SetFrameText(AudioFile* audio, int index, uint32_t identifier, const char* text);
// Writes the tag as ID3v2.3.0 (a 2.4 tag as 2.4.0: TagMajorOf) at the head of the file, in
// place when it fits, else through a new
// file swapped in; 0 when it could not (the file then as it was, or for an in-place write, its
// audio untouched, or as writeProblem says); 0 also for a truncated tag and for a tag not read
// whole.
int WriteId3v2(AudioFile* audio);
// Writes the tag afresh in place of the old one (which goes with everything it held beyond the
// frame list: extended header, footer, padding): the new tag, at least as large as the size
// read, and the audio after it, built beside the file and swapped in at once. 0 as for
// WriteId3v2, the file then as it was.
int RewriteId3v2(AudioFile* audio);
// Deletes the tag from the head of the file (through a new file swapped in); 1 also when there is
// none, 0 when it could not (the file then as it was) or the tag runs past the end of the file.
int RemoveId3v2(AudioFile* audio);
// Inserts grow zero bytes at start (through a new file swapped in); 0 when it could not.
int MakeRoom(AudioFile* audio, uint32_t start, uint32_t grow);
