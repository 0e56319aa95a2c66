// The own Layer I and II decoder: bit allocation, scale factors, requantisation and the
// polyphase synthesis filter bank, after the frame layout of MPEG audio.
#include "plugins/mpeg_layer12.h"

#include <cmath>
#include <cstring>

#include "tags/audio_file.h"
#include "tags/byte_order.h"

namespace {

const int kSubbands = 32;
const int kBlock = 64;  // values the synthesis filter makes of each slot of 32 subband samples
const uint32_t kHistory = 1024;  // sixteen blocks
const uint32_t kHistoryMask = kHistory - 1;
const int kWindowTaps = 512;
const int kSlotsLayer1 = 12;  // slots of 32 subband samples in a Layer I frame
const int kGranules = 12;  // granules of three slots in a Layer II frame
const int kSlotsPerGranule = 3;
const int kMaxSlots = kGranules * kSlotsPerGranule;
const int kParts = 3;  // thirds of a Layer II frame, four granules each: a scale factor each
const int kGranulesPerPart = kGranules / kParts;

const int kBoundStep = 4;  // joint stereo shares the subbands from 4, 8, 12 or 16 up
const uint32_t kCrcBytes = 2;  // after the header of a protected frame

// Layer I: four bits of allocation per subband, code 15 forbidden; allocation a means a + 1
// bits per sample.
const int kLayer1AllocationBits = 4;
const uint32_t kLayer1Forbidden = 15;
// Scale factors: six-bit indexes into 2^(1 - i/3); 63 lies outside the table and counts as
// silence.
const int kScaleFactorBits = 6;
const uint32_t kScaleFactorCount = 63;
// Layer II scale factor selection: which of the parts of a frame share a scale factor.
const int kScfsiBits = 2;
enum ScaleFactorSelection {
    kThreeFactors = 0,
    kFirstTwoShared = 1,
    kOneFactor = 2,
    kLastTwoShared = 3
};

// Layer II quantisation: the number of steps each allocation code stands for, per subband,
// from the allocation tables; 0 is "nothing sent". 3, 5 and 9 steps send three samples as one
// grouped code.
const uint16_t kStepsA0[16] = {0,   3,    7,    15,   31,   63,    127,   255,
                               511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
const uint16_t kStepsA1[16] = {0,   3,   5,   7,    9,    15,   31,   63,
                               127, 255, 511, 1023, 2047, 4095, 8191, 65535};
const uint16_t kStepsA2[8] = {0, 3, 5, 7, 9, 15, 31, 65535};
const uint16_t kStepsA3[4] = {0, 3, 5, 65535};
const uint16_t kStepsC0[16] = {0,   3,   5,    9,    15,   31,   63,    127,
                               255, 511, 1023, 2047, 4095, 8191, 16383, 32767};
const uint16_t kStepsC1[8] = {0, 3, 5, 9, 15, 31, 63, 127};
const uint16_t kStepsLsf0[16] = {0,   3,   5,   7,    9,    15,   31,   63,
                                 127, 255, 511, 1023, 2047, 4095, 8191, 16383};
const uint16_t kStepsLsf2[4] = {0, 3, 5, 9};

// The steps of one row and the width of the allocation code that picks among them.
struct StepsRow {
    const uint16_t* steps;
    int codeBits;  // log2 of the row's length
};
const StepsRow kRowA0 = {kStepsA0, 4}, kRowA1 = {kStepsA1, 4}, kRowA2 = {kStepsA2, 3},
               kRowA3 = {kStepsA3, 2}, kRowC0 = {kStepsC0, 4}, kRowC1 = {kStepsC1, 3},
               kRowLsf0 = {kStepsLsf0, 4}, kRowLsf2 = {kStepsLsf2, 2};

// One allocation table: runs of subbands that share a row, up to the last subband it codes.
struct AllocationTable {
    int sbLimit;
    struct {
        int lastSubband;
        StepsRow row;
    } runs[4];
};
// MPEG-1 at 56 to 80 kbit/s a channel (and above at 48 kHz).
const AllocationTable kTableA = {27, {{2, kRowA0}, {10, kRowA1}, {22, kRowA2}, {26, kRowA3}}};
// MPEG-1 from 96 kbit/s a channel at 44.1 and 32 kHz.
const AllocationTable kTableB = {30, {{2, kRowA0}, {10, kRowA1}, {22, kRowA2}, {29, kRowA3}}};
// MPEG-1 up to 48 kbit/s a channel at 44.1 and 48 kHz.
const AllocationTable kTableC = {8, {{1, kRowC0}, {7, kRowC1}}};
// MPEG-1 up to 48 kbit/s a channel at 32 kHz.
const AllocationTable kTableD = {12, {{1, kRowC0}, {11, kRowC1}}};
// MPEG-2 and 2.5 at every rate.
const AllocationTable kTableLsf = {30, {{3, kRowLsf0}, {10, kRowC1}, {29, kRowLsf2}}};

// The row of a subband below the table's limit.
const StepsRow& RowOf(const AllocationTable& table, int sb) {
    int run = 0;
    while (table.runs[run].lastSubband < sb) ++run;
    return table.runs[run].row;
}

// Bit rates a channel that bound the MPEG-1 tables.
const uint32_t kLowRateTop = 48000;  // tables C and D up to here
const uint32_t kMidRateTop = 80000;  // table A up to here, table B above (but at 48 kHz)
const uint32_t kRateOfTableD = 32000, kRateWithoutTableB = 48000;

// Grouped codes: steps, code width.
const struct {
    uint16_t steps;
    uint8_t bits;
} kGrouped[] = {{3, 5}, {5, 7}, {9, 10}};

// The synthesis window: every coefficient is a multiple of 2^-16; these are the multiples,
// eight to a line, a block of 64 to eight lines.
// clang-format off
const int32_t kWindow[kWindowTaps] = {
    0, -1, -1, -1, -1, -1, -1, -2,
    -2, -2, -2, -3, -3, -4, -4, -5,
    -5, -6, -7, -7, -8, -9, -10, -11,
    -13, -14, -16, -17, -19, -21, -24, -26,
    -29, -31, -35, -38, -41, -45, -49, -53,
    -58, -63, -68, -73, -79, -85, -91, -97,
    -104, -111, -117, -125, -132, -139, -147, -154,
    -161, -169, -176, -183, -190, -196, -202, -208,
    213, 218, 222, 225, 227, 228, 228, 227,
    224, 221, 215, 208, 200, 189, 177, 163,
    146, 127, 106, 83, 57, 29, -2, -36,
    -72, -111, -153, -197, -244, -294, -347, -401,
    -459, -519, -581, -645, -711, -779, -848, -919,
    -991, -1064, -1137, -1210, -1283, -1356, -1428, -1498,
    -1567, -1634, -1698, -1759, -1817, -1870, -1919, -1962,
    -2001, -2032, -2057, -2075, -2085, -2087, -2080, -2063,
    2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535,
    1414, 1280, 1131, 970, 794, 605, 402, 185,
    -45, -288, -545, -814, -1095, -1388, -1692, -2006,
    -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788,
    -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597,
    -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585,
    -9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750,
    -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
    6574, 5959, 5288, 4561, 3776, 2935, 2037, 1082,
    70, -998, -2122, -3300, -4533, -5818, -7154, -8540,
    -9975, -11455, -12980, -14548, -16155, -17799, -19478, -21189,
    -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
    -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137,
    -51853, -53534, -55178, -56778, -58333, -59838, -61289, -62684,
    -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420,
    -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992,
    75038, 74992, 74856, 74630, 74313, 73908, 73415, 72835,
    72169, 71420, 70590, 69679, 68692, 67629, 66494, 65290,
    64019, 62684, 61289, 59838, 58333, 56778, 55178, 53534,
    51853, 50137, 48390, 46617, 44821, 43006, 41176, 39336,
    37489, 35640, 33791, 31947, 30112, 28289, 26482, 24694,
    22929, 21189, 19478, 17799, 16155, 14548, 12980, 11455,
    9975, 8540, 7154, 5818, 4533, 3300, 2122, 998,
    -70, -1082, -2037, -2935, -3776, -4561, -5288, -5959,
    6574, 7134, 7640, 8092, 8492, 8840, 9139, 9389,
    9592, 9750, 9863, 9935, 9966, 9959, 9916, 9838,
    9727, 9585, 9416, 9219, 8998, 8755, 8491, 8209,
    7910, 7597, 7271, 6935, 6589, 6237, 5879, 5517,
    5153, 4788, 4425, 4063, 3705, 3351, 3004, 2663,
    2330, 2006, 1692, 1388, 1095, 814, 545, 288,
    45, -185, -402, -605, -794, -970, -1131, -1280,
    -1414, -1535, -1644, -1739, -1822, -1893, -1952, -2000,
    2037, 2063, 2080, 2087, 2085, 2075, 2057, 2032,
    2001, 1962, 1919, 1870, 1817, 1759, 1698, 1634,
    1567, 1498, 1428, 1356, 1283, 1210, 1137, 1064,
    991, 919, 848, 779, 711, 645, 581, 519,
    459, 401, 347, 294, 244, 197, 153, 111,
    72, 36, 2, -29, -57, -83, -106, -127,
    -146, -163, -177, -189, -200, -208, -215, -221,
    -224, -227, -228, -228, -227, -225, -222, -218,
    213, 208, 202, 196, 190, 183, 176, 169,
    161, 154, 147, 139, 132, 125, 117, 111,
    104, 97, 91, 85, 79, 73, 68, 63,
    58, 53, 49, 45, 41, 38, 35, 31,
    29, 26, 24, 21, 19, 17, 16, 14,
    13, 11, 10, 9, 8, 7, 7, 6,
    5, 5, 4, 4, 3, 3, 2, 2,
    2, 2, 1, 1, 1, 1, 1, 1,
};
// clang-format on
const float kWindowUnit = 1.0f / 65536;

// Halvings of the matrixing's cosine transform: 32, 16, 8, 4 and 2 points.
const int kDctLevels = 5;

// Tables built once: the window as floats, the factors of the cosine transform and the scale
// factors.
struct Tables {
    float window[kWindowTaps];
    // dctFactor[level][k] = 1 / (2 cos(pi (2k + 1) / (2n))) for the n = 32 >> level points.
    float dctFactor[kDctLevels][kSubbands / 2];
    float scaleFactor[kScaleFactorCount + 1];
    Tables() {
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < kWindowTaps; ++i) window[i] = (float)kWindow[i] * kWindowUnit;
        for (int level = 0; level < kDctLevels; ++level) {
            int n = kSubbands >> level;
            for (int k = 0; k < n / 2; ++k)
                dctFactor[level][k] = (float)(0.5 / std::cos(pi * (2 * k + 1) / (2 * n)));
        }
        for (uint32_t i = 0; i < kScaleFactorCount; ++i)
            scaleFactor[i] = (float)std::exp2(1.0 - i / 3.0);
        scaleFactor[kScaleFactorCount] = 0;
    }
};

const Tables& TablesOnce() {
    static const Tables tables;
    return tables;
}

// Reads the frame's bits; a read past its end gives zeros and marks the frame overrun.
struct BitReader {
    const uint8_t* data;
    uint32_t bytes;
    uint32_t at, end;  // bit positions
    int overrun;
};

uint32_t ReadBits(BitReader* r, int count) {
    if ((uint32_t)count > r->end - r->at) {
        r->overrun = 1;
        r->at = r->end;
        return 0;
    }
    uint32_t byte = r->at >> 3, skip = r->at & 7, window = 0;
    for (uint32_t i = 0; i < 3; ++i)
        window = window << 8 | (byte + i < r->bytes ? r->data[byte + i] : 0);
    r->at += (uint32_t)count;
    return window >> (24 - skip - (uint32_t)count) & ((1u << count) - 1);
}

// A code of a quantiser with that many steps, as a fraction of the scale factor.
inline float Requantise(uint32_t code, uint32_t steps) {
    return (float)(2 * (int32_t)code - (int32_t)(steps - 1)) / (float)steps;
}

// Subband samples of one frame: [channel][slot][subband].
typedef float Samples[kLayer12MaxChannels][kMaxSlots][kSubbands];

int ReadLayer1(BitReader* r, int channels, int bound, Samples& out) {
    const Tables& t = TablesOnce();
    uint32_t allocation[kLayer12MaxChannels][kSubbands] = {};
    float scale[kLayer12MaxChannels][kSubbands] = {};
    for (int sb = 0; sb < kSubbands; ++sb) {
        int coded = sb < bound ? channels : 1;
        for (int ch = 0; ch < coded; ++ch) {
            uint32_t a = ReadBits(r, kLayer1AllocationBits);
            if (a == kLayer1Forbidden) return 0;
            allocation[ch][sb] = a;
        }
        if (coded < channels) allocation[1][sb] = allocation[0][sb];
    }
    for (int sb = 0; sb < kSubbands; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (allocation[ch][sb]) scale[ch][sb] = t.scaleFactor[ReadBits(r, kScaleFactorBits)];
    for (int slot = 0; slot < kSlotsLayer1; ++slot) {
        for (int sb = 0; sb < kSubbands; ++sb) {
            int coded = sb < bound ? channels : 1;
            for (int ch = 0; ch < coded; ++ch) {
                uint32_t a = allocation[ch][sb];
                if (!a) continue;
                int bits = (int)a + 1;
                float v = Requantise(ReadBits(r, bits), (1u << bits) - 1);
                out[ch][slot][sb] = v * scale[ch][sb];
                if (coded < channels) out[1][slot][sb] = v * scale[1][sb];
            }
        }
    }
    return !r->overrun;
}

const AllocationTable& TableOf(const MpegInfo& m, int channels) {
    if (m.versionCode != kMpeg1) return kTableLsf;
    uint32_t perChannel = m.bitRate / (uint32_t)channels;
    if (perChannel <= kLowRateTop) return m.sampleRate == kRateOfTableD ? kTableD : kTableC;
    if (perChannel <= kMidRateTop || m.sampleRate == kRateWithoutTableB) return kTableA;
    return kTableB;
}

// Reads the three codes of one subband in one granule; 0 when a grouped code is impossible.
int ReadTriple(BitReader* r, uint32_t steps, uint32_t codes[kSlotsPerGranule]) {
    for (const auto& g : kGrouped) {
        if (g.steps != steps) continue;
        uint32_t word = ReadBits(r, g.bits);
        for (int i = 0; i < kSlotsPerGranule; ++i) {
            codes[i] = word % steps;
            word /= steps;
        }
        return word == 0;
    }
    int bits = 0;
    while ((1u << bits) <= steps) ++bits;  // steps is 2^bits - 1
    for (int i = 0; i < kSlotsPerGranule; ++i) codes[i] = ReadBits(r, bits);
    return 1;
}

int ReadLayer2(BitReader* r, const AllocationTable& table, int channels, int bound, Samples& out) {
    const Tables& t = TablesOnce();
    const int sbLimit = table.sbLimit;
    if (bound > sbLimit) bound = sbLimit;
    uint32_t steps[kLayer12MaxChannels][kSubbands] = {};
    uint32_t selection[kLayer12MaxChannels][kSubbands] = {};
    float scale[kLayer12MaxChannels][kSubbands][kParts] = {};
    for (int sb = 0; sb < sbLimit; ++sb) {
        const StepsRow& row = RowOf(table, sb);
        int coded = sb < bound ? channels : 1;
        for (int ch = 0; ch < coded; ++ch) steps[ch][sb] = row.steps[ReadBits(r, row.codeBits)];
        if (coded < channels) steps[1][sb] = steps[0][sb];
    }
    for (int sb = 0; sb < sbLimit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (steps[ch][sb]) selection[ch][sb] = ReadBits(r, kScfsiBits);
    for (int sb = 0; sb < sbLimit; ++sb) {
        for (int ch = 0; ch < channels; ++ch) {
            if (!steps[ch][sb]) continue;
            float* s = scale[ch][sb];
            switch (selection[ch][sb]) {
                case kThreeFactors:
                    for (int i = 0; i < kParts; ++i)
                        s[i] = t.scaleFactor[ReadBits(r, kScaleFactorBits)];
                    break;
                case kFirstTwoShared:
                    s[0] = s[1] = t.scaleFactor[ReadBits(r, kScaleFactorBits)];
                    s[2] = t.scaleFactor[ReadBits(r, kScaleFactorBits)];
                    break;
                case kOneFactor:
                    s[0] = s[1] = s[2] = t.scaleFactor[ReadBits(r, kScaleFactorBits)];
                    break;
                default:  // kLastTwoShared
                    s[0] = t.scaleFactor[ReadBits(r, kScaleFactorBits)];
                    s[1] = s[2] = t.scaleFactor[ReadBits(r, kScaleFactorBits)];
                    break;
            }
        }
    }
    for (int gr = 0; gr < kGranules; ++gr) {
        int part = gr / kGranulesPerPart;
        for (int sb = 0; sb < sbLimit; ++sb) {
            int coded = sb < bound ? channels : 1;
            for (int ch = 0; ch < coded; ++ch) {
                uint32_t n = steps[ch][sb];
                if (!n) continue;
                uint32_t codes[kSlotsPerGranule];
                if (!ReadTriple(r, n, codes)) return 0;
                for (int i = 0; i < kSlotsPerGranule; ++i) {
                    int slot = gr * kSlotsPerGranule + i;
                    float v = Requantise(codes[i], n);
                    out[ch][slot][sb] = v * scale[ch][sb][part];
                    if (coded < channels) out[1][slot][sb] = v * scale[1][sb][part];
                }
            }
        }
        if (r->overrun) return 0;
    }
    return !r->overrun;
}

// out[m] = sum of in[k] cos(pi m (2k + 1) / (2n)) for m < n, n a power of two up to 32, in
// halves: the even outputs are the transform of in folded onto its first half, the odd ones
// come in neighbouring pairs from the transform of the differences scaled by factors[0].
void Dct(const float* in, float* out, int n, const float (*factors)[kSubbands / 2]) {
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    const int h = n / 2;
    float sum[kSubbands / 2], difference[kSubbands / 2], even[kSubbands / 2], odd[kSubbands / 2];
    for (int k = 0; k < h; ++k) {
        sum[k] = in[k] + in[n - 1 - k];
        difference[k] = (in[k] - in[n - 1 - k]) * factors[0][k];
    }
    Dct(sum, even, h, factors + 1);
    Dct(difference, odd, h, factors + 1);
    for (int p = 0; p < h; ++p) {
        out[2 * p] = even[p];
        out[2 * p + 1] = odd[p] + (p + 1 < h ? odd[p + 1] : 0.0f);
    }
}

// One slot of the synthesis filter: 32 subband samples in, 32 PCM samples out, in full
// scale 1.
void Synthesise(Layer12Decoder* d, int ch, const float* subband, float* pcm) {
    const Tables& t = TablesOnce();
    // The matrixing, in the half the symmetries leave: x[m] = sum S[k] cos(m (2k+1) pi / 64)
    // for m < 32; x[32] is 0, x[64 - m] = -x[m] and x[64 + m] = -x[m].
    float x[kSubbands];
    Dct(subband, x, kSubbands, t.dctFactor);
    uint32_t at = (d->newest[ch] - kBlock) & kHistoryMask;
    d->newest[ch] = at;
    float* v = d->history[ch] + at;
    // v[i] = x[16 + i] for the 64 values of the new block.
    for (int i = 0; i < 16; ++i) v[i] = x[16 + i];
    v[16] = 0;
    for (int i = 17; i < 48; ++i) v[i] = -x[48 - i];
    for (int i = 48; i < kBlock; ++i) v[i] = -x[i - 48];
    // The second copy, so that reads from at run on without wrapping.
    float* twin = d->history[ch] + at + kHistory;
    memcpy(twin, v, kBlock * sizeof(float));
    // Each output sums 16 values of the window: from every 128 of the history the first 32
    // and the last 32, against consecutive stretches of 32 coefficients.
    const float* w = t.window;
    float sum[kSubbands] = {};
    for (int p = 0; p < 8; ++p) {
        const float *first = v + 128 * p, *last = first + 96;
        const float *wFirst = w + 64 * p, *wLast = wFirst + 32;
        for (int j = 0; j < kSubbands; ++j) sum[j] += first[j] * wFirst[j] + last[j] * wLast[j];
    }
    memcpy(pcm, sum, sizeof sum);
}

inline int16_t ToPcm(float v) {
    float scaled = v * 32768.0f;
    if (scaled >= 32767.0f) return 32767;
    if (scaled <= -32768.0f) return -32768;
    return (int16_t)std::lrint(scaled);
}

}  // namespace

void Layer12Reset(Layer12Decoder* d) { memset(d, 0, sizeof *d); }

int Layer12DecodeFrame(Layer12Decoder* d, const uint8_t* frame, uint32_t size, int channels,
                       int16_t* pcm, uint32_t* samples) {
    *samples = 0;
    if (!d || !frame || !pcm || size < kFrameHeaderBytes || channels < 1 ||
        channels > kLayer12MaxChannels)
        return kLayer12NotDecodable;
    MpegInfo m;
    int length = DecodeFrameHeader(Be32(frame), &m);
    if (length <= 0 || (m.layer != 1 && m.layer != 2)) return kLayer12NotDecodable;
    const int frameChannels = m.channelMode == kSingleChannel ? 1 : 2;
    const int bound =
        m.channelMode == kJointStereo ? kBoundStep * (m.modeExtension + 1) : kSubbands;
    static_assert(sizeof(Samples) < 16384, "the subband samples live on the stack");
    Samples subband;
    memset(subband, 0, sizeof subband);
    BitReader r = {frame, size < (uint32_t)length ? size : (uint32_t)length,
                   (kFrameHeaderBytes + (m.isProtected ? kCrcBytes : 0)) * 8, (uint32_t)length * 8,
                   0};
    int slots = m.layer == 1 ? kSlotsLayer1 : kMaxSlots;
    int good = 0;
    if ((uint32_t)length <= size) {
        if (m.layer == 1) {
            good = ReadLayer1(&r, frameChannels, bound, subband);
        } else {
            good = ReadLayer2(&r, TableOf(m, frameChannels), frameChannels, bound, subband);
        }
    }
    if (!good) memset(subband, 0, sizeof subband);
    float out[kLayer12MaxChannels][kSubbands];
    for (int slot = 0; slot < slots; ++slot) {
        for (int ch = 0; ch < frameChannels; ++ch) Synthesise(d, ch, subband[ch][slot], out[ch]);
        int16_t* to = pcm + (size_t)slot * kSubbands * channels;
        for (int j = 0; j < kSubbands; ++j) {
            if (channels == frameChannels) {
                for (int ch = 0; ch < channels; ++ch) to[j * channels + ch] = ToPcm(out[ch][j]);
            } else if (channels == 2) {  // a mono frame heard on both sides
                to[2 * j] = to[2 * j + 1] = ToPcm(out[0][j]);
            } else {  // two channels into one
                to[j] = ToPcm((out[0][j] + out[1][j]) * 0.5f);
            }
        }
    }
    *samples = (uint32_t)slots * kSubbands;
    return good ? kLayer12Decoded : kLayer12Damaged;
}
