#!/usr/bin/env python3
"""Makes the audio files the plug-in tests and the playback benchmark play: generated signals
encoded by Debian's lame (MPEG Layer III) and twolame (Layer II), and a Layer I file written
here (Debian has no Layer I encoder).

usage: make_fixtures.py OUTDIR          the test files
       make_fixtures.py OUTDIR --bench  also long.mp3, 60 s at 128 kbit/s

All signals are 44100 Hz stereo. The chirp files carry their time in their pitch: the
frequency rises by CHIRP_RATE Hz per second from CHIRP_START, so a test can tell where in the
file a piece of decoded sound comes from.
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


def music(t):
    """Something that keeps a VBR encoder busy: a chord that wanders, and a little noise."""
    base = 110 * (1 + (int(t) % 5) / 4)
    v = sum(0.15 * math.sin(2 * math.pi * base * k * t) for k in (1, 1.5, 2, 3))
    return v + 0.05 * math.sin(t * 12345.678 * math.sin(t * 7.1))


def layer1(path, seconds, hz, amplitude):
    """MPEG-1 Layer I, mono, 44100 Hz, 192 kbit/s: a tone of hz (below 689 Hz) carried in the
    lowest of the 32 subbands, every other subband silent. Each frame holds 12 samples of each
    subband; the samples are 8-bit codes with scale factor 1.0."""
    bitrate, bits, scale_index = 192000, 8, 3  # scale factor index 3 is 1.0
    subband_rate = RATE / 32
    out = bytearray()
    remainder = 0
    n = 0
    for _ in range(int(seconds * RATE / 384)):
        # 12 x bitrate / RATE slots of 4 bytes, one more slot whenever the rest adds up.
        slots = 12 * bitrate // RATE
        remainder += 12 * bitrate % RATE
        padding = 1 if remainder >= RATE else 0
        remainder -= padding * RATE
        # sync, MPEG-1, Layer I, no CRC, 192 kbit/s (index 6), 44100 Hz, padding, mono
        header = 0xFFF << 20 | 1 << 19 | 3 << 17 | 1 << 16 | 6 << 12 | padding << 9 | 3 << 6
        fields = [(header, 32)]
        fields += [(bits - 1, 4)] + [(0, 4)] * 31  # bit allocation: subband 0 only
        fields.append((scale_index, 6))
        for _ in range(12):
            v = amplitude * math.sin(2 * math.pi * hz * n / subband_rate)
            n += 1
            # Code c stands for 2 (c - 2^(bits-1) + 1) / (2^bits - 1).
            fields.append((int(round(v * ((1 << bits) - 1) / 2)) + (1 << (bits - 1)) - 1, bits))
        word, count = 0, 0
        for value, width in fields:
            word = word << width | value
            count += width
        size = (slots + padding) * 4
        out += (word << (size * 8 - count)).to_bytes(size, 'big')
    with open(path, 'wb') as f:
        f.write(out)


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
        layer1(os.path.join(out, 'tone.mp1'), 3.0, 400, 0.5)
        with open(os.path.join(out, 'not_audio.mp3'), 'wb') as f:
            f.write(b'Only text here, no MPEG audio.\n' * 100)
        if bench:
            run('lame', '-S', '-b', '128', '--cbr', wav('long', 60.0, music),
                os.path.join(out, 'long.mp3'))


if __name__ == '__main__':
    main()
