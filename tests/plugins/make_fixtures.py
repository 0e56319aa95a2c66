#!/usr/bin/env python3
"""Makes the audio files the plug-in tests and the playback benchmark play: generated signals
encoded by Debian's lame (MPEG Layer III) and twolame (Layer II), and Layer I files written
here (Debian has no Layer I encoder).

usage: make_fixtures.py OUTDIR            the test files
       make_fixtures.py OUTDIR --bench    also long.mp3 (60 s at 128 kbit/s) and long.mp2
       make_fixtures.py OUTDIR --decoder  the small Layer I and II files the decoder's tests
                                          compare with the signals they were made from, and
                                          signals.txt, which names those signals

The plug-in test signals are 44100 Hz stereo. The chirp files carry their time in their pitch:
the frequency rises by CHIRP_RATE Hz per second from CHIRP_START, so a test can tell where in
the file a piece of decoded sound comes from. The decoder's files (committed in
tests/fixtures/layer12, remade by --decoder) cover every sampling rate of MPEG-1, -2 and
Layer I of 2.5, every channel mode and the four MPEG-1 Layer II allocation tables; each
channel carries a sum of tones, written into signals.txt as "name rate samples" and one
"hz:amplitude,..." list per channel.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
CHIRP_START = 200.0
CHIRP_RATE = 1200.0
CHIRP_SECONDS = 3.0
LONG_VBR_REPEATS = 100  # vbr_long.mp3: five minutes


def write_wav_channels(path, rate, signals, samples):
    """One function of time per channel, written as 16-bit PCM."""
    frames = bytearray()
    for n in range(samples):
        for signal in signals:
            frames += struct.pack('<h', max(-32768, min(32767, int(round(signal(n / rate) *
                                                                         32767)))))
    with wave.open(path, 'wb') as w:
        w.setnchannels(len(signals))
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def write_wav(path, seconds, sample):
    """sample(t) -> value in -1..1, written to both channels as 16-bit PCM."""
    frames = bytearray()
    for n in range(int(seconds * RATE)):
        v = max(-32768, min(32767, int(round(sample(n / RATE) * 32767))))
        frames += struct.pack('<hh', v, v)
    with wave.open(path, 'wb') as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def chirp(t):
    phase = 2 * math.pi * (CHIRP_START * t + CHIRP_RATE * t * t / 2)
    return 0.5 * math.sin(phase)


def tone(hz, amplitude):
    return lambda t: amplitude * math.sin(2 * math.pi * hz * t)


def tones(parts):
    """A sum of tones, (hz, amplitude) each."""
    return lambda t: sum(a * math.sin(2 * math.pi * hz * t) for hz, a in parts)


def music(t):
    """Something that keeps a VBR encoder busy: a chord that wanders, and a little noise."""
    base = 110 * (1 + (int(t) % 5) / 4)
    v = sum(0.15 * math.sin(2 * math.pi * base * k * t) for k in (1, 1.5, 2, 3))
    return v + 0.05 * math.sin(t * 12345.678 * math.sin(t * 7.1))


# The analysis window of the MPEG audio filter bank in units of 2^-21, its first 257
# coefficients; the rest mirror them: C[512 - i] = C[i] for i a multiple of 64, else -C[i].
WINDOW_HALF = [
    0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3,
    -3, -4, -4, -5, -5, -6, -7, -7, -8, -9, -10, -11,
    -13, -14, -16, -17, -19, -21, -24, -26, -29, -31, -35, -38,
    -41, -45, -49, -53, -58, -63, -68, -73, -79, -85, -91, -97,
    -104, -111, -117, -125, -132, -139, -147, -154, -161, -169, -176, -183,
    -190, -196, -202, -208, 213, 218, 222, 225, 227, 228, 228, 227,
    224, 221, 215, 208, 200, 189, 177, 163, 146, 127, 106, 83,
    57, 29, -2, -36, -72, -111, -153, -197, -244, -294, -347, -401,
    -459, -519, -581, -645, -711, -779, -848, -919, -991, -1064, -1137, -1210,
    -1283, -1356, -1428, -1498, -1567, -1634, -1698, -1759, -1817, -1870, -1919, -1962,
    -2001, -2032, -2057, -2075, -2085, -2087, -2080, -2063, 2037, 2000, 1952, 1893,
    1822, 1739, 1644, 1535, 1414, 1280, 1131, 970, 794, 605, 402, 185,
    -45, -288, -545, -814, -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351,
    -3705, -4063, -4425, -4788, -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597,
    -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585, -9727, -9838, -9916, -9959,
    -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
    6574, 5959, 5288, 4561, 3776, 2935, 2037, 1082, 70, -998, -2122, -3300,
    -4533, -5818, -7154, -8540, -9975, -11455, -12980, -14548, -16155, -17799, -19478, -21189,
    -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640, -37489, -39336, -41176, -43006,
    -44821, -46617, -48390, -50137, -51853, -53534, -55178, -56778, -58333, -59838, -61289, -62684,
    -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908,
    -74313, -74630, -74856, -74992, 75038,
]
SUBBANDS = 32
SCALE_FACTORS = [2.0 * 2 ** (-i / 3) for i in range(63)]
# Header codes: the version field, and the sampling rates of each version by index.
VERSIONS = {10: 3, 20: 2, 25: 0}
RATES = {10: (44100, 48000, 32000), 20: (22050, 24000, 16000), 25: (11025, 12000, 8000)}
LAYER1_BITRATES = {10: (32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448),
                   20: (32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256)}
MODES = {'stereo': 0, 'joint': 1, 'dual': 2, 'mono': 3}


def analysis_window():
    c = WINDOW_HALF + [0] * (512 - len(WINDOW_HALF))
    for i in range(len(WINDOW_HALF), 512):
        c[i] = WINDOW_HALF[512 - i] if i % 64 == 0 else -WINDOW_HALF[512 - i]
    return [v / 2 ** 21 for v in c]


class Analysis:
    """The encoder's polyphase filter bank of one channel: 32 samples in, 32 subband samples
    out, as MPEG audio describes it."""

    def __init__(self):
        self.window = analysis_window()
        self.history = [0.0] * 512
        self.matrix = [[math.cos((2 * i + 1) * (k - 16) * math.pi / 64) for k in range(64)]
                       for i in range(SUBBANDS)]

    def run(self, samples):
        """samples: the next 32, oldest first."""
        self.history = samples[::-1] + self.history[:480]
        z = [c * x for c, x in zip(self.window, self.history)]
        y = [sum(z[i::64]) for i in range(64)]
        return [sum(m * v for m, v in zip(row, y)) for row in self.matrix]


def scale_index(peak):
    """The smallest scale factor that covers peak."""
    i = len(SCALE_FACTORS) - 1
    while i > 0 and SCALE_FACTORS[i] < peak:
        i -= 1
    return i


def quantise(x, bits):
    """The nearest of the 2^bits - 1 codes to x (a fraction of the scale factor)."""
    steps = (1 << bits) - 1
    return max(0, min(steps - 1, int(round((x * steps + steps - 1) / 2))))


def crc16(fields):
    """The frame check word over (value, width) fields: x^16 + x^15 + x^2 + 1 from all ones."""
    crc = 0xFFFF
    for value, width in fields:
        for i in reversed(range(width)):
            top = crc >> 15 ^ (value >> i & 1)
            crc = crc << 1 & 0xFFFF
            if top:
                crc ^= 0x8005
    return crc


def pack(fields, size):
    word, count = 0, 0
    for value, width in fields:
        word = word << width | value
        count += width
    assert count <= size * 8, 'frame overfull'
    return (word << (size * 8 - count)).to_bytes(size, 'big')


def layer1(path, rate, kbps, mode, signals, seconds, bound=SUBBANDS, crc=False):
    """An MPEG audio Layer I stream (MPEG-1, -2 or -2.5 by the rate) of the test suite's own:
    the filter bank above, scale factors, and bits handed greedily to whichever coded subband
    is loudest against its quantisation noise. signals: a function of time per channel (one
    for mono). In joint stereo the subbands from bound up carry the louder channel's samples
    for both, the other channel scaled by the scale factor nearest its own level."""
    version = next(v for v, r in RATES.items() if rate in r)
    channels = 1 if mode == 'mono' else 2
    assert len(signals) == channels
    if mode != 'joint':
        bound = SUBBANDS
    header = (0x7FF << 21 | VERSIONS[version] << 19 | 3 << 17 | (0 if crc else 1) << 16 |
              (LAYER1_BITRATES[10 if version == 10 else 20].index(kbps) + 1) << 12 |
              RATES[version].index(rate) << 10 | MODES[mode] << 6 |
              (bound // 4 - 1 if mode == 'joint' else 0) << 4)
    filters = [Analysis() for _ in range(channels)]
    out = bytearray()
    remainder, n = 0, 0
    for _ in range(int(math.ceil(seconds * rate / 384))):
        # 12 x bitrate / rate slots of 4 bytes, one more whenever the rest adds up.
        slots = 12 * kbps * 1000 // rate
        remainder += 12 * kbps * 1000 % rate
        padding = 1 if remainder >= rate else 0
        remainder -= padding * rate
        size = (slots + padding) * 4
        # 12 slots of 32 subband samples per channel: sub[ch][slot][sb].
        sub = [[] for _ in range(channels)]
        for _ in range(12):
            for ch in range(channels):
                sub[ch].append(filters[ch].run(
                    [signals[ch]((n + i) / rate) for i in range(SUBBANDS)]))
            n += SUBBANDS
        # Coded units: (channels it serves, subband); shared ones above the bound.
        units = [((ch,), sb) for sb in range(bound) for ch in range(channels)]
        units += [(tuple(range(channels)), sb) for sb in range(bound, SUBBANDS)]
        peak = [[max(abs(sub[ch][t][sb]) for t in range(12)) for sb in range(SUBBANDS)]
                for ch in range(channels)]
        scale = [[scale_index(peak[ch][sb]) for sb in range(SUBBANDS)] for ch in range(channels)]
        values = {}  # unit -> 12 normalised samples
        for unit in units:
            served, sb = unit
            lead = max(served, key=lambda ch: peak[ch][sb])
            values[unit] = [sub[lead][t][sb] / SCALE_FACTORS[scale[lead][sb]] for t in range(12)]
            for ch in served:
                if ch == lead:
                    continue
                v = values[unit]
                dot = sum(a * sub[ch][t][sb] for t, a in enumerate(v))
                gain = dot / max(sum(a * a for a in v), 1e-30)
                scale[ch][sb] = (min(62, max(0, int(round(3 * (1 - math.log2(gain))))))
                                 if gain > 1e-9 else 62)
        budget = size * 8 - 32 - (16 if crc else 0) - 4 * len(units)
        bits = {unit: 0 for unit in units}

        def cost(unit):
            return 12 + 6 * len(unit[0]) + 12 if bits[unit] == 0 else 12

        while True:
            # Noise falls 6 dB a bit: feed the unit whose noise is loudest.
            open_units = [u for u in units if bits[u] < 15 and cost(u) <= budget and
                          max(peak[ch][u[1]] for ch in u[0]) > 1e-6]
            if not open_units:
                break
            unit = max(open_units, key=lambda u: math.log2(
                max(peak[ch][u[1]] for ch in u[0])) - max(bits[u], 1))
            budget -= cost(unit)
            bits[unit] = 2 if bits[unit] == 0 else bits[unit] + 1
        allocation = []
        for unit in units:
            allocation.append((bits[unit] - 1 if bits[unit] else 0, 4))
        fields = [(header | padding << 9, 32)]
        if crc:
            fields.append((crc16([(header & 0xFFFF | padding << 9, 16)] + allocation), 16))
        fields += allocation
        for sb in range(SUBBANDS):
            for ch in range(channels):
                unit = next(u for u in units if u[1] == sb and ch in u[0])
                if bits[unit]:
                    fields.append((scale[ch][sb], 6))
        for t in range(12):
            for unit in units:
                if bits[unit]:
                    fields.append((quantise(values[unit][t], bits[unit]), bits[unit]))
        out += pack(fields, size)
    with open(path, 'wb') as f:
        f.write(out)


def tone_layer1(path, seconds, hz, amplitude):
    """The plug-in tests' Layer I file: mono, 44100 Hz, 192 kbit/s, a tone."""
    layer1(path, RATE, 192, 'mono', [tone(hz, amplitude)], seconds)


