#!/usr/bin/env python3
"""Kills runs that write files at many moments and checks that no file is ever lost or torn.

For each kind of write the target knows (grow: an ID3v2 tag that moves the audio; v1: the ID3v1
block; rename), a folder of audio files is written once to the end to learn each file's state
after the write; then, for every kill point, a fresh copy of the folder is written again and
the run is killed (SIGKILL, as a crash or `kill -9` does) just after it has started some file.
Every file must then be byte for byte its state before or after the write, under its old or
its new name, exactly once: never missing, never half written, never both. Leftover temporary
files beside the music are allowed here (the folder scan deals with them) but an original may
never survive only under a temporary or backup name.

The undo kind kills an undo instead: the grow run is recorded once in an undo journal; then,
for every kill point, the files and the journal are put back as that run left them (times and
all) and the journal's undo is killed at some moment. Every file must then be byte for byte
either undone (its state before the run) or not (after it), and a second undo, left to run,
must finish the job: every file as it was before the run.

The record kind kills the recorded run itself, then undoes what the journal holds: a file is
written only after the journal has what restores it, so every file goes back to its state
before the run, but for the one in hand at the kill, which may stay whole as the run left it.

  run_kill_test.py --target kill_target.exe --prefix WINEPREFIX --work DIR [--points N]
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FRAME_HEADER = bytes([0xFF, 0xFB, 0x90, 0x64])  # MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
FRAME_LENGTH = 417
RENAME_SUFFIX = " (renamed).mp3"
# Files and their size per kind: large files where a write copies the audio (3 MB, as a song),
# many small ones where each write is quick (a rename), so that kills land inside the run.
SHAPES = {"grow": (12, 3 << 20), "v1": (12, 3 << 20), "rename": (400, 8 << 10),
          "record": (12, 3 << 20), "undo": (12, 3 << 20)}


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def small_tag(title):
    body = b"\x00" + title.encode("ascii")
    frame = b"TIT2" + len(body).to_bytes(4, "big") + b"\x00\x00" + body
    return b"ID3\x03\x00\x00" + syncsafe(len(frame) + 64) + frame + bytes(64)


def audio_file(index, size):
    rng = random.Random(index)
    frames = bytearray()
    while len(frames) < size:
        payload = bytes(rng.randrange(0, 255) for _ in range(64)) * ((FRAME_LENGTH - 4) // 64 + 1)
        frames += FRAME_HEADER + payload[:FRAME_LENGTH - 4]
    return small_tag(f"song {index:03}") + bytes(frames)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Wine:
    def __init__(self, prefix, target):
        self.target = target
        self.env = dict(os.environ, WINEPREFIX=prefix, HOME=prefix + ".home", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        os.makedirs(self.env["HOME"], exist_ok=True)
        # The prefix is made (with a display, if wineboot wants one) by the usual runner.
        subprocess.run([os.path.join(ROOT, "tools", "wine-run"), "--prefix", prefix, target],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wine = shutil.which("wine") or shutil.which("wine64")

    def start(self, kind, folder, journal=None):
        extra = [windows_path(journal)] if journal else []
        return subprocess.Popen([self.wine, self.target, kind, windows_path(folder)] + extra,
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                start_new_session=True)

    def stop_server(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)


def snapshot(folder):
    return {name: open(os.path.join(folder, name), "rb").read() for name in sorted(os.listdir(folder))}


def renamed(name):
    return name[:-4] + RENAME_SUFFIX


def check(kind, before, after, folder):
    """Problems with the folder after a kill, and how many files were done."""
    now = snapshot(folder)
    problems, done = [], 0
    for name, old in before.items():
        new_name = renamed(name) if kind == "rename" else name
        new = after[new_name]
        places = [n for n in {name, new_name} if n in now]
        if len(places) != 1:
            problems.append(f"{name}: found under {places or 'no name'}")
            continue
        place = places[0]
        if place == name and now[place] == old:
            continue
        if place == new_name and now[place] == new:
            done += 1
            continue
        problems.append(f"{name}: {place} holds {len(now[place])} bytes that are neither its "
                        "state before nor after the write")
    for name in now:
        if name not in before and not (kind == "rename" and name[:-len(RENAME_SUFFIX)] + ".mp3" in before):
            if not name.startswith("~velmora-"):
                problems.append(f"unexpected file {name}")
    return problems, done


def run_kind(wine, kind, work, files, size, points, rng):
    source = os.path.join(work, kind, "source")
    os.makedirs(source)
    for i in range(files):
        with open(os.path.join(source, f"song {i:03}.mp3"), "wb") as f:
            f.write(audio_file(i, size))
    before = snapshot(source)

    whole = os.path.join(work, kind, "whole")
    shutil.copytree(source, whole)
    run = wine.start(kind, whole)
    out, _ = run.communicate(timeout=300)
    if run.returncode != 0 or b"done" not in out:
        return [f"{kind}: the run to its end failed ({run.returncode})"], 0, 0
    after = snapshot(whole)

    problems, torn_moments, mid_run = [], 0, 0
    for point in range(points):
        folder = os.path.join(work, kind, f"kill{point:02}")
        shutil.copytree(source, folder)
        stop_at = rng.randrange(files)
        run = wine.start(kind, folder)
        seen = -1
        for line in run.stdout:
            if line.startswith(b"file "):
                seen = int(line.split()[1])
                if seen >= stop_at:
                    break
        # A moment inside the write of file stop_at (they take a few milliseconds each).
        time.sleep(rng.uniform(0, 0.012))
        os.killpg(run.pid, signal.SIGKILL)
        run.wait()
        found, done = check(kind, before, after, folder)
        problems += [f"{kind} kill point {point}: {p}" for p in found]
        if 0 < done < files:
            mid_run += 1
        if any(n.startswith("~velmora-") for n in os.listdir(folder)):
            torn_moments += 1
        shutil.rmtree(folder)
    return problems, mid_run, torn_moments


def kill_during(run, files, rng):
    """Kills run (SIGKILL) just after it has started a file chosen at random."""
    stop_at = rng.randrange(files)
    for line in run.stdout:
        if line.startswith(b"file ") and int(line.split()[1]) >= stop_at:
            break
    time.sleep(rng.uniform(0, 0.012))
    os.killpg(run.pid, signal.SIGKILL)
    run.wait()


def put_back(saved, place):
    """Makes place a copy of saved, last write times included (the journal checks them)."""
    shutil.rmtree(place, ignore_errors=True)
    shutil.copytree(saved, place, copy_function=shutil.copy2)


def run_undo(wine, work, files, size, points, rng):
    base = os.path.join(work, "undo")
    folder, journal = os.path.join(base, "files"), os.path.join(base, "journal")
    os.makedirs(folder)
    for i in range(files):
        with open(os.path.join(folder, f"song {i:03}.mp3"), "wb") as f:
            f.write(audio_file(i, size))
    before = snapshot(folder)
    run = wine.start("record", folder, journal)
    out, _ = run.communicate(timeout=300)
    if run.returncode != 0 or b"done" not in out:
        return [f"undo: recording the run failed ({run.returncode})"], 0, 0
    after = snapshot(folder)
    if after == before:
        return ["undo: the recorded run changed nothing"], 0, 0
    saved_files, saved_journal = os.path.join(base, "saved-files"), os.path.join(base, "saved-journal")
    shutil.copytree(folder, saved_files, copy_function=shutil.copy2)
    shutil.copytree(journal, saved_journal, copy_function=shutil.copy2)

    problems, torn_moments, mid_run = [], 0, 0
    for point in range(points):
        put_back(saved_files, folder)
        put_back(saved_journal, journal)
        kill_during(wine.start("undo", folder, journal), files, rng)
        # A file the killed undo took back is in its state before the run; one it did not, after.
        found, undone = check("undo", after, before, folder)
        leftovers = sorted(n for n in os.listdir(folder) if n.startswith("~velmora-"))
        problems += [f"undo kill point {point}: {p} (left beside the music: {leftovers or 'nothing'})"
                     for p in found]
        if 0 < undone < files:
            mid_run += 1
        if leftovers:
            torn_moments += 1
        finish = wine.start("undo", folder, journal)
        out, _ = finish.communicate(timeout=300)
        if finish.returncode != 0 or b"done" not in out:
            problems.append(f"undo kill point {point}: the second undo failed ({finish.returncode})")
        now = snapshot(folder)
        for name, old in before.items():
            if now.get(name) != old:
                problems.append(f"undo kill point {point}: {name} not undone by the second undo")
    return problems, mid_run, torn_moments


def run_record(wine, work, files, size, points, rng):
    base = os.path.join(work, "record")
    source = os.path.join(base, "source")
    os.makedirs(source)
    for i in range(files):
        with open(os.path.join(source, f"song {i:03}.mp3"), "wb") as f:
            f.write(audio_file(i, size))
    before = snapshot(source)
    whole = os.path.join(base, "whole")
    shutil.copytree(source, whole)
    run = wine.start("record", whole, os.path.join(base, "whole-journal"))
    out, _ = run.communicate(timeout=300)
    if run.returncode != 0 or b"done" not in out:
        return [f"record: the recorded run to its end failed ({run.returncode})"], 0, 0
    after = snapshot(whole)

    problems, torn_moments, mid_run = [], 0, 0
    folder, journal = os.path.join(base, "files"), os.path.join(base, "journal")
    for point in range(points):
        put_back(source, folder)
        shutil.rmtree(journal, ignore_errors=True)
        kill_during(wine.start("record", folder, journal), files, rng)
        found, done = check("record", before, after, folder)
        problems += [f"record kill point {point}: {p}" for p in found]
        if 0 < done < files:
            mid_run += 1
        if any(n.startswith("~velmora-") for n in os.listdir(folder)):
            torn_moments += 1
        # The undo that follows the crash: every file the journal saw written goes back; the
        # file in hand at the kill may be left as the run left it (the journal cannot vouch for
        # it), but only that one and only whole.
        undo = wine.start("undo", folder, journal)
        undo.communicate(timeout=300)
        now = snapshot(folder)
        left = [name for name, old in before.items() if now.get(name) != old]
        if len(left) > 1 or any(now.get(name) != after[name] for name in left):
            problems.append(f"record kill point {point}: after the undo, {left} are not as "
                            "before the run (at most the file in hand may stay as the run left it)")
    return problems, mid_run, torn_moments


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--points", type=int, default=16)
    parser.add_argument("--kinds", default="grow,v1,rename,record,undo")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    wine = Wine(os.path.abspath(args.prefix), args.target)
    rng = random.Random(20261213)
    failures = []
    try:
        for kind in args.kinds.split(","):
            files, size = SHAPES[kind]
            runner = {"undo": run_undo, "record": run_record}.get(
                kind, lambda *a: run_kind(a[0], kind, *a[1:]))
            problems, mid_run, torn = runner(wine, args.work, files, size, args.points, rng)
            print(f"{kind}: {args.points} kill points, {mid_run} in the middle of the run, "
                  f"{torn} left a temporary file (killed inside a write), "
                  f"{len(problems)} problems")
            failures += problems
    finally:
        wine.stop_server()
    for p in failures:
        print(p)
    if failures:
        return 1
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
