// Volume and balance of the output plug-in, applied to the samples themselves (a device's own
// volume is per device and not there on every device), and the byte-time arithmetic of a PCM
// stream. Free of platform calls, so it is tested natively.
#pragma once
#include <cstdint>

const int kVolumeFull = 255;
const int kPanLimit = 128;

// Gains in 1/32768 for the left and right channel: volume 0 .. 255 scales both linearly, pan
// -128 .. 128 lowers the opposite side (negative pan keeps the left channel). Values outside
// their ranges are clamped.
void ChannelGains(int volume, int pan, int32_t* left, int32_t* right);
// Copies bytes of interleaved PCM (8-bit unsigned or 16-bit signed) from src to dst with the
// gains applied; a mono stream takes the volume only. dst and src may be the same.
void CopyWithGain(uint8_t* dst, const uint8_t* src, uint32_t bytes, int bitsPerSample, int channels,
                  int volume, int pan);
// Milliseconds that bytes of PCM last at bytesPerSecond; 0 for a rate of 0.
uint32_t BytesToMs(uint64_t bytes, uint32_t bytesPerSecond);
