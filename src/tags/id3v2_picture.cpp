// Picture frames parsed and set; picture bytes sniffed. Every read of a body or of picture
// bytes is checked against its size first: these bytes come from any file.
#include "tags/id3v2_picture.h"

#include <cstring>
#include <string>

#include "tags/byte_order.h"
#include "tags/id3v2_format.h"
#include "tags/tag_internal.h"
#include "tags/text_convert.h"

namespace {

// The fields that follow the encoding byte in every readable body: the MIME type's terminator,
// the type byte and the description's terminator, before at least one byte of picture.
const uint32_t kFixedFieldBytes = 4;

// ---- picture bytes ---------------------------------------------------------------------------

const uint8_t kJpegSignature[] = {0xFF, 0xD8, 0xFF};
const uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const char kGif87[] = "GIF87a";
const char kGif89[] = "GIF89a";
const size_t kGifSignatureSize = 6;
const char kBmpSignature[] = "BM";
const size_t kBmpSignatureSize = 2;


// JPEG: segments of FF, a marker byte and (for most markers) a two-byte length that counts
// itself; the pixel size is in the first frame header (SOFn), which comes before the first scan.
const size_t kJpegFirstMarker = 2;  // after the start-of-image marker FF D8
const uint8_t kJpegMarkerByte = 0xFF;
const uint8_t kJpegTem = 0x01;
const uint8_t kJpegRst0 = 0xD0, kJpegRst7 = 0xD7;
const uint8_t kJpegSoi = 0xD8, kJpegEoi = 0xD9, kJpegSos = 0xDA;
const uint8_t kJpegSof0 = 0xC0, kJpegSof15 = 0xCF;
const uint8_t kJpegDht = 0xC4, kJpegJpg = 0xC8, kJpegDac = 0xCC;  // in the SOF range, not frames
const size_t kJpegLengthSize = 2;
// A frame header after its length: precision, height, width, component count.
enum JpegFrameOffset { kSofPrecision = 0, kSofHeight = 1, kSofWidth = 3, kSofComponents = 5 };
const size_t kJpegFrameHeaderMin = kJpegLengthSize + kSofComponents + 1;

bool IsJpegFrameMarker(uint8_t marker) {
    return marker >= kJpegSof0 && marker <= kJpegSof15 && marker != kJpegDht &&
           marker != kJpegJpg && marker != kJpegDac;
}

// Markers without a length of their own.
bool IsJpegStandalone(uint8_t marker) {
    return marker == kJpegTem || marker == kJpegSoi || (marker >= kJpegRst0 && marker <= kJpegRst7);
}

// Walks the segments to the first frame header; every step moves forward, so the walk ends
// within size bytes. 1 with the size when one was found whole.
int JpegSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    size_t at = kJpegFirstMarker;
    while (at < size) {
        if (data[at] != kJpegMarkerByte) return 0;  // bytes where a marker belongs: damaged
        while (at < size && data[at] == kJpegMarkerByte) ++at;  // fill bytes
        if (at >= size) return 0;
        uint8_t marker = data[at++];
        if (IsJpegStandalone(marker)) continue;
        // A stuffed zero outside a scan, the image's end or its first scan before any frame
        // header: no size to be had.
        if (marker == 0 || marker == kJpegEoi || marker == kJpegSos) return 0;
        if (size - at < kJpegLengthSize) return 0;
        size_t length = Be16(data + at);
        if (length < kJpegLengthSize) return 0;
        if (IsJpegFrameMarker(marker)) {
            if (length < kJpegFrameHeaderMin || size - at < kJpegFrameHeaderMin) return 0;
            const uint8_t* frame = data + at + kJpegLengthSize;
            *width = Be16(frame + kSofWidth);
            *height = Be16(frame + kSofHeight);
            // A height of 0 is given later in the stream (a DNL segment); not looked for.
            return *width != 0 && *height != 0;
        }
        if (size - at < length) return 0;
        at += length;
    }
    return 0;
}

// PNG: the signature, then the IHDR chunk: length, type, width, height (big-endian).
const size_t kPngChunkType = 12;
const size_t kPngWidth = 16, kPngHeight = 20, kPngHeaderEnd = 24;
const uint32_t kPngLargest = 0x7FFFFFFF;

int PngSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    if (size < kPngHeaderEnd || memcmp(data + kPngChunkType, "IHDR", 4) != 0) return 0;
    *width = Be32(data + kPngWidth);
    *height = Be32(data + kPngHeight);
    return *width != 0 && *height != 0 && *width <= kPngLargest && *height <= kPngLargest;
}