# The decoder's files: name, rate, channel mode, kbit/s, seconds, CRC, the tones of each
# channel, and for Layer I in joint stereo the first shared subband. Tones sit inside the
# subbands the file's allocation table codes; in joint stereo the tone above the bound is
# the same on both sides, 6 dB apart, as intensity coding keeps it. Pairs of tones a few
# tens of hertz apart beat within a frame, so that Layer II frames share scale factors
# between some of their three parts and not others.
LAYER2_FILES = [
    # MPEG-1, table B (30 subbands), table A (27), table C (8) at 44.1 kHz
    ('l2_44k_stereo_256.mp2', 44100, 's', 256, 0.15, False,
     [[(440, 0.3), (470, 0.25), (3000, 0.1), (3100, 0.1), (15000, 0.05)],
      [(660, 0.3), (9000, 0.1)]]),
    ('l2_44k_joint_112_crc.mp2', 44100, 'j', 112, 0.2, True,
     [[(440, 0.3), (2500, 0.1), (9000, 0.1)], [(660, 0.3), (1500, 0.1), (9000, 0.05)]]),
    ('l2_44k_mono_48.mp2', 44100, 'm', 48, 0.3, False, [[(440, 0.3), (2000, 0.2)]]),
    # at 48 kHz: table A from 56 kbit/s a channel up, C below
    ('l2_48k_stereo_192.mp2', 48000, 's', 192, 0.15, True,
     [[(500, 0.4), (7000, 0.1)], [(750, 0.3), (790, 0.2), (16000, 0.05)]]),
    ('l2_48k_mono_32.mp2', 48000, 'm', 32, 0.3, False, [[(440, 0.3), (3000, 0.1)]]),
    # at 32 kHz: table D (12 subbands), table B, table A
    ('l2_32k_dual_96_crc.mp2', 32000, 'd', 96, 0.25, True,
     [[(300, 0.3), (2500, 0.2)], [(500, 0.3), (4000, 0.1)]]),
    ('l2_32k_mono_192.mp2', 32000, 'm', 192, 0.15, False,
     [[(440, 0.4), (475, 0.3), (5000, 0.1), (12000, 0.05)]]),
    ('l2_32k_joint_128.mp2', 32000, 'j', 128, 0.2, False,
     [[(440, 0.3), (7000, 0.1)], [(660, 0.3), (7000, 0.05)]]),
    # MPEG-2 at half rates: one table (30 subbands)
    ('l2_24k_joint_64_crc.mp2', 24000, 'j', 64, 0.3, True,
     [[(440, 0.3), (5000, 0.1)], [(660, 0.3), (5000, 0.05)]]),
    ('l2_22k_mono_32.mp2', 22050, 'm', 32, 0.4, False,
     [[(440, 0.3), (470, 0.25), (3000, 0.2)]]),
    ('l2_16k_dual_64.mp2', 16000, 'd', 64, 0.4, False,
     [[(300, 0.3), (2000, 0.1)], [(500, 0.3), (6000, 0.05)]]),
]
LAYER1_FILES = [
    ('l1_44k_mono_192.mp1', 44100, 'mono', 192, 0.12, False, 32,
     [[(440, 0.5), (3000, 0.1), (16000, 0.05)]]),
    ('l1_48k_stereo_384_crc.mp1', 48000, 'stereo', 384, 0.1, True, 32,
     [[(500, 0.4), (7000, 0.1)], [(750, 0.3), (20000, 0.05)]]),
    ('l1_32k_joint_256.mp1', 32000, 'joint', 256, 0.12, False, 8,
     [[(440, 0.3), (9000, 0.2)], [(660, 0.3), (9000, 0.1)]]),
    ('l1_44k_dual_320.mp1', 44100, 'dual', 320, 0.1, False, 32,
     [[(300, 0.3), (5000, 0.2)], [(1000, 0.3), (11000, 0.1)]]),
    ('l1_48k_joint_448.mp1', 48000, 'joint', 448, 0.08, True, 16,
     [[(440, 0.3), (5000, 0.2), (15000, 0.2)], [(660, 0.3), (15000, 0.1)]]),
    ('l1_22k_stereo_128.mp1', 22050, 'stereo', 128, 0.15, False, 32,
     [[(440, 0.3), (5000, 0.1)], [(660, 0.3), (9000, 0.1)]]),
    ('l1_24k_joint_96_crc.mp1', 24000, 'joint', 96, 0.15, True, 4,
     [[(440, 0.3), (6000, 0.2)], [(660, 0.3), (6000, 0.1)]]),
    ('l1_16k_mono_64.mp1', 16000, 'mono', 64, 0.2, False, 32, [[(440, 0.3), (5000, 0.1)]]),
    ('l1_11k_mono_48.mp1', 11025, 'mono', 48, 0.25, False, 32, [[(440, 0.3), (4000, 0.1)]]),
]


