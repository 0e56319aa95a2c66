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

// Whether this file started COM on the calling thread; it stays started until the thread ends.
thread_local bool t_comStarted = false;

void StartComOnThisThread() {
    if (t_comStarted) return;
    // S_FALSE (started already) and RPC_E_CHANGED_MODE (started in the other mode by someone
    // else) both leave a thread the component works on.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    t_comStarted = true;
}

// The component's interface of a decoder that scales while it decodes, as the system declares
// it; the cross compiler's headers lack it.
struct SourceTransform : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height,
                                                 WICPixelFormatGUID* format,
                                                 WICBitmapTransformOptions transform, UINT stride,
                                                 UINT bytes, BYTE* pixels) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform,
                                                           BOOL* supported) = 0;
};
const IID kIidSourceTransform = {
    0x3b16811b, 0x6a43, 0x4ec9, {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}};

// The reductions a decoder may offer while it decodes (a JPEG decoder's 1/2, 1/4 and 1/8),
// the strongest first.
const UINT kReductions[] = {8, 4, 2};

// Bytes a row of width pixels takes in a bitmap of format, rows aligned to four bytes; 0 for a
// format not asked of a decoder here.
UINT RowBytes(const WICPixelFormatGUID& format, UINT width) {
    UINT bits = 0;
    if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) ||
        IsEqualGUID(format, GUID_WICPixelFormat32bppBGR) ||
        IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA))
        bits = 32;
    else if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        bits = 24;
    else if (IsEqualGUID(format, GUID_WICPixelFormat8bppGray))
        bits = 8;
    if (!bits || width > (MAXDWORD - 31) / bits) return 0;
    return ((width * bits + 31) / 32) * 4;
}

// The frame's pixels as its decoder gives them already reduced to the smallest size that still
// covers fitWidth x fitHeight, so that a picture of many megapixels is never decoded whole for a
// box of a few hundred pixels; nullptr when the decoder cannot reduce (the frame is then
// decoded whole) or nothing would be gained.
IWICBitmapSource* ReducedWhileDecoding(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame,
                                       UINT width, UINT height, UINT fitWidth, UINT fitHeight) {
    Held<SourceTransform> transform;
    if (FAILED(frame->QueryInterface(kIidSourceTransform, (void**)&transform.p)))
        return nullptr;
    for (UINT reduction : kReductions) {
        UINT reducedWidth = (width + reduction - 1) / reduction;
        UINT reducedHeight = (height + reduction - 1) / reduction;
        if (reducedWidth < fitWidth || reducedHeight < fitHeight) continue;
        if (FAILED(transform->GetClosestSize(&reducedWidth, &reducedHeight))) return nullptr;
        if (reducedWidth >= width || reducedWidth < fitWidth || reducedHeight < fitHeight) continue;
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
        if (FAILED(transform->GetClosestPixelFormat(&format))) return nullptr;
        const UINT stride = RowBytes(format, reducedWidth);
        if (!stride || reducedHeight > MAXDWORD / stride) return nullptr;
        const UINT bytes = stride * reducedHeight;
        BYTE* pixels = (BYTE*)HeapAlloc(GetProcessHeap(), 0, bytes);
        if (!pixels) return nullptr;
        IWICBitmap* bitmap = nullptr;
        if (SUCCEEDED(transform->CopyPixels(nullptr, reducedWidth, reducedHeight, &format,
                                            WICBitmapTransformRotate0, stride, bytes, pixels)))
            factory->CreateBitmapFromMemory(reducedWidth, reducedHeight, format, stride, bytes,
                                            pixels, &bitmap);
        HeapFree(GetProcessHeap(), 0, pixels);
        return bitmap;
    }
    return nullptr;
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

    Held<IWICBitmapSource> reduced;
    reduced.p = ReducedWhileDecoding(factory.p, frame.p, width, height, (UINT)fitWidth,
                                     (UINT)fitHeight);
    IWICBitmapSource* source = reduced.p ? reduced.p : (IWICBitmapSource*)frame.p;
    UINT sourceWidth = width, sourceHeight = height;
    if (reduced.p && FAILED(reduced->GetSize(&sourceWidth, &sourceHeight)))
        return kDecodeUnreadable;
    Held<IWICFormatConverter> converter;
    Held<IWICBitmapScaler> scaler;
    // Fant averages every source pixel into the smaller picture; a picture made larger is
    // interpolated instead.
    const WICBitmapInterpolationMode mode = (UINT)fitWidth < sourceWidth
                                                ? WICBitmapInterpolationModeFant
                                                : WICBitmapInterpolationModeCubic;
    if (FAILED(factory->CreateFormatConverter(&converter.p)) ||
        FAILED(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA,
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