// GIF: the signature, then the logical screen's width and height (little-endian).
const size_t kGifWidth = 6, kGifHeight = 8, kGifHeaderEnd = 10;

int GifSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    if (size < kGifHeaderEnd) return 0;
    *width = Le16(data + kGifWidth);
    *height = Le16(data + kGifHeight);
    return *width != 0 && *height != 0;
}

// BMP: a 14-byte file header, then an information header that starts with its own size: 12
// for the oldest (16-bit width and height), 16 to 64 for OS/2's, 40, 108 and 124 for Windows'
// (32-bit signed width and height; a negative height stores the rows top-down).
const size_t kBmpInfoSize = 14;
const size_t kBmpWidth = 18, kBmpCoreHeight = 20, kBmpHeight = 22;
const size_t kBmpCoreEnd = 22, kBmpInfoEnd = 26;
const uint32_t kBmpCoreHeaderSize = 12;
const uint32_t kBmpOs2Smallest = 16, kBmpOs2Largest = 64;
const uint32_t kBmpV4HeaderSize = 108, kBmpV5HeaderSize = 124;
const uint32_t kBmpLargest = 0x7FFFFFFF;

int BmpSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    if (size < kBmpInfoSize + 4) return 0;
    uint32_t header = Le32(data + kBmpInfoSize);
    if (header == kBmpCoreHeaderSize) {
        if (size < kBmpCoreEnd) return 0;
        *width = Le16(data + kBmpWidth);
        *height = Le16(data + kBmpCoreHeight);
        return *width != 0 && *height != 0;
    }
    bool known = (header >= kBmpOs2Smallest && header <= kBmpOs2Largest) ||
                 header == kBmpV4HeaderSize || header == kBmpV5HeaderSize;
    if (!known || size < kBmpInfoEnd) return 0;
    int64_t w = (int32_t)Le32(data + kBmpWidth);
    int64_t h = (int32_t)Le32(data + kBmpHeight);
    if (h < 0) h = -h;
    if (w <= 0 || h == 0 || w > kBmpLargest || h > kBmpLargest) return 0;
    *width = (uint32_t)w;
    *height = (uint32_t)h;
    return 1;
}

// ---- the body the program writes -------------------------------------------------------------

// Encoding 0, the MIME type and its terminator, type 3, an empty description, then the bytes.
std::string CoverBody(ImageFormat format, const uint8_t* data, uint32_t size) {
    const char* mime = ImageMime(format);
    std::string body(1, (char)kEncodingAnsi);
    body.append(mime, strlen(mime) + 1);
    body += (char)kPictureFrontCover;
    body += '\0';
    body.append((const char*)data, size);
    return body;
}

bool IsPicture(const AudioFile* audio, int index) {
    return audio && index >= 0 && (uint32_t)index < audio->frameCount &&
           audio->frames[index].identifier == kFrameAPIC;
}

// The first APIC whose type byte is 3, or -1.
int FindTypedFrontCover(const AudioFile* audio) {
    for (uint32_t i = 0; i < audio->frameCount; ++i) {
        PictureFields fields;
        if (audio->frames[i].identifier != kFrameAPIC) continue;
        ParsePictureFrame(audio->frames[i], &fields);
        if (fields.typeRead && fields.storedType == kPictureFrontCover) return (int)i;
    }
    return -1;
}

}  // namespace

// ---- picture frames --------------------------------------------------------------------------

int ParsePicture(const uint8_t* body, uint32_t size, uint16_t flags, PictureFields* out) {
    memset(out, 0, sizeof *out);
    out->type = kPictureOther;
    if (flags & (kV23Compressed | kV23Encrypted)) {
        out->fault = kPicturePacked;
        return 0;
    }
    uint32_t at = (flags & kV23Grouping) ? 1 : 0;  // the group's identifier first
    if (!body || size < at || size - at < kFixedFieldBytes) {
        out->fault = kPictureTooShort;
        return 0;
    }
    out->encoding = body[at + kPictureEncoding];
    if (out->encoding > kLastEncoding) {
        out->fault = kPictureBadEncoding;
        return 0;
    }
    at += kPictureMime;
    uint32_t next = 0;
    uint32_t length = EncodedLength(body + at, size - at, kEncodingAnsi, &next);
    if (length == size - at) {  // no terminator before the end
        out->fault = kPictureNoMimeEnd;
        return 0;
    }
    out->mimeStart = at;
    out->mimeLength = length;
    if (next == size - at) {
        out->fault = kPictureNoType;
        return 0;
    }
    at += next;
    out->storedType = body[at++];
    out->type = out->storedType <= kLastPictureType ? out->storedType : kPictureOther;
    out->typeRead = 1;
    length = EncodedLength(body + at, size - at, out->encoding, &next);
    if (length == size - at) {
        out->fault = kPictureNoDescriptionEnd;
        return 0;
    }
    out->descriptionStart = at;
    out->descriptionLength = length;
    at += next;
    if (at >= size) {
        out->fault = kPictureNoData;
        return 0;
    }
    out->dataStart = at;
    out->dataSize = size - at;
    out->fault = kPictureReadable;
    return 1;
}

