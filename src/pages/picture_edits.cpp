#include "pages/picture_edits.h"

#include <cstring>
#include <string>

#include "base/messages.h"
#include "base/paths.h"
#include "tags/text_convert.h"

namespace {

// Names of the picture types 0..20, in type order.
const MessageId kTypeNames[kLastPictureType + 1] = {
    kMsgPictureOther,         kMsgPictureFileIcon,       kMsgPictureOtherFileIcon,
    kMsgPictureFrontCover,    kMsgPictureBackCover,      kMsgPictureLeaflet,
    kMsgPictureMedia,         kMsgPictureLeadArtist,     kMsgTitleArtist,
    kMsgPictureConductor,     kMsgPictureBand,           kMsgTitleComposer,
    kMsgPictureLyricist,      kMsgPictureLocation,       kMsgPictureDuringRecording,
    kMsgPictureDuringPerformance, kMsgPictureScreenCapture, kMsgPictureFish,
    kMsgPictureIllustration,  kMsgPictureBandLogo,       kMsgPicturePublisherLogo,
};

const char* const kFormatNames[] = {"", "JPEG", "PNG", "GIF", "BMP"};

const uint32_t kKilobyte = 1024;
const uint32_t kMegabyte = kKilobyte * kKilobyte;
const uint32_t kTenths = 10;

const size_t kFormattedSize = 256;

// ---- export names ----------------------------------------------------------------------------

const char kExportFallback[] = "Folder";
const char kBinaryExtension[] = ".bin";
const char kImageMimePrefix[] = "image/";
// A MIME subtype longer than this is no extension a user would recognise.
const size_t kLongestMimeExtension = 4;
// The album part of an offered name: well below the 255 UTF-16 units of a name, whatever the
// extension.
const size_t kExportBaseBytes = 180;
const char kNameReplacement = '_';
const char kReservedInNames[] = "<>:\"|?*/\\";
const unsigned char kFirstPrintable = 0x20;

int IsLowerWordCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::string ExtensionFor(ImageFormat format, const char* mime) {
    if (format != kImageUnknown) return ImageExtension(format);
    const size_t prefix = sizeof kImageMimePrefix - 1;
    if (mime && strncmp(mime, kImageMimePrefix, prefix) == 0) {
        const char* subtype = mime + prefix;
        size_t length = strlen(subtype);
        bool word = length > 0 && length <= kLongestMimeExtension;
        for (size_t i = 0; word && i < length; ++i) word = IsLowerWordCharacter(subtype[i]);
        if (word) return std::string(".") + subtype;
    }
    return kBinaryExtension;
}

void DropTrailingSpacesAndDots(std::string* text) {
    while (!text->empty() && (text->back() == ' ' || text->back() == '.')) text->pop_back();
}

// ---- changes ---------------------------------------------------------------------------------

int PictureDataIs(const Id3v2Frame& frame, const std::vector<uint8_t>& data) {
    PictureFields fields;
    if (!ParsePictureFrame(frame, &fields)) return 0;
    return fields.dataSize == data.size() &&
           memcmp(frame.data + fields.dataStart, data.data(), data.size()) == 0;
}

int BodyIs(const Id3v2Frame& frame, const std::vector<uint8_t>& body) {
    return frame.size == body.size() &&
           (body.empty() || (frame.data && memcmp(frame.data, body.data(), body.size()) == 0));
}

// The frame a remove of the shown picture takes from this file, or -1.
int ShownPictureIn(const AudioFile* audio, const PictureEdit& edit) {
    if (edit.frontCover) {
        int index = FindFrontCover(audio);
        return index >= 0 && PictureDataIs(audio->frames[index], edit.data) ? index : -1;
    }
    for (uint32_t i = 0; i < audio->frameCount; ++i)
        if (audio->frames[i].identifier == kFrameAPIC && BodyIs(audio->frames[i], edit.data))
            return (int)i;
    return -1;
}

int SameSummary(const CoverSummary& a, const CoverSummary& b) {
    return a.present == b.present && a.readable == b.readable && a.format == b.format &&
           a.width == b.width && a.height == b.height && a.bytes == b.bytes;
}

}  // namespace

const char* ImageFormatName(ImageFormat format) {
    return format >= kImageUnknown && format <= kImageBmp ? kFormatNames[format] : "";
}

const char* PictureTypeName(uint8_t type) {
    return Msg(kTypeNames[type <= kLastPictureType ? type : kPictureOther]);
}

int PictureSizeText(uint32_t bytes, char* out, size_t cap) {
    if (bytes < kMegabyte) {
        const unsigned kilobytes = (unsigned)((bytes + kKilobyte - 1) / kKilobyte);
        return FormatInto(out, cap, Msg(kMsgPictureKilobytes), kilobytes);
    }
    const uint64_t tenths = (uint64_t)bytes * kTenths / kMegabyte;
    return FormatInto(out, cap, Msg(kMsgPictureMegabytes), (unsigned)(tenths / kTenths),
                  (unsigned)(tenths % kTenths));
}

