// Sample gains for the output plug-in.
#include "plugins/sample_gain.h"

#include <cstring>

namespace {
const int32_t kUnity = 32768;
int ClampTo(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}
}  // namespace

void ChannelGains(int volume, int pan, int32_t* left, int32_t* right) {
    volume = ClampTo(volume, 0, kVolumeFull);
    pan = ClampTo(pan, -kPanLimit, kPanLimit);
    int32_t base = volume * kUnity / kVolumeFull;
    *left = pan > 0 ? base * (kPanLimit - pan) / kPanLimit : base;
    *right = pan < 0 ? base * (kPanLimit + pan) / kPanLimit : base;
}

void CopyWithGain(uint8_t* dst, const uint8_t* src, uint32_t bytes, int bitsPerSample, int channels,
                  int volume, int pan) {
    int32_t gain[2];
    ChannelGains(volume, channels == 2 ? pan : 0, &gain[0], &gain[1]);
    if (gain[0] == kUnity && gain[1] == kUnity) {
        if (dst != src) memmove(dst, src, bytes);
        return;
    }
    int stereo = channels == 2 ? 1 : 0;
    if (bitsPerSample == 16) {
        uint32_t count = bytes / 2;
        for (uint32_t i = 0; i < count; ++i) {
            int16_t s;
            memcpy(&s, src + 2 * i, 2);
            s = (int16_t)(s * gain[stereo & i] / kUnity);
            memcpy(dst + 2 * i, &s, 2);
        }
    } else if (bitsPerSample == 8) {
        for (uint32_t i = 0; i < bytes; ++i)
            dst[i] = (uint8_t)((src[i] - 128) * gain[stereo & i] / kUnity + 128);
    } else if (dst != src) {
        memmove(dst, src, bytes);  // other sample sizes pass as they are
    }
}

uint32_t BytesToMs(uint64_t bytes, uint32_t bytesPerSecond) {
    return bytesPerSecond ? (uint32_t)(bytes * 1000 / bytesPerSecond) : 0;
}