int ParsePictureFrame(const Id3v2Frame& frame, PictureFields* out) {
    if (frame.identifier != kFrameAPIC) {
        memset(out, 0, sizeof *out);
        out->fault = kPictureTooShort;
        return 0;
    }
    return ParsePicture(frame.data, frame.size, frame.flags, out);
}

int PictureMime(const Id3v2Frame& frame, const PictureFields& fields, char* out, size_t cap) {
    std::u16string latin1;  // each byte is the character of that number
    if (frame.data && (uint64_t)fields.mimeStart + fields.mimeLength <= frame.size)
        latin1.assign(frame.data + fields.mimeStart, frame.data + fields.mimeStart + fields.mimeLength);
    return (int)CopyUtf8(out, cap, Utf16ToUtf8(latin1.data(), latin1.size()).c_str());
}

int PictureDescription(const Id3v2Frame& frame, const PictureFields& fields, char* out,
                       size_t cap) {
    std::u16string text;
    if (frame.data && (uint64_t)fields.descriptionStart + fields.descriptionLength <= frame.size)
        text = DecodeString(frame.data + fields.descriptionStart, fields.descriptionLength,
                            fields.encoding);
    return (int)CopyUtf8(out, cap, Utf16ToUtf8(text.data(), text.size()).c_str());
}

// ---- the pictures of a file ------------------------------------------------------------------

int FindFrontCover(const AudioFile* audio) {
    if (!audio) return -1;
    int cover = FindTypedFrontCover(audio);
    if (cover >= 0) return cover;
    for (uint32_t i = 0; i < audio->frameCount; ++i)
        if (audio->frames[i].identifier == kFrameAPIC) return (int)i;
    return -1;
}

std::vector<PictureEntry> ListPictures(const AudioFile* audio) {
    std::vector<PictureEntry> out;
    if (!audio) return out;
    for (uint32_t i = 0; i < audio->frameCount; ++i) {
        const Id3v2Frame& frame = audio->frames[i];
        if (frame.identifier != kFrameAPIC) continue;
        PictureEntry entry;
        memset(&entry, 0, sizeof entry);
        entry.frameIndex = (int)i;
        entry.readable = ParsePictureFrame(frame, &entry.fields);
        entry.type = entry.fields.type;
        PictureMime(frame, entry.fields, entry.mime, sizeof entry.mime);
        entry.dataSize = entry.fields.dataSize;
        out.push_back(entry);
    }
    return out;
}

int SameFrontCover(const AudioFile* a, const AudioFile* b) {
    int ia = FindFrontCover(a), ib = FindFrontCover(b);
    if (ia < 0 || ib < 0) return 0;
    const Id3v2Frame& fa = a->frames[ia];
    const Id3v2Frame& fb = b->frames[ib];
    PictureFields pa, pb;
    if (!ParsePictureFrame(fa, &pa) || !ParsePictureFrame(fb, &pb)) return 0;
    return pa.dataSize == pb.dataSize &&
           memcmp(fa.data + pa.dataStart, fb.data + pb.dataStart, pa.dataSize) == 0;
}

// ---- picture bytes ---------------------------------------------------------------------------

int SniffImage(const uint8_t* data, size_t size, ImageInfo* out) {
    memset(out, 0, sizeof *out);
    if (!data) return 0;
    int sized = 0;
    if (size >= sizeof kJpegSignature && memcmp(data, kJpegSignature, sizeof kJpegSignature) == 0) {
        out->format = kImageJpeg;
        sized = JpegSize(data, size, &out->width, &out->height);
    } else if (size >= sizeof kPngSignature &&
               memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
        out->format = kImagePng;
        sized = PngSize(data, size, &out->width, &out->height);
    } else if (size >= kGifSignatureSize && (memcmp(data, kGif87, kGifSignatureSize) == 0 ||
                                             memcmp(data, kGif89, kGifSignatureSize) == 0)) {
        out->format = kImageGif;
        sized = GifSize(data, size, &out->width, &out->height);
    } else if (size >= kBmpSignatureSize && memcmp(data, kBmpSignature, kBmpSignatureSize) == 0) {
        out->format = kImageBmp;
        sized = BmpSize(data, size, &out->width, &out->height);
    }
    if (!sized) out->width = out->height = 0;
    return sized;
}

