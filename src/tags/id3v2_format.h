// The ID3v2 layout in one place, inside the tag engine: the tag header, the extended header,
// the frame header and their flag bits, each header's decode and encode side by side, and the
// bytes that come before the text in each kind of frame.
#pragma once
#include <cstdint>
#include <string>

#include "tags/audio_file.h"
#include "tags/tag_internal.h"

// ---- tag header: 10 bytes at the head of the file (a 2.4 footer repeats them at the end) ----

enum Id3v2HeaderOffset {
    kTagMarker = 0,  // "ID3" ("3DI" in a footer)
    kTagMajor = 3,
    kTagRevision = 4,
    kTagFlags = 5,
    kTagSizeBytes = 6,  // four bytes, seven bits each, most significant first
};
const uint32_t kId3HeaderSize = 10;
const uint32_t kId3FooterSize = 10;
const uint32_t kId3MarkerSize = 3;
const uint32_t kId3MaxTagSize = 0x0FFFFFFF;  // largest size 28 bits can encode

// Tag flags.
const uint8_t kId3FlagUnsync = 0x80;
const uint8_t kId3FlagExtended = 0x40;  // ID3v2.2: compression
const uint8_t kId3FlagFooter = 0x10;  // ID3v2.4

// What the program writes: version 2.3.0 without flags.
const uint8_t kWrittenMajor = 3;
const uint8_t kWrittenRevision = 0;

// The ID3v2 header at the head of a file as it is on disk now.
struct TagHead {
    int present;  // the file starts with "ID3" and the 10 header bytes are there
    int cut;  // the file starts with "ID3" but ends within the 10 header bytes
    uint8_t major, revision, flags;
    int sizeValid;  // the size bytes are seven-bit bytes (no top bit set)
    uint32_t size;  // the header's tag size; after LocateTag, the size the tag really has
    uint64_t audioStart;  // first byte after the tag (and after a 2.4 footer); 0 when none
};

// Decodes a tag header from the first bytes of a file (have = how many were read).
void DecodeTagHead(const uint8_t* bytes, uint32_t have, TagHead* head);
// Encodes the header the program writes: "ID3", 3, 0, no flags, tagSize in seven-bit bytes.
void EncodeTagHead(uint8_t* bytes, uint32_t tagSize);

// Where a tag really ends. The tag is its header, its frames and the zero bytes after them up to
// its declared size; bytes that are not zero after the frames (a size that some tagger got too
// large, with the audio inside it) are not the tag, and head->audioStart points at the first of
// them. A size whose bytes have a top bit set bounds nothing: the frames are read as far as they
// go. A valid size that reaches past the end of the file keeps audioStart there, so that the
// writers refuse a truncated tag.
//
// LoadTag reads the tag of the open file (fileSize bytes), given the first `have` bytes of the
// file already read from offset 0 with the file positioned right after them; it parses the
// frames into audio, or only measures them when audio is null, and sets head->size and
// head->audioStart. 0 when a read failed or memory ran out (what was read is parsed all the
// same, head->audioStart then as declared).
int LoadTag(FileHandle file, uint32_t fileSize, const uint8_t* first, uint32_t have, TagHead* head,
            AudioFile* audio);
// Reads the header of the open file (fileSize bytes) and, for a tag, LoadTag's measure of it;
// 0 when that could not be read.
int LocateTag(FileHandle file, uint32_t fileSize, TagHead* head);

// ---- extended header, after the tag header when kId3FlagExtended is set ---------------------

// ID3v2.3: size (not counting its own four bytes), flags, padding size, then a CRC when flagged.
enum Extended23Offset {
    kExt23Size = 0,
    kExt23Flags = 4,
    kExt23Padding = 6,
    kExt23Crc = 10,
};
const uint32_t kExt23Length = 10;  // without the CRC
const uint32_t kExt23LengthWithCrc = 14;
const uint16_t kExt23FlagCrc = 0x8000;

// ID3v2.4: size (syncsafe, counting itself), number of flag bytes, the flag bytes.
enum Extended24Offset {
    kExt24Size = 0,
    kExt24FlagBytes = 4,
    kExt24Flags = 5,
};
const uint32_t kExt24MinLength = 6;

// ---- frame header ----------------------------------------------------------------------------

// ID3v2.3 and 2.4: identifier, size (2.3 plain big-endian, 2.4 syncsafe), two flag bytes.
enum FrameHeaderOffset {
    kFrameIdBytes = 0,
    kFrameSizeBytes = 4,
    kFrameFlagBytes = 8,
};
const uint32_t kFrameHeaderSize = 10;
const uint32_t kFrameIdSize = 4;

