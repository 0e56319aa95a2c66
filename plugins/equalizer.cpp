// Peaking filters after the well-known audio equalizer cookbook formulas (a biquad per band),
// run in single precision in transposed direct form II.
#include "plugins/equalizer.h"

#include <cmath>
#include <cstring>

const double kEqualizerBandHz[kEqualizerBandCount] = {60,   170,  310,   600,   1000,
                                                      3000, 6000, 12000, 14000, 16000};

namespace {

const int kNeutral = 31;
const int kMaxValue = 63;
// Bandwidth of each peak: about an octave, so neighbouring bands overlap smoothly and a band
// leaves frequencies two octaves away alone.
const double kBandQ = 1.41;
// Filter history this small is cleared: denormal numbers would slow the filters to a crawl
// on silence.
const float kDenormalFloor = 1e-15f;
const double kPi = 3.14159265358979323846;

int Clamp(int value) { return value < 0 ? 0 : value > kMaxValue ? kMaxValue : value; }

void SetPeak(EqualizerBand* band, double hz, double sampleRate, double db) {
    double a = std::pow(10.0, db / 40.0);
    double w0 = 2 * kPi * hz / sampleRate;
    double alpha = std::sin(w0) / (2 * kBandQ);
    double a0 = 1 + alpha / a;
    band->b0 = (float)((1 + alpha * a) / a0);
    band->b1 = (float)(-2 * std::cos(w0) / a0);
    band->b2 = (float)((1 - alpha * a) / a0);
    band->a1 = band->b1;
    band->a2 = (float)((1 - alpha / a) / a0);
}

int16_t Saturate(float value) {
    if (value >= 32767.0f) return 32767;
    if (value <= -32768.0f) return -32768;
    return (int16_t)(value < 0 ? value - 0.5f : value + 0.5f);
}

}  // namespace

double EqualizerValueDb(int value) { return (kNeutral - Clamp(value)) * 20.0 / kNeutral; }

void EqualizerSetup(Equalizer* eq, int sampleRate, int channels) {
    memset(eq, 0, sizeof *eq);
    eq->sampleRate = sampleRate;
    eq->channels = channels;
    eq->preGain = 1.0f;
}

void EqualizerConfigure(Equalizer* eq, int on, const uint8_t bands[kEqualizerBandCount],
                        int preamp) {
    eq->active = 0;
    eq->preGain = 1.0f;
    int usable =
        on && eq->sampleRate > 0 && eq->channels >= 1 && eq->channels <= kEqualizerMaxChannels;
    for (int i = 0; i < kEqualizerBandCount; ++i) {
        EqualizerBand* band = &eq->bands[i];
        int value = Clamp(bands[i]);
        int wanted = usable && value != kNeutral && kEqualizerBandHz[i] < eq->sampleRate / 2.0;
        if (!wanted) {
            memset(band, 0, sizeof *band);
            continue;
        }
        SetPeak(band, kEqualizerBandHz[i], eq->sampleRate, EqualizerValueDb(value));
        band->active = 1;
        eq->active = 1;
    }
    if (usable && Clamp(preamp) != kNeutral) {
        eq->preGain = (float)std::pow(10.0, EqualizerValueDb(preamp) / 20.0);
        eq->active = 1;
    }
}

void EqualizerClear(Equalizer* eq) {
    for (EqualizerBand& band : eq->bands) {
        memset(band.z1, 0, sizeof band.z1);
        memset(band.z2, 0, sizeof band.z2);
    }
}

void EqualizerProcess(Equalizer* eq, int16_t* samples, uint32_t frames) {
    if (!eq->active || frames == 0) return;
    // One piece of PCM at a time through a float buffer: each band runs over the whole
    // piece, which keeps its coefficients and history in registers.
    const uint32_t kChunkFrames = 1024;
    float work[kChunkFrames * kEqualizerMaxChannels];
    const int channels = eq->channels;
    for (uint32_t done = 0; done < frames; done += kChunkFrames) {
        uint32_t count = frames - done < kChunkFrames ? frames - done : kChunkFrames;
        int16_t* pcm = samples + (size_t)done * channels;
        uint32_t n = count * (uint32_t)channels;
        for (uint32_t i = 0; i < n; ++i) work[i] = pcm[i] * eq->preGain;
        for (EqualizerBand& band : eq->bands) {
            if (!band.active) continue;
            for (int c = 0; c < channels; ++c) {
                float z1 = band.z1[c], z2 = band.z2[c];
                const float b0 = band.b0, b1 = band.b1, b2 = band.b2, a1 = band.a1, a2 = band.a2;
                for (uint32_t i = (uint32_t)c; i < n; i += (uint32_t)channels) {
                    float x = work[i];
                    float y = b0 * x + z1;
                    z1 = b1 * x - a1 * y + z2;
                    z2 = b2 * x - a2 * y;
                    work[i] = y;
                }
                band.z1[c] = std::fabs(z1) < kDenormalFloor ? 0.0f : z1;
                band.z2[c] = std::fabs(z2) < kDenormalFloor ? 0.0f : z2;
            }
        }
        for (uint32_t i = 0; i < n; ++i) pcm[i] = Saturate(work[i]);
    }
}
