// Shared inside the tag engine only: heap helpers with a test hook, a positioned read, the
// ID3v2 tag loader and the frame texts. The ID3v2 layout is in id3v2_format.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "tags/audio_file.h"
#include "tags/byte_order.h"
#include "tags/id3v2_format.h"

// Zero-filled heap memory for the engine: as everywhere in the program, variable-size memory
// comes from the process heap and starts zeroed, so a record filled only in part holds no stale
// bytes.
void* TagAlloc(size_t size);
// Grows or shrinks a block; the bytes added are zero. nullptr (block unchanged) on failure.
void* TagRealloc(void* block, size_t oldSize, size_t newSize);
void TagFree(void* block);
// A block holding a copy of size bytes at from (TagAlloc's block, not zeroed first since every
// byte is written); nullptr when memory ran out.
void* TagAllocCopy(const void* from, size_t size);

// Test hooks: the largest single block asked for since the last reset, and an allocation
// fault (the nth TagAlloc/TagRealloc from now fails; 0 disarms). Nothing is watched before a
// test first resets or arms them.
size_t TagLargestAllocation();
void TagResetAllocationStats();
void TagAllocFaultArm(int nth);
// Allocations since the last TagAllocFaultArm; lets a test count the points it can fail.
int TagAllocCalls();

// Positions and reads; 1 when the calls succeeded (*got may still be short at the end).
int ReadAt(FileHandle file, uint32_t offset, void* buffer, uint32_t size, uint32_t* got);
void FreeFrames(AudioFile* audio);  // every frame body, the kept tag bytes and the array
// 1 when data lies in the tag bytes the record keeps (AudioFile::tagBytes), and size bytes from
// it too.
bool InTagBytes(const AudioFile* audio, const uint8_t* data, uint32_t size);
// Frees a frame's body unless it lies in the tag bytes the record keeps.
void FreeFrameBody(AudioFile* audio, uint8_t* data);

// How Open opens: for writing or not at all, for writing where allowed and else for reading,
// or for reading only (no write access asked for, readOnly 1).
enum OpenMode { kOpenWritable, kOpenWritableIfAllowed, kOpenReadOnly };
int OpenAs(AudioFile* audio, const char* path, OpenMode mode);
// Takes got bytes read from the last 128 of the file as the ID3v1 block when they are one
// (1), else a fresh block (0): ReadId3v1 after its read.
int TakeId3v1(AudioFile* audio, const uint8_t* block, uint32_t got);
// ReadId3v2 after its read: the first got bytes of the file are at first. With skimPictures
// (a file list's read) the bodies of large pictures are read only as far as their first
// bytes, which hold the picture's format and pixel size: the frame keeps its size with zeros
// past them, and the tag counts as not read whole (tagIncomplete), so nothing writes it back.
int ReadId3v2From(AudioFile* audio, const uint8_t* first, uint32_t got, int skimPictures = 0);
// ScanFrames with the first window given: winLen bytes of the file from offset 0 in window,
// whose capacity (at least 4 bytes more than an information header's span) later windows use.
int ScanFramesIn(AudioFile* audio, int wanted, int missLimit, uint8_t* window, uint32_t capacity,
                 uint32_t winLen);

// ---- the tag loader (id3v2_read.cpp) ---------------------------------------------------------

// Where a tag really ends. The tag is its header, its frames and the zero bytes after them up to
// its declared size; bytes that are not zero after the frames (a size that some tagger got too
// large, with the audio inside it) are not the tag, and head->audioStart points at the first of
// them. A size whose bytes have a top bit set bounds nothing: the frames are read as far as they
// go. A valid size that reaches past the end of the file keeps audioStart there, so that the
// writers refuse a truncated tag.
//
// LoadTag reads the tag of the open file (fileSize bytes), given the first `have` bytes of the
// file already read from offset 0 (the rest is read at its offset); it parses the
// frames into audio, or only measures them when audio is null, and sets head->size and
// head->audioStart. 0 when a read failed or memory ran out (what was read is parsed all the
// same, head->audioStart then as declared). *skimmed (when given) says whether large picture
// bodies were left unread (skimPictures, ReadId3v2From's).
int LoadTag(FileHandle file, uint32_t fileSize, const uint8_t* first, uint32_t have, TagHead* head,
            AudioFile* audio, int skimPictures = 0, int* skimmed = nullptr);
