// Pictures of the ID3v2 tag. They are APIC frames (a 2.2 PIC is read as an APIC, its
// three-letter format made a MIME type), which the tag keeps byte for byte like any frame;
// here they are parsed with every bound checked, the front cover is found, set and removed,
// and the format and pixel size of picture bytes are told from their first bytes, without
// decoding the image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tags/audio_file.h"

const uint32_t kFrameAPIC = FrameId("APIC");

// Picture types 0..20. A type byte above the last stays in the frame as stored and counts as
// "other".
const uint8_t kPictureOther = 0;
const uint8_t kPictureFrontCover = 3;
const uint8_t kLastPictureType = 20;

// Why a picture frame cannot be read; kPictureReadable when it can.
enum PictureFault {
    kPictureReadable,
    kPictureTooShort,  // a body of 0..3 bytes: not even the fixed fields fit
    kPicturePacked,  // a compressed or encrypted body
    kPictureBadEncoding,  // an encoding byte above 3
    kPictureNoMimeEnd,  // the MIME type has no terminator
    kPictureNoType,  // the body ends after the MIME type
    kPictureNoDescriptionEnd,  // the description has no terminator
    kPictureNoData,  // nothing after the description
};

// Where the fields of a picture frame lie in its body (offsets from the body's first byte):
// encoding, MIME type (Latin-1, zero-terminated), type, description (terminated as its
// encoding says: one zero byte for 0 and 3, two aligned ones for 1 and 2), then the picture
// to the end. The fields read whole before a fault are filled, the rest are 0.
struct PictureFields {
    PictureFault fault;
    uint8_t encoding;
    uint8_t storedType;  // the type byte as stored
    uint8_t type;  // storedType, or kPictureOther when it is above kLastPictureType
    int typeRead;  // 1 when the body reaches the type byte
    uint32_t mimeStart, mimeLength;  // without the terminator
    uint32_t descriptionStart, descriptionLength;  // without the terminator
    uint32_t dataStart, dataSize;
};

// Parses a picture frame's body, flags as Id3v2Frame holds them (a compressed or encrypted
// body cannot be read; a group byte before the body's fields is skipped). 1 when readable.
int ParsePicture(const uint8_t* body, uint32_t size, uint16_t flags, PictureFields* out);
// ParsePicture over a frame of the list; a frame that is no APIC gives 0 and kPictureTooShort.
int ParsePictureFrame(const Id3v2Frame& frame, PictureFields* out);
// The MIME type of a parsed frame as UTF-8 into out (cap bytes, terminated, cut); its length.
int PictureMime(const Id3v2Frame& frame, const PictureFields& fields, char* out, size_t cap);
// The description of a parsed frame as UTF-8 into out, read by its encoding (encoding 0
// through the tag code page, as every text of the engine); cut at a whole character; its
// length.
int PictureDescription(const Id3v2Frame& frame, const PictureFields& fields, char* out, size_t cap);

// ---- the pictures of a file ------------------------------------------------------------------

// Index of the front cover in the frame list: the first APIC whose type byte is 3, else the
// first APIC; -1 when the tag holds no picture.
int FindFrontCover(const AudioFile* audio);

const size_t kPictureMimeCap = 64;
// One picture of a file, for a list of them.
struct PictureEntry {
    int frameIndex;  // index in the frame list
    int readable;  // the frame parsed (fields.fault is why not)
    uint8_t type;  // as PictureFields::type; kPictureOther also when the type was not read
    char mime[kPictureMimeCap];  // UTF-8, cut; "" when not read
    uint32_t dataSize;  // the picture's bytes, 0 when unreadable
    PictureFields fields;
};
// Every APIC frame of the tag, in frame order.
std::vector<PictureEntry> ListPictures(const AudioFile* audio);
// 1 when both files have a readable front cover and the two hold the same picture bytes.
int SameFrontCover(const AudioFile* a, const AudioFile* b);

// ---- picture bytes ---------------------------------------------------------------------------

enum ImageFormat { kImageUnknown, kImageJpeg, kImagePng, kImageGif, kImageBmp };

struct ImageInfo {
    ImageFormat format;  // by the signature
    uint32_t width, height;  // pixels; both 0 when the header is cut short or damaged
};
// The format of picture bytes by their signature (JPEG FF D8 FF, PNG, GIF87a/GIF89a, BMP
// "BM") and the pixel size from their header: a JPEG's first frame header found by walking
// its segments, a PNG's IHDR, a GIF's logical screen, a BMP's information header (a negative
// height is a top-down picture). 1 when the format is known and the size was found.
int SniffImage(const uint8_t* data, size_t size, ImageInfo* out);
// The MIME type of a format ("image/jpeg", "image/png", "image/gif", "image/bmp"); "" unknown.
const char* ImageMime(ImageFormat format);
// The file name extension of a format with its dot (".jpg", ".png", ".gif", ".bmp"); "" unknown.
const char* ImageExtension(ImageFormat format);

// ---- the list's column -----------------------------------------------------------------------

// What the list shows of a file's front cover (FindFrontCover), taken once when the file is
// read so that a row needs no tag: all 0 when the tag holds no picture.
struct CoverSummary {
    int present;  // the tag holds a picture
    int readable;  // its frame parsed
    ImageFormat format;  // of its bytes
    uint32_t width, height;  // 0 when the bytes give no pixel size
    uint32_t bytes;  // the picture's size; for a frame that cannot be read, its body's size
};
CoverSummary SummariseCover(const AudioFile* audio);

// ---- changes ---------------------------------------------------------------------------------

// Makes data the front cover: the body of the first APIC whose type byte is 3 is replaced,
// else an APIC is appended; the body is encoding 0, the MIME type of the sniffed format, type
// 3, an empty description and the bytes. Other pictures stay as they are. 1 when done, with
// *changed (when given) 1, or 0 when the front cover already held exactly these bytes and
// nothing was touched (its description and MIME type stay); 0 when refused: no bytes, a
// format SniffImage does not know, too large for a tag, or memory ran out (the list as it was).
int SetFrontCover(AudioFile* audio, const uint8_t* data, uint32_t size, int* changed);
// Puts a copy of body (a whole APIC body, built by the caller) in place of the body of the APIC at
// index, or appends an APIC holding it when index is -1; the frame's index, or -1 when refused
// (no APIC at index, an empty body or one too large for a tag, memory ran out: the list as it
// was).
int SetPictureBody(AudioFile* audio, int index, const uint8_t* body, uint32_t size);
// Removes the APIC at index of the frame list; 1 when removed, 0 when that frame is no APIC.
int RemovePicture(AudioFile* audio, int index);
// Removes every APIC; the number removed (0: the list did not change).
int RemoveAllPictures(AudioFile* audio);
