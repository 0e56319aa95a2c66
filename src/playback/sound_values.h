// The Sound setup dialog's rules that need no window: the seventeen equalizer presets and the
// value text shown for the slider last moved.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/settings.h"

struct EqualizerPreset {
    const char* name;  // English in both languages
    uint8_t bands[kEqualizerBands];  // on the equalizer scale: 0 +20 dB, 31 0 dB, 63 -20.6 dB
};

const int kEqualizerPresetCount = 17;
// In alphabetical order; a preset carries no preamplifier and does not switch the equalizer on.
extern const EqualizerPreset kEqualizerPresets[kEqualizerPresetCount];

// The loudest volume, which the volume slider shows at its top (position 0); its bottom
// position is this value, silence.
const int kVolumeTop = 255;
// The balance slider runs from -kBalanceSide (all left) to kBalanceSide (all right).
const int kBalanceSide = 127;

// The sliders of the dialog as their values are shown.
enum SoundSlider {
    kVolumeSlider,  // position 0 (top) .. 255, volume 255 - position
    kBalanceSlider,  // position -127 .. 127, the balance itself
    kLevelSlider,  // preamplifier or band, position 0 .. 63 on the equalizer scale
};

// Room for the longest value text ("-100.0%", "-20.6 Db").
const size_t kSoundValueTextSize = 16;

// The value text of a slider at position: the volume (255 - p) x 100 / 255 and the balance
// p x 100 / 127 as "%d.%d%%", a level (31 - p) x 20 / 31 as "%d.%d Db". The whole part is the
// value truncated toward zero and the digit after the point the first decimal of its absolute
// amount, truncated; a negative value keeps its minus sign when its whole part is 0.
void SoundValueText(SoundSlider slider, int position, char* out, size_t size);
