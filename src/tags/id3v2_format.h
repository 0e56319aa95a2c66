// The ID3v2 layout in one place: the tag header and the 2.4 footer, the extended header, the
// frame header and their flag bits, each decode and encode side by side, the sizes in seven-bit
// bytes, and the bytes that come before the text in each kind of frame. The engine's code that
// reads and writes tags with it is declared in tag_internal.h.
#pragma once
#include <cstdint>

#include "tags/audio_file.h"

// ---- sizes in seven-bit bytes -----------------------------------------------------------------

// The tag size as the program has always read it: 21/14/7/0 shifts OR'ed, top bits not masked off.
inline uint32_t TagSizeField(const uint8_t* p) {
    return (uint32_t)p[0] << 21 | (uint32_t)p[1] << 14 | (uint32_t)p[2] << 7 | p[3];
}
// A proper syncsafe number (seven bits per byte), as ID3v2.4 stores frame sizes.
inline uint32_t Syncsafe32(const uint8_t* p) {
    return (uint32_t)(p[0] & 0x7F) << 21 | (uint32_t)(p[1] & 0x7F) << 14 |
           (uint32_t)(p[2] & 0x7F) << 7 | (p[3] & 0x7F);
}
inline void PutSyncsafe32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 21 & 0x7F);
    p[1] = (uint8_t)(v >> 14 & 0x7F);
    p[2] = (uint8_t)(v >> 7 & 0x7F);
    p[3] = (uint8_t)(v & 0x7F);
}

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

// What the program writes for a new tag, and for any tag but a 2.4 one: version 2.3.0 without
// flags. A 2.4 tag is written as 2.4.0 without flags.
const uint8_t kWrittenMajor = 3;
const uint8_t kWrittenRevision = 0;
const uint8_t kMajor24 = 4;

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
// Encodes the header the program writes: "ID3", the major version (3 or 4), 0, no flags,
// tagSize in seven-bit bytes.
void EncodeTagHead(uint8_t* bytes, uint32_t tagSize, uint8_t major = kWrittenMajor);
// Decodes a 2.4 footer from the kId3FooterSize bytes that end a tag (have = how many were read):
// 1 when they are one ("3DI"), *tagBytes then the whole tag's length, header and footer included.
int DecodeTagFoot(const uint8_t* bytes, uint32_t have, uint64_t* tagBytes);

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
// The flags both versions have, each in its 2.4 place and its 2.3 place; 2.3 has no place for
// the others (unsynchronisation, the data-length indicator), which a frame loses on the way.
struct FlagPlaces {
    uint16_t v24, v23;
};
constexpr FlagPlaces kSharedFrameFlags[] = {
    {kV24TagAlter, kV23TagAlter},     {kV24FileAlter, kV23FileAlter}, {kV24ReadOnly, kV23ReadOnly},
    {kV24Compressed, kV23Compressed}, {kV24Encrypted, kV23Encrypted}, {kV24Grouping, kV23Grouping},
};
// The 2.3 flags of a 2.4 frame's flags: each shared flag moved to its 2.3 place.
inline uint16_t V23FlagsOf(uint16_t v24Flags) {
    uint16_t v23 = 0;
    for (const FlagPlaces& flag : kSharedFrameFlags)
        if (v24Flags & flag.v24) v23 |= flag.v23;
    return v23;
}
// The 2.4 flags of a frame held with 2.3 flags: each shared flag moved back to its 2.4 place.
inline uint16_t V24FlagsOf(uint16_t v23Flags) {
    uint16_t v24 = 0;
    for (const FlagPlaces& flag : kSharedFrameFlags)
        if (v23Flags & flag.v23) v24 |= flag.v24;
    return v24;
}

// One frame header as found in a tag.
struct FrameHead {
    uint32_t identifier;  // the identifier bytes in memory order, as Id3v2Frame holds them
    uint32_t size;  // body size
    uint16_t flags;  // as stored
};

// Decodes a frame header of a 2.3 tag (plain size) or, when major is 4, of a 2.4 tag
// (syncsafe size).
FrameHead DecodeFrameHead(const uint8_t* bytes, int major);
// Encodes the frame header of a frame held with 2.3 flags: identifier as held; for a 2.3 tag a
// big-endian size and the flags as held, for a 2.4 tag (major 4) a syncsafe size and the flags
// in their 2.4 places (V24FlagsOf; the data-length indicator is the body's writer's to add).
void EncodeFrameHead(const Id3v2Frame& frame, uint8_t* bytes, int major = kWrittenMajor);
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
// APIC: encoding, MIME type with its terminator, picture type, description with its
// terminator, then the picture (id3v2_picture.h).
enum PictureFrameOffset { kPictureEncoding = 0, kPictureMime = 1 };

// The bytes the program writes before a text in a frame of one kind: encoding 0 and, for COMM
// and WXXX, the language and an empty description's terminator. A known frame made empty has
// just these bytes as its body.
struct FramePrefix {
    const uint8_t* bytes;
    uint32_t size;
};
FramePrefix PrefixOf(FrameKind kind);