def decoder_fixtures(out, tmp):
    lines = []

    def describe(name, rate, samples, channels):
        lines.append(' '.join([name, str(rate), str(samples)] + [
            ','.join('%g:%g' % part for part in parts) for parts in channels]))

    for name, rate, mode, kbps, seconds, crc, channels in LAYER2_FILES:
        samples = int(seconds * rate)
        wav = os.path.join(tmp, name + '.wav')
        write_wav_channels(wav, rate, [tones(parts) for parts in channels], samples)
        run('twolame', '--quiet', '-m', mode, '-b', str(kbps), *(['-p'] if crc else []), wav,
            os.path.join(out, name))
        describe(name, rate, samples, channels)
    for name, rate, mode, kbps, seconds, crc, bound, channels in LAYER1_FILES:
        samples = int(math.ceil(seconds * rate / 384)) * 384
        layer1(os.path.join(out, name), rate, kbps, mode, [tones(parts) for parts in channels],
               seconds, bound, crc)
        describe(name, rate, samples, channels)
    with open(os.path.join(out, 'signals.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def id3v2_size(data):
    if data[:3] != b'ID3':
        return 0
    s = data[6:10]
    return 10 + (s[0] << 21 | s[1] << 14 | s[2] << 7 | s[3])


def ape_tag():
    """An APEv2 tag with a header, one item and a footer (32 + 20 + 32 bytes)."""
    item = struct.pack('<II', 6, 0) + b'Title\x00' + b'Chirp!'
    size = len(item) + 32  # items and footer

    def block(flags):
        return b'APETAGEX' + struct.pack('<IIII', 2000, size, 1, flags) + bytes(8)

    return block(0xA0000000) + item + block(0x80000000)


def main():
    out = sys.argv[1]
    bench = '--bench' in sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        if '--decoder' in sys.argv[2:]:
            decoder_fixtures(out, tmp)
            return
        def wav(name, seconds, sample):
            path = os.path.join(tmp, name + '.wav')
            write_wav(path, seconds, sample)
            return path

        tags = ['--add-id3v2', '--tt', 'Chirp', '--ta', 'Velmora']
        c = wav('chirp', CHIRP_SECONDS, chirp)
        # Constant bit rate without an info frame, both tags, and an APE tag before ID3v1.
        cbr = os.path.join(out, 'cbr.mp3')
        run('lame', '-S', '-b', '128', '--cbr', '-t', *tags, c, cbr)
        data = open(cbr, 'rb').read()
        assert data[-128:-125] == b'TAG'
        open(cbr, 'wb').write(data[:-128] + ape_tag() + data[-128:])
        # MPEG-2 Layer III (576 samples a frame), mono at 22050 Hz, no tags.
        run('lame', '-S', '-m', 'm', '--resample', '22.05', '-b', '48', '--cbr', '-t', c,
            os.path.join(out, 'lsf.mp3'))
        # MPEG-2.5 Layer III, mono at 8000 Hz: the slowest stream there is.
        run('lame', '-S', '-m', 'm', '--resample', '8', '-b', '16', '--cbr', c,
            os.path.join(out, 'slow.mp3'))
        # Variable bit rate with a Xing header, 500 bytes of junk between tag and first frame.
        vbr = os.path.join(out, 'vbr.mp3')
        run('lame', '-S', '-V', '2', *tags, c, vbr)
        data = open(vbr, 'rb').read()
        head = id3v2_size(data)
        open(vbr, 'wb').write(data[:head] + bytes(500) + data[head:])
        # Tones for the equalizer: -12 dB at 60 Hz and 3 kHz, and a full-scale one.
        for name, hz, amplitude in (('tone60', 60, 0.25), ('tone3k', 3000, 0.25),
                                    ('full', 1000, 1.0)):
            run('lame', '-S', '-b', '192', '--cbr', wav(name, 1.0, tone(hz, amplitude)),
                os.path.join(out, name + '.mp3'))
        run('twolame', '--quiet', '-b', '192', c, os.path.join(out, 'chirp.mp2'))
        tone_layer1(os.path.join(out, 'tone.mp1'), 3.0, 400, 0.5)
        # Variable bit rate without an information frame, so that timing it means walking
        # every one of its thousands of frames: a second at 320 kbit/s (the rate the first
        # frame says) before the chirp at the lowest quality, LONG_VBR_REPEATS times.
        first = os.path.join(tmp, 'first.mp3')
        run('lame', '-S', '-b', '320', '--cbr', '-t', wav('second', 1.0, tone(440, 0.25)), first)
        low = os.path.join(tmp, 'low.mp3')
        run('lame', '-S', '-V', '9', '--resample', '44.1', '-t', c, low)
        with open(os.path.join(out, 'vbr_long.mp3'), 'wb') as f:
            f.write(open(first, 'rb').read() + open(low, 'rb').read() * LONG_VBR_REPEATS)
        with open(os.path.join(out, 'not_audio.mp3'), 'wb') as f:
            f.write(b'Only text here, no MPEG audio.\n' * 100)
        if bench:
            long = wav('long', 60.0, music)
            run('lame', '-S', '-b', '128', '--cbr', long, os.path.join(out, 'long.mp3'))
            run('twolame', '--quiet', '-b', '192', long, os.path.join(out, 'long.mp2'))


if __name__ == '__main__':
    main()
