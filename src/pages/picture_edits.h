// What the picture area of the ID3v2 page decides without windows: the texts it shows, where a
// picture fits, whether a picture may be decoded or taken as a cover, the name an export
// offers, and the pending change a save carries into every selected file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tags/audio_file.h"
#include "tags/id3v2_picture.h"

// No picture of more bytes than this is decoded for display or taken as a new cover.
const uint32_t kLargestPictureBytes = 20u << 20;
// No picture wider or taller than this many pixels is decoded for display.
const uint32_t kLargestPictureSide = 10000;

// The name of a format as the area shows it ("JPEG", "PNG", "GIF", "BMP"); "" unknown.
const char* ImageFormatName(ImageFormat format);
// The name of a picture type in the current language; a type above the last reads "Other".
const char* PictureTypeName(uint8_t type);
// A picture's byte size as the area shows it: "84 KB" (kilobytes rounded up) below a megabyte,
// "2.5 MB" (tenths, rounded down) from there. Its length.
int PictureSizeText(uint32_t bytes, char* out, size_t cap);
// The line under the picture: "600 x 600 JPEG, 84 KB"; without a pixel size "JPEG, 84 KB"; for
// bytes of no known format the MIME type the frame gives, if any, before the size. Its length.
int PictureInfoLine(const ImageInfo& info, const char* mime, uint32_t bytes, char* out,
                    size_t cap);

// The size of a width x height picture scaled to fit a box, its proportions kept, never
// below one pixel a side; 0 when the picture or the box is empty.
int FitPicture(uint32_t width, uint32_t height, int boxWidth, int boxHeight, int* fitWidth,
               int* fitHeight);

// What the area may do with picture bytes before any decoding.
enum DecodeVerdict {
    kDecodeAllowed,  // a known format within the limits (its pixel size may still be unknown)
    kDecodeUnknownFormat,  // not JPEG, PNG, GIF or BMP by its first bytes
    kDecodeTooLarge,  // more bytes, or more pixels a side, than the limits
};
DecodeVerdict PictureDecodeVerdict(const ImageInfo& info, size_t bytes);

// Why picture bytes cannot become a front cover; kCoverAccepted when they can.
enum CoverRefusal { kCoverAccepted, kCoverNotImage, kCoverTooLarge };
// A new cover must be a JPEG or a PNG (the two formats every reader of the tags shows) of at
// most kLargestPictureBytes.
CoverRefusal NewCoverRefusal(const uint8_t* data, size_t size);

// The file name an export offers: the album with the extension of the picture's format,
// "Folder" and that extension when the album is empty or no name Windows accepts can be made
// of it. Characters Windows refuses in a name become '_', trailing spaces and dots go. The
// extension is the format's (ImageExtension), else the MIME type's subtype when it is a short
// word ("image/webp" gives ".webp"), else ".bin". Its length.
int ExportFileName(const char* album, ImageFormat format, const char* mime, char* out,
                   size_t cap);

// A change of the pictures waiting for the page's Save.
enum PictureEditKind {
    kPictureKeep,  // nothing to do
    kPictureSetFront,  // data replaces the shown picture, or becomes the front cover
    kPictureRemoveShown,  // the shown picture goes from every file that holds it
    kPictureRemoveAll,  // every picture goes
};
struct PictureEdit {
    PictureEditKind kind = kPictureKeep;
    // kPictureSetFront: the new cover's bytes. kPictureRemoveShown: with frontCover 1 the
    // picture bytes of the front cover the selected files share (each file's front cover goes
    // when it holds them); with frontCover 0 the whole body of the one file's shown frame (the
    // first picture frame of that very body goes, readable or not).
    std::vector<uint8_t> data;
    int frontCover = 0;
    // kPictureSetFront: the whole body of the one file's shown frame, whose picture data
    // replaces; empty for a selection, where the front cover is replaced (or one is added).
    std::vector<uint8_t> replaced;
};
// Carries edit into a read file's frame list. *changed is 1 when the list changed, so that a
// file whose pictures stay as they were need not be written. 0 when refused (the new cover is
// no picture the engine can store, or memory ran out); the list is then as it was. A replaced
// picture keeps its type and description; a description another picture of the file has
// already gets a number, as no two pictures of a tag may share one.
int ApplyPictureEdit(AudioFile* audio, const PictureEdit& edit, int* changed);

// The pictures of several selected files as the area sums them up.
struct CoverTally {
    int files;  // selected files counted
    int withCover;  // of those, the ones with a picture
    int summariesAgree;  // 1 while every file has a picture and their summaries are equal
    CoverSummary first;  // the first file's summary
};
// Counts one more file into the tally (start from a zeroed one).
void TallyCover(CoverTally* tally, const CoverSummary& cover);