int PictureInfoLine(const ImageInfo& info, const char* mime, uint32_t bytes, char* out,
                    size_t cap) {
    char size[kFormattedSize];
    PictureSizeText(bytes, size, sizeof size);
    std::string line;
    if (info.format != kImageUnknown) {
        if (info.width && info.height)
            line = std::to_string(info.width) + " x " + std::to_string(info.height) + " ";
        line += ImageFormatName(info.format);
    } else if (mime && *mime) {
        line = mime;
    }
    if (!line.empty()) line += ", ";
    line += size;
    return (int)CopyUtf8(out, cap, line.c_str());
}

int FitPicture(uint32_t width, uint32_t height, int boxWidth, int boxHeight, int* fitWidth,
               int* fitHeight) {
    *fitWidth = *fitHeight = 0;
    if (!width || !height || boxWidth <= 0 || boxHeight <= 0) return 0;
    // The side that meets the box first decides: compare width / height with the box's ratio.
    if ((uint64_t)width * (uint64_t)boxHeight >= (uint64_t)height * (uint64_t)boxWidth) {
        *fitWidth = boxWidth;
        *fitHeight = (int)(((uint64_t)height * (uint64_t)boxWidth + width / 2) / width);
    } else {
        *fitHeight = boxHeight;
        *fitWidth = (int)(((uint64_t)width * (uint64_t)boxHeight + height / 2) / height);
    }
    if (*fitWidth < 1) *fitWidth = 1;
    if (*fitHeight < 1) *fitHeight = 1;
    return 1;
}

DecodeVerdict PictureDecodeVerdict(const ImageInfo& info, size_t bytes) {
    if (info.format == kImageUnknown) return kDecodeUnknownFormat;
    if (bytes > kLargestPictureBytes || info.width > kLargestPictureSide ||
        info.height > kLargestPictureSide)
        return kDecodeTooLarge;
    return kDecodeAllowed;
}

CoverRefusal NewCoverRefusal(const uint8_t* data, size_t size) {
    ImageInfo info;
    SniffImage(data, size, &info);
    if (info.format != kImageJpeg && info.format != kImagePng) return kCoverNotImage;
    if (size > kLargestPictureBytes) return kCoverTooLarge;
    return kCoverAccepted;
}

int ExportFileName(const char* album, ImageFormat format, const char* mime, char* out,
                   size_t cap) {
    std::string base = album ? album : "";
    for (char& c : base)
        if (strchr(kReservedInNames, c) || (unsigned char)c < kFirstPrintable)
            c = kNameReplacement;
    base.resize(Utf8Fit(base.data(), base.size(), kExportBaseBytes));
    DropTrailingSpacesAndDots(&base);
    const std::string extension = ExtensionFor(format, mime);
    std::string name = base + extension;
    if (base.empty() || FileNameRefusal(name.c_str()) != kNameAccepted)
        name = kExportFallback + extension;
    return (int)CopyUtf8(out, cap, name.c_str());
}

