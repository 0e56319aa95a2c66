// The ten-band equalizer and preamplifier of the input plug-in, on 16-bit PCM: one peaking
// filter per band, the bands above the Nyquist frequency left out, samples saturating at the
// 16-bit limits. Values follow the plug-in scale: 0 the highest boost, 31 neutral, 63 the
// deepest cut, (31 - v) x 20 / 31 decibels.
#pragma once
#include <cstdint>

const int kEqualizerBandCount = 10;
const int kEqualizerMaxChannels = 2;
// Centre frequencies of the bands in hertz.
extern const double kEqualizerBandHz[kEqualizerBandCount];

struct EqualizerBand {
    int active;  // 0 when the band is flat or above the Nyquist frequency
    float b0, b1, b2, a1, a2;  // normalised biquad coefficients
    float z1[kEqualizerMaxChannels], z2[kEqualizerMaxChannels];  // filter history
};

struct Equalizer {
    int sampleRate;
    int channels;
    int active;  // 0: samples pass untouched
    float preGain;  // linear gain of the preamplifier
    EqualizerBand bands[kEqualizerBandCount];
};

// Decibels of a band or preamplifier value: (31 - v) x 20 / 31; values above 63 count as 63.
double EqualizerValueDb(int value);
// Prepares a flat equalizer for a stream's format, history cleared.
void EqualizerSetup(Equalizer* eq, int sampleRate, int channels);
// Takes new settings; a band that stays active keeps its history, so a change while playing
// does not click. Off, or everything neutral, lets samples pass untouched.
void EqualizerConfigure(Equalizer* eq, int on, const uint8_t bands[kEqualizerBandCount],
                        int preamp);
// Forgets the filter history (after a seek).
void EqualizerClear(Equalizer* eq);
// Filters frames of interleaved 16-bit samples in place.
void EqualizerProcess(Equalizer* eq, int16_t* samples, uint32_t frames);
