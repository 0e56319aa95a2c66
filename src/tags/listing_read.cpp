// The folder scan's read of one file: what a file list shows of it (the ID3v1 block, the ID3v2
// tag, the first frame and the size) in as few calls to the system as the file allows. Most
// files take five: open, size, one read of the head, one of the tail, close.
#include <cstring>

#include "tags/audio_file.h"
#include "tags/tag_internal.h"

namespace {

// The head read: the ID3v2 header, a tag of the usual size (a dozen text frames and the
// padding taggers leave) and the first frame after it. The window the frame scan goes on with
// when it walks further.
const uint32_t kListingHead = 4096;

}  // namespace

int ReadForListing(AudioFile* audio, const char* path, int missLimit) {
    if (!OpenAs(audio, path, kOpenReadOnly)) return 0;
    uint8_t head[kListingHead];
    uint32_t headLength = 0;
    const int headRead = FileReadAt(audio->handle, 0, head, kListingHead, &headLength);

    // The ID3v1 block is the file's last bytes, which the head already holds for a small file.
    memset(audio->id3v1, 0, kId3v1Size);
    const uint32_t size = audio->fileSize;
    if (size < (uint32_t)kId3v1Size) {
        TakeId3v1(audio, nullptr, 0);
    } else if (headRead && headLength == size) {
        TakeId3v1(audio, head + size - kId3v1Size, kId3v1Size);
    } else {
        uint8_t tail[kId3v1Size];
        uint32_t got = 0;
        const int tailRead = FileReadAt(audio->handle, size - kId3v1Size, tail, kId3v1Size, &got);
        TakeId3v1(audio, tailRead ? tail : nullptr, got);
    }

    if (headRead) {
        ReadId3v2From(audio, head, headLength, 1);
        ScanFramesIn(audio, 1, missLimit, head, kListingHead, headLength);
    } else {
        // The head could not be read: each read tries on its own, as they would one by one.
        ReadId3v2(audio);
        ScanFrames(audio, 1, missLimit);
    }
    Close(audio);
    return 1;
}
