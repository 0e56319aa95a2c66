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

int ApplyPictureEdit(AudioFile* audio, const PictureEdit& edit, int* changed) {
    *changed = 0;
    switch (edit.kind) {
        case kPictureKeep: return 1;
        case kPictureSetFront:
            return SetFrontCover(audio, edit.data.data(), (uint32_t)edit.data.size(), changed);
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