const char* ImageMime(ImageFormat format) {
    switch (format) {
        case kImageJpeg: return "image/jpeg";
        case kImagePng: return "image/png";
        case kImageGif: return "image/gif";
        case kImageBmp: return "image/bmp";
        case kImageUnknown: break;
    }
    return "";
}

const char* ImageExtension(ImageFormat format) {
    switch (format) {
        case kImageJpeg: return ".jpg";
        case kImagePng: return ".png";
        case kImageGif: return ".gif";
        case kImageBmp: return ".bmp";
        case kImageUnknown: break;
    }
    return "";
}

// ---- the list's column -----------------------------------------------------------------------

CoverSummary SummariseCover(const AudioFile* audio) {
    CoverSummary summary;
    memset(&summary, 0, sizeof summary);
    int index = FindFrontCover(audio);
    if (index < 0) return summary;
    const Id3v2Frame& frame = audio->frames[index];
    summary.present = 1;
    PictureFields fields;
    summary.readable = ParsePictureFrame(frame, &fields);
    if (!summary.readable) {
        summary.bytes = frame.size;
        return summary;
    }
    summary.bytes = fields.dataSize;
    ImageInfo info;
    SniffImage(frame.data + fields.dataStart, fields.dataSize, &info);
    summary.format = info.format;
    summary.width = info.width;
    summary.height = info.height;
    return summary;
}

// ---- changes ---------------------------------------------------------------------------------

int SetFrontCover(AudioFile* audio, const uint8_t* data, uint32_t size, int* changed) {
    if (changed) *changed = 0;
    if (!audio || !data || size == 0) return 0;
    ImageInfo info;
    SniffImage(data, size, &info);
    if (info.format == kImageUnknown) return 0;
    // The frame and its header must fit a tag beside the tag's header.
    std::string mime = ImageMime(info.format);
    uint64_t bodySize = 1 + mime.size() + 1 + 1 + 1 + (uint64_t)size;
    if (bodySize + kFrameHeaderSize + kId3HeaderSize > kId3MaxTagSize) return 0;

    int index = FindTypedFrontCover(audio);
    if (index >= 0) {
        PictureFields fields;
        const Id3v2Frame& old = audio->frames[index];
        if (ParsePictureFrame(old, &fields) && fields.dataSize == size &&
            memcmp(old.data + fields.dataStart, data, size) == 0)
            return 1;  // the same picture: the frame stays as it is
    }
    std::string body = CoverBody(info.format, data, size);
    if (SetPictureBody(audio, index, (const uint8_t*)body.data(), (uint32_t)body.size()) < 0)
        return 0;
    if (changed) *changed = 1;
    return 1;
}

int SetPictureBody(AudioFile* audio, int index, const uint8_t* body, uint32_t size) {
    if (!audio || !body || size == 0) return -1;
    if (index >= 0 && !IsPicture(audio, index)) return -1;
    if ((uint64_t)size + kFrameHeaderSize + kId3HeaderSize > kId3MaxTagSize) return -1;
    uint8_t* bytes = (uint8_t*)TagAlloc(size);
    if (!bytes) return -1;
    memcpy(bytes, body, size);
    if (index < 0) {
        index = AddFrame(audio);
        if (index < 0) {
            TagFree(bytes);
            return -1;
        }
        audio->frames[index].identifier = kFrameAPIC;
    }
    Id3v2Frame* frame = &audio->frames[index];
    FreeFrameBody(audio, frame->data);
    // The new body is plain: a compression, encryption or group flag would misread it.
    frame->flags &= (uint16_t) ~(kV23Compressed | kV23Encrypted | kV23Grouping);
    frame->data = bytes;
    frame->size = size;
    return index;
}

int RemovePicture(AudioFile* audio, int index) {
    if (!IsPicture(audio, index)) return 0;
    return DeleteFrame(audio, index) == index;
}

int RemoveAllPictures(AudioFile* audio) {
    if (!audio) return 0;
    int removed = 0;
    for (uint32_t i = audio->frameCount; i-- > 0;)
        if (audio->frames[i].identifier == kFrameAPIC && DeleteFrame(audio, (int)i) >= 0) ++removed;
    return removed;
}