// ID3v2.2: three-character identifier, three-byte big-endian size, no flags.
enum Frame22HeaderOffset {
    kFrame22IdBytes = 0,
    kFrame22SizeBytes = 3,
};
const uint32_t kFrame22HeaderSize = 6;
const uint32_t kFrame22IdSize = 3;

// Frame flags in their ID3v2.3 places: status byte, then format byte.
const uint16_t kV23TagAlter = 0x8000, kV23FileAlter = 0x4000, kV23ReadOnly = 0x2000;
const uint16_t kV23Compressed = 0x0080, kV23Encrypted = 0x0040, kV23Grouping = 0x0020;
// The same and more in their ID3v2.4 places.
const uint16_t kV24TagAlter = 0x4000, kV24FileAlter = 0x2000, kV24ReadOnly = 0x1000;
const uint16_t kV24Grouping = 0x0040, kV24Compressed = 0x0008, kV24Encrypted = 0x0004;
const uint16_t kV24Unsync = 0x0002, kV24DataLength = 0x0001;

// One frame header as found in a tag.
struct FrameHead {
    uint32_t identifier;  // the identifier bytes in memory order, as Id3v2Frame holds them
    uint32_t size;  // body size
    uint16_t flags;  // as stored
};

// Decodes a frame header of a 2.3 tag (plain size) or, when major is 4, of a 2.4 tag
// (syncsafe size).
FrameHead DecodeFrameHead(const uint8_t* bytes, int major);
// Encodes the 2.3 frame header of a frame: identifier as held, big-endian size, flags as held.
void EncodeFrameHead(const Id3v2Frame& frame, uint8_t* bytes);
// Decodes a 2.2 frame header: the three identifier bytes (in memory order) and the size.
FrameHead DecodeFrame22Head(const uint8_t* bytes);

// ---- what comes before the text in each kind of frame ----------------------------------------

// Text encodings: 0 the ANSI code page, 1 UTF-16 with a byte-order mark, 2 UTF-16 big-endian,
// 3 UTF-8. ID3v2.3 has only the first two.
enum TextEncoding : uint8_t {
    kEncodingAnsi = 0,
    kEncodingUtf16 = 1,
    kEncodingUtf16Be = 2,
    kEncodingUtf8 = 3,
};
const uint8_t kLastEncoding = kEncodingUtf8;

// Text frame: encoding, then the text.
enum TextFrameOffset { kTextEncoding = 0, kTextStart = 1 };
// COMM: encoding, language, description with its terminator, then the text.
enum CommentFrameOffset { kCommentEncoding = 0, kCommentLanguage = 1, kCommentDescription = 4 };
const uint32_t kLanguageSize = 3;
// WXXX: encoding, description with its terminator, then the address.
enum UrlFrameOffset { kUrlEncoding = 0, kUrlDescription = 1 };

// The bytes the program writes before a text in a frame of one kind: encoding 0 and, for COMM
// and WXXX, the language and an empty description's terminator. A known frame made empty has
// just these bytes as its body.
struct FramePrefix {
    const uint8_t* bytes;
    uint32_t size;
};
FramePrefix PrefixOf(FrameKind kind);

// ---- texts (id3v2_text.cpp) ------------------------------------------------------------------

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

// Where a frame keeps its text, by its kind: offsets in the body.
struct TextSpan {
    uint8_t encoding;
    uint32_t descriptionStart, descriptionLength;  // COMM and WXXX
    uint32_t textStart, textLength;  // without the terminator
};
// 0 when the program cannot read the frame: an encoding it does not know, a compressed or
// encrypted body, a comment too short for its language.
int FindTextSpan(const Id3v2Frame& frame, TextSpan* span);
// 1 when a comment's or address's description is empty (no characters, or a byte-order mark).
int EmptyDescription(const Id3v2Frame& frame, const TextSpan& span);
// The year of a date (its leading digits, at most four) into out; its length.
int CopyYear(const char* date, char* out, size_t cap);

// The body of a 2.4 frame with its texts of encoding 2 or 3 in encoding 1, lossless, the rest
// byte for byte; 0 (out unspecified) for a frame without such texts or of a layout the
// program does not know, which then stays as it is.
int ToV23Encoding(uint32_t identifier, const uint8_t* body, uint32_t size, std::string* out);
