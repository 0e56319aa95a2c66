// Decoding through the Windows Imaging Component: a stream over the bytes in memory, the
// system's decoder for them, a conversion to premultiplied 32-bit pixels and the component's
// scaler, then the transparent parts laid over the background once, so painting is one blit.
#include "pages/picture_decode.h"

#include <objbase.h>
#include <wincodec.h>

#include "pages/picture_edits.h"

namespace {

const int kBytesPerPixel = 4;
const uint32_t kOpaque = 255;

// A COM pointer that releases what it holds.
template <typename T>
struct Held {
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
};

// The thread COM was started on by this file. Only the window's thread decodes; COM stays
// started there until the thread ends with the program.
DWORD g_comThread = 0;

void StartComOnThisThread() {
    const DWORD thread = GetCurrentThreadId();
    if (g_comThread == thread) return;
    // S_FALSE (started already) and RPC_E_CHANGED_MODE (started multithreaded by someone
    // else) both leave a thread the component works on.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    g_comThread = thread;
}

HBITMAP NewTopDownBitmap(int width, int height, void** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: the first row is the top one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// Premultiplied pixels over an opaque background: each channel plus the background's share
// that the pixel's alpha leaves.
void LayOver(uint8_t* pixels, size_t count, COLORREF background) {
    const uint32_t back[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    for (size_t i = 0; i < count; ++i) {
        uint8_t* pixel = pixels + i * kBytesPerPixel;
        const uint32_t alpha = pixel[3];
        if (alpha == kOpaque) continue;
        for (int c = 0; c < 3; ++c)
            pixel[c] = (uint8_t)(pixel[c] + (back[c] * (kOpaque - alpha) + kOpaque / 2) / kOpaque);
        pixel[3] = (uint8_t)kOpaque;
    }
}

}  // namespace

DecodeOutcome DecodePicture(const uint8_t* data, size_t size, int boxWidth, int boxHeight,
                            uint32_t maxSide, COLORREF background, DecodedPicture* out) {
    out->bitmap = nullptr;
    out->width = out->height = 0;
    if (!data || size == 0 || size > MAXDWORD) return kDecodeUnreadable;
    StartComOnThisThread();
    Held<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, (void**)&factory.p)))
        return kDecodeUnreadable;
    Held<IWICStream> stream;
    Held<IWICBitmapDecoder> decoder;
    Held<IWICBitmapFrameDecode> frame;
    // The stream only reads the bytes, whatever its signature says.
    if (FAILED(factory->CreateStream(&stream.p)) ||
        FAILED(stream->InitializeFromMemory((BYTE*)data, (DWORD)size)) ||
        FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                                &decoder.p)) ||
        FAILED(decoder->GetFrame(0, &frame.p)))
        return kDecodeUnreadable;
    UINT width = 0, height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0)
        return kDecodeUnreadable;
    if (width > maxSide || height > maxSide) return kDecodeOversized;
    int fitWidth = 0, fitHeight = 0;
    if (!FitPicture(width, height, boxWidth, boxHeight, &fitWidth, &fitHeight))
        return kDecodeUnreadable;

    Held<IWICFormatConverter> converter;
    Held<IWICBitmapScaler> scaler;
    // Fant averages every source pixel into the smaller picture; a picture made larger is
    // interpolated instead.
    const WICBitmapInterpolationMode mode = (UINT)fitWidth < width
                                                ? WICBitmapInterpolationModeFant
                                                : WICBitmapInterpolationModeCubic;
    if (FAILED(factory->CreateFormatConverter(&converter.p)) ||
        FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(factory->CreateBitmapScaler(&scaler.p)) ||
        FAILED(scaler->Initialize(converter.p, (UINT)fitWidth, (UINT)fitHeight, mode)))
        return kDecodeUnreadable;

    void* bits = nullptr;
    HBITMAP bitmap = NewTopDownBitmap(fitWidth, fitHeight, &bits);
    if (!bitmap) return kDecodeUnreadable;
    const UINT stride = (UINT)fitWidth * kBytesPerPixel;
    const UINT bytes = stride * (UINT)fitHeight;
    if (FAILED(scaler->CopyPixels(nullptr, stride, bytes, (BYTE*)bits))) {
        DeleteObject(bitmap);
        return kDecodeUnreadable;
    }
    GdiFlush();
    LayOver((uint8_t*)bits, (size_t)fitWidth * (size_t)fitHeight, background);
    out->bitmap = bitmap;
    out->width = fitWidth;
    out->height = fitHeight;
    return kDecodeShown;
}

void FreeDecodedPicture(DecodedPicture* picture) {
    if (picture->bitmap) DeleteObject(picture->bitmap);
    picture->bitmap = nullptr;
    picture->width = picture->height = 0;
}
