#include "playback/sound_values.h"

#include <cstdio>

const EqualizerPreset kEqualizerPresets[kEqualizerPresetCount] = {
    {"Classical", {31, 31, 31, 31, 31, 31, 43, 43, 43, 47}},
    {"Club", {31, 31, 25, 22, 22, 22, 25, 31, 31, 31}},
    {"Dance", {16, 20, 28, 31, 31, 40, 43, 43, 31, 31}},
    {"Full Bass", {16, 16, 16, 22, 29, 38, 45, 48, 49, 49}},
    {"Full Bass and Treble", {20, 22, 31, 43, 39, 29, 18, 14, 12, 12}},
    {"Full Treble", {47, 47, 47, 38, 27, 14, 6, 6, 6, 6}},
    {"Headphones", {24, 14, 23, 37, 35, 29, 24, 16, 11, 8}},
    {"Large hall", {14, 14, 22, 22, 31, 39, 39, 39, 31, 31}},
    {"Live", {39, 31, 25, 23, 22, 22, 25, 27, 27, 28}},
    {"Party", {20, 20, 31, 31, 31, 31, 31, 31, 20, 20}},
    {"Pop", {34, 24, 20, 19, 23, 33, 35, 35, 34, 34}},
    {"Reggae", {31, 31, 31, 40, 31, 20, 20, 31, 31, 31}},
    {"Rock", {19, 24, 40, 44, 37, 25, 17, 14, 14, 14}},
    {"Ska", {35, 39, 38, 31, 25, 29, 17, 16, 14, 17}},
    {"Soft", {24, 29, 33, 35, 33, 25, 18, 16, 14, 12}},
    {"Soft Rock", {25, 25, 28, 31, 38, 40, 37, 31, 27, 17}},
    {"Techno", {19, 22, 31, 40, 39, 31, 19, 16, 16, 17}},
};

namespace {

const int kPercent = 100;
const int kLevelNeutral = 31;
const int kLevelDecibels = 20;  // a level of 0 is +20 dB

}  // namespace

void SoundValueText(SoundSlider slider, int position, char* out, size_t size) {
    // The value is numerator / denominator; its digits come from exact integer division, which
    // truncates as the shown value does.
    long numerator = 0, denominator = 1;
    const char* unit = "%";
    switch (slider) {
        case kVolumeSlider:
            numerator = (long)(kVolumeTop - position) * kPercent;
            denominator = kVolumeTop;
            break;
        case kBalanceSlider:
            numerator = (long)position * kPercent;
            denominator = kBalanceSide;
            break;
        case kLevelSlider:
            numerator = (long)(kLevelNeutral - position) * kLevelDecibels;
            denominator = kLevelNeutral;
            unit = " Db";
            break;
    }
    const long amount = numerator < 0 ? -numerator : numerator;
    const long tenths = amount * 10 / denominator;
    std::snprintf(out, size, "%s%ld.%ld%s", numerator < 0 ? "-" : "", tenths / 10, tenths % 10,
                  unit);
}