namespace {

// ---- replacing a picture ---------------------------------------------------------------------

const uint8_t kDescriptionAnsi = 0;
const uint8_t kDescriptionUtf16Bom = 1;
const uint8_t kDescriptionUtf16Be = 2;
const uint8_t kByteOrderMarkLe[] = {0xFF, 0xFE};
const uint8_t kByteOrderMarkBe[] = {0xFE, 0xFF};
const size_t kDescriptionTextCap = 1024;
// A number past this gives up on a unique description: no tag holds that many pictures.
const int kMostDescriptionNumbers = 1000;

// The first APIC whose type byte says front cover, or -1 (a file whose only pictures are of
// other types gets a front cover of its own).
int TypedFrontCover(const AudioFile* audio) {
    for (const PictureEntry& entry : ListPictures(audio))
        if (entry.fields.typeRead && entry.fields.storedType == kPictureFrontCover)
            return entry.frameIndex;
    return -1;
}

// The frame a replace acts on in this file: the one file's shown frame by its body, else the
// front cover; -1 when there is none and a front cover is to be added.
int ReplacedPictureIn(const AudioFile* audio, const PictureEdit& edit) {
    if (!edit.replaced.empty()) {
        for (uint32_t i = 0; i < audio->frameCount; ++i)
            if (audio->frames[i].identifier == kFrameAPIC && BodyIs(audio->frames[i], edit.replaced))
                return (int)i;
    }
    return TypedFrontCover(audio);
}

// The description an APIC body starts from: the encoding byte and the description's bytes as
// stored, without the terminator.
struct StoredDescription {
    uint8_t encoding = kDescriptionAnsi;
    std::vector<uint8_t> bytes;
    std::string text;  // UTF-8, as the engine reads it
};

int IsUtf16(uint8_t encoding) {
    return encoding == kDescriptionUtf16Bom || encoding == kDescriptionUtf16Be;
}

// Plain ASCII text appended to a stored description in its own encoding.
void AppendAscii(StoredDescription* description, const std::string& ascii) {
    if (!IsUtf16(description->encoding)) {
        description->bytes.insert(description->bytes.end(), ascii.begin(), ascii.end());
        return;
    }
    std::vector<uint8_t>& bytes = description->bytes;
    int bigEndian = description->encoding == kDescriptionUtf16Be;
    if (description->encoding == kDescriptionUtf16Bom) {
        if (bytes.size() < 2) {
            bytes.assign(kByteOrderMarkLe, kByteOrderMarkLe + 2);
        } else {
            bigEndian = bytes[0] == kByteOrderMarkBe[0] && bytes[1] == kByteOrderMarkBe[1];
        }
    }
    for (char c : ascii) {
        const uint8_t unit[2] = {(uint8_t)(bigEndian ? 0 : c), (uint8_t)(bigEndian ? c : 0)};
        bytes.insert(bytes.end(), unit, unit + 2);
    }
}

// The decoded descriptions of every APIC but the one at skip.
std::vector<std::string> OtherDescriptions(const AudioFile* audio, int skip) {
    std::vector<std::string> out;
    for (const PictureEntry& entry : ListPictures(audio)) {
        if (entry.frameIndex == skip || !entry.readable) continue;
        char text[kDescriptionTextCap];
        PictureDescription(audio->frames[entry.frameIndex], entry.fields, text, sizeof text);
        out.push_back(text);
    }
    return out;
}

int Taken(const std::vector<std::string>& taken, const std::string& text) {
    for (const std::string& other : taken)
        if (other == text) return 1;
    return 0;
}

// Makes description differ from every other picture's of the file: "Cover" becomes
// "Cover (2)", "(3)" and so on; an empty one becomes "(2)".
void MakeUnique(StoredDescription* description, const std::vector<std::string>& taken) {
    if (!Taken(taken, description->text)) return;
    for (int number = 2; number <= kMostDescriptionNumbers; ++number) {
        const std::string suffix =
            (description->text.empty() ? "" : " ") + std::string("(") + std::to_string(number) + ")";
        if (Taken(taken, description->text + suffix)) continue;
        AppendAscii(description, suffix);
        description->text += suffix;
        return;
    }
}

// An APIC body: encoding, the MIME type of format, type, description and its terminator, the
// picture.
std::vector<uint8_t> PictureBody(ImageFormat format, uint8_t type,
                                 const StoredDescription& description, const uint8_t* data,
                                 size_t size) {
    const char* mime = ImageMime(format);
    std::vector<uint8_t> body(1, description.encoding);
    body.insert(body.end(), mime, mime + strlen(mime) + 1);
    body.push_back(type);
    body.insert(body.end(), description.bytes.begin(), description.bytes.end());
    body.insert(body.end(), IsUtf16(description.encoding) ? 2 : 1, 0);
    body.insert(body.end(), data, data + size);
    return body;
}

// Puts data in place of the picture the edit names (or adds a front cover), keeping the
// replaced frame's type and description.
int ReplacePicture(AudioFile* audio, const PictureEdit& edit, int* changed) {
    if (edit.data.empty() || edit.data.size() > kLargestPictureBytes) return 0;
    ImageInfo info;
    SniffImage(edit.data.data(), edit.data.size(), &info);
    if (info.format == kImageUnknown) return 0;
    const int index = ReplacedPictureIn(audio, edit);
    uint8_t type = kPictureFrontCover;
    StoredDescription description;
    PictureFields fields;
    if (index >= 0 && ParsePictureFrame(audio->frames[index], &fields)) {
        const Id3v2Frame& frame = audio->frames[index];
        if (PictureDataIs(frame, edit.data)) return 1;  // the same picture: the frame stays
        type = fields.storedType;
        description.encoding = fields.encoding;
        const uint8_t* start = frame.data + fields.descriptionStart;
        description.bytes.assign(start, start + fields.descriptionLength);
        char text[kDescriptionTextCap];
        PictureDescription(frame, fields, text, sizeof text);
        description.text = text;
    }
    MakeUnique(&description, OtherDescriptions(audio, index));
    const std::vector<uint8_t> body =
        PictureBody(info.format, type, description, edit.data.data(), edit.data.size());
    if (SetPictureBody(audio, index, body.data(), (uint32_t)body.size()) < 0) return 0;
    *changed = 1;
    return 1;
}

}  // namespace

int ApplyPictureEdit(AudioFile* audio, const PictureEdit& edit, int* changed) {
    *changed = 0;
    switch (edit.kind) {
        case kPictureKeep: return 1;
        case kPictureSetFront: return ReplacePicture(audio, edit, changed);
        case kPictureRemoveAll: *changed = RemoveAllPictures(audio) > 0; return 1;
        case kPictureRemoveShown: {
            int index = ShownPictureIn(audio, edit);
            if (index >= 0 && RemovePicture(audio, index)) *changed = 1;
            return 1;
        }
    }
    return 0;
}

void TallyCover(CoverTally* tally, const CoverSummary& cover) {
    if (tally->files == 0) {
        tally->first = cover;
        tally->summariesAgree = 1;
    }
    tally->files++;
    if (cover.present) tally->withCover++;
    if (!cover.present || !cover.readable || !SameSummary(cover, tally->first))
        tally->summariesAgree = 0;
}
