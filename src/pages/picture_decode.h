// Picture bytes made into a bitmap for the screen through the Windows Imaging Component, a part
// of every Windows since XP SP3, so no image library ships with the program.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

// A decoded picture, scaled to fit a box.
struct DecodedPicture {
    HBITMAP bitmap;  // a top-down 32-bit DIB section; nullptr when nothing was decoded
    int width, height;
};

// Why a decode gave no bitmap; kDecodeShown when it gave one.
enum DecodeOutcome {
    kDecodeShown,
    kDecodeUnreadable,  // the component has no decoder for the bytes or they are damaged
    kDecodeOversized,  // the picture's own header says it is wider or taller than maxSide
};

// Decodes the first frame of picture bytes held in memory (JPEG, PNG, GIF, BMP and whatever
// else the system's component reads) and scales it to fit boxWidth x boxHeight with its
// proportions kept, with the component's high-quality filters, over background where the
// picture is transparent. The pixel size is checked against maxSide before any pixel is
// decoded, and a decoder that can reduce while it decodes (JPEG: 1/2, 1/4, 1/8) gives no more
// pixels than the box needs. Any thread may decode (it takes seconds for the largest pictures:
// not the window's); COM is started on the calling thread (apartment-threaded) if it was not
// yet. The bitmap belongs to no thread.
DecodeOutcome DecodePicture(const uint8_t* data, size_t size, int boxWidth, int boxHeight,
                            uint32_t maxSide, COLORREF background, DecodedPicture* out);
// Frees a decoded picture's bitmap and empties it.
void FreeDecodedPicture(DecodedPicture* picture);
