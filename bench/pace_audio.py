#!/usr/bin/env python3
"""Empties a named pipe at the pace a sound card plays, so that playback under Wine runs in real
time for the playback benchmark: ALSA's null device takes sound as fast as it comes. ALSA's file
plugin writes the sound into the pipe and waits while the pipe is full.

usage: pace_audio.py PIPE BYTES_PER_SECOND     (ends when killed)
"""
import os
import sys
import time

CHUNK = 4096
STALL_SECONDS = 0.2  # a writer that stalled longer than this gets no burst afterwards


def main():
    pipe, rate = sys.argv[1], int(sys.argv[2])
    while True:
        fd = os.open(pipe, os.O_RDONLY)  # waits for a writer; every opening of the device
        start, taken = time.monotonic(), 0
        while True:
            data = os.read(fd, CHUNK)
            if not data:
                break
            taken += len(data)
            ahead = taken / rate - (time.monotonic() - start)
            if ahead > 0:
                time.sleep(ahead)
            elif ahead < -STALL_SECONDS:
                start, taken = time.monotonic(), 0
        os.close(fd)


if __name__ == '__main__':
    main()