// Reads the header of the open file (fileSize bytes) and, for a tag, LoadTag's measure of it;
// 0 when that could not be read.
int LocateTag(FileHandle file, uint32_t fileSize, TagHead* head);

// ---- frame texts (id3v2_text.cpp) ------------------------------------------------------------

// Frames of ID3v2.4 dates and their ID3v2.3 counterparts.
const uint32_t kFrameTDRC = FrameId("TDRC");  // recording time, yyyy-MM-ddTHH:mm:ss
const uint32_t kFrameTDOR = FrameId("TDOR");  // original release time
const uint32_t kFrameTDAT = FrameId("TDAT");  // ddMM
const uint32_t kFrameTIME = FrameId("TIME");  // HHmm
const uint32_t kFrameTORY = FrameId("TORY");  // original release year
const size_t kYearDigits = 4;

// Length of the encoded string at bytes (at most length bytes), without its terminator: one
// zero byte for encodings 0 and 3, two aligned ones for 1 and 2. *next (when given) receives
// the offset after the terminator, or length when there is none.
uint32_t EncodedLength(const uint8_t* bytes, uint32_t length, uint8_t encoding, uint32_t* next);
// An encoded string without its terminator as UTF-16; byte-order marks are read and dropped,
// encoding 0 is converted from the tag code page.
std::u16string DecodeString(const uint8_t* bytes, uint32_t length, uint8_t encoding);
// A UTF-8 text as the program writes it, without a terminator: the bytes with encoding 0 when
// they are plain ASCII, else UTF-16 with a byte-order mark (encoding 1). *encoding receives
// which.
std::string EncodedText(const char* text, uint8_t* encoding);
// An empty string with its terminator in that encoding (UTF-16 keeps its byte-order mark).
std::string EmptyString(uint8_t encoding);
// A UTF-8 text in the given encoding, without a terminator: encoding 0 through the tag code page
// (meant for plain ASCII, which it keeps as it is), 1 UTF-16 little-endian with its byte-order
// mark, 2 UTF-16 big-endian, 3 UTF-8.
std::string EncodeString(const char* text, uint8_t encoding);
// An address (or e-mail) as a frame keeps it, in Latin-1 bytes: in the tag code page when it
// holds every character, else each byte of its UTF-8 form beyond ASCII percent-escaped.
std::string LinkBytes(const char* text);

// Where a frame keeps its text, by its kind: offsets in the body.
struct TextSpan {
    uint8_t encoding;
    uint32_t descriptionStart, descriptionLength;  // COMM and WXXX
    uint32_t textStart, textLength;  // without the terminator
};
// 0 when the program cannot read the frame: an encoding it does not know, a compressed or
// encrypted body, a comment too short for its language.
int FindTextSpan(const Id3v2Frame& frame, TextSpan* span);
// 1 for a text frame that holds several values in 2.4 (every T*** frame but TXXX).
int TakesValues(uint32_t identifier);
const uint32_t kFrameTXXX = FrameId("TXXX");
// 1 when a comment's or address's description is empty (no characters, or a byte-order mark).
int EmptyDescription(const Id3v2Frame& frame, const TextSpan& span);
// The year of a date (its leading digits, at most four) into out; its length.
int CopyYear(const char* date, char* out, size_t cap);

// The body of a 2.4 frame with its texts of encoding 2 or 3 in encoding 1, lossless, the rest
// byte for byte; 0 (out unspecified) for a frame without such texts or of a layout the
// program does not know, which then stays as it is.
int ToV23Encoding(uint32_t identifier, const uint8_t* body, uint32_t size, std::string* out);
