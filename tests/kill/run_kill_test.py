#!/usr/bin/env python3
"""Kills runs that write files at many moments and checks that no file is ever lost or torn.

For each kind of write the target knows (grow: an ID3v2 tag that moves the audio; rewrite: the
ID3v2 page's ReWrite, a fresh tag in place of the old one; v1: the ID3v1 block; rename; undo:
the undo journal taking back a grow of every file; long: grow, over files whose full paths
are near the system's limit), a folder of audio files is written once to
the end to learn each file's state after the write; then, for every kill point, a fresh copy of
the folder is written again and the run is killed (SIGKILL, as a crash or `kill -9` does) just
after it has started some file. For undo, each folder is first grown through the journal (kept
beside it), and that is its state before; its state after is the files as they were made.

Every file must then be byte for byte its state before or after the write, under its old or
its new name, exactly once: never missing, never half written, never both. The one state in
between that the system's swap can leave (killed inside it: the original under the swap's
backup name, its own name free) counts as whole only when the backup holds the state before.
Then the folder is tidied as its next scan tidies it (the target's clean mode), and after that
every file must be under its name as before or after, with no temporary file left beside them.
A killed undo is then run again to its end: every file must be back as it was made.

The record kind kills the recorded run itself (the grow that undo takes back, writing its
journal as it goes), and after the cleanup runs an undo of what the journal holds to its end:
a file is written only once the journal has what restores it, so every file must be back as it
was made, but for the one in hand at the kill, which may stay whole as the run left it.

The append kind is the record kind killed inside a journal append on purpose: the target
stops in its nth append (chosen at random) with half of the record on disk, and is killed
there. The torn record is cut off at the next start; the records before it must replay, so the
undo after it is held to the same rule.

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
SHAPES = {"grow": (12, 3 << 20), "rewrite": (12, 3 << 20), "v1": (12, 3 << 20),
          "rename": (400, 8 << 10), "undo": (12, 3 << 20), "record": (12, 3 << 20),
          "append": (8, 256 << 10), "long": (12, 3 << 20)}
# The target's command for a kind, where it is not the kind's own name.
COMMANDS = {"record": "change", "append": "change", "long": "grow"}
# The kinds whose run is the recorded change, undone after the kill.
RECORDED = ("record", "append")
# Arms the target's stop inside its nth journal append.
STOP_VARIABLE = "VELMORA_KILL_APPEND"
# The long kind: a grow of files whose full paths (the kill points' folders) are this many UTF-16
# units long, near the system's limit of 259, where the swap's temporary name takes the short
# form (the name's start and a hash of it), whose backup the cleanup reports instead of putting
# back under a name it cannot know.
LONG_PATHS = range(243, 260)
MAX_PATH_UNITS = 259
TIE_START_UNITS = 40
TIE_FIXED_UNITS = len("~velmora-") + 1 + 8 + len(".tmp.old")
JOURNAL_SUFFIX = "-journal"  # the undo journal of a folder, beside it
TEMP_PREFIX = "~velmora-"
BACKUP_TAIL = ".tmp.old"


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
        # One server for the whole test, kept even while no program runs: otherwise a pause
        # of a few seconds between runs (a loaded machine) lets it shut down, and the next
        # run starts it again with wineboot and the system's services in that run's process
        # group, which the kill then takes down with the run, and a run that starts while
        # the server shuts down is ended by it (exit code 1, no output). A first run, never
        # killed, starts the services.
        subprocess.run(["wineserver", "-p"], env=self.env, stderr=subprocess.DEVNULL)
        subprocess.run([self.wine, target], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def start(self, kind, folder, extra_env=None, errors=False):
        """The target's run of kind over folder; errors: its standard error is kept too."""
        env = dict(self.env, **(extra_env or {}))
        return subprocess.Popen([self.wine, self.target, kind, windows_path(folder)],
                                env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE if errors else subprocess.DEVNULL,
                                start_new_session=True)

    def stop_server(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)


def snapshot(folder):
    return {name: open(os.path.join(folder, name), "rb").read() for name in sorted(os.listdir(folder))}


def units(text):
    return len(text.encode("utf-16-le")) // 2


def fnv1a(text):
    h = 2166136261
    for b in text.encode("utf-8"):
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def backup_name(folder, name):
    """The name the swap gives the original of name in folder while it swaps: the whole-name form
    where it fits, else the short form (see tags/leftovers.h)."""
    folder_units = units(windows_path(folder)) + 1
    whole = TEMP_PREFIX + name + BACKUP_TAIL
    if "." in name and units(whole) <= 255 and folder_units + units(whole) <= MAX_PATH_UNITS:
        return whole
    room = min(TIE_START_UNITS, MAX_PATH_UNITS - folder_units - TIE_FIXED_UNITS)
    start = ""
    for c in name:
        if units(start + c) > room:
            break
        start += c
    return f"{TEMP_PREFIX}{start.replace('.', '_')}~{fnv1a(name):08x}{BACKUP_TAIL}"


def long_names(work, files):
    """Names of files whose full paths in the kill points' folders are LONG_PATHS units long."""
    folder_units = units(windows_path(os.path.join(work, "long", "kill00"))) + 1
    return [f"song {i:03} " + "n" * (LONG_PATHS[i % len(LONG_PATHS)] - folder_units - 13) + ".mp3"
            for i in range(files)]


def renamed(name):
    return name[:-4] + RENAME_SUFFIX


def check(kind, before, after, folder, tidied):
    """Problems with the folder after a kill (or, tidied, after its cleanup), how many files were
    done, and how many were found only under the swap's backup name."""
    now = snapshot(folder)
    problems, done, aside = [], 0, 0
    for name, old in before.items():
        new_name = renamed(name) if kind == "rename" else name
        new = after[new_name]
        places = [n for n in {name, new_name} if n in now]
        backup = backup_name(folder, name)
        # Killed inside the swap: the cleanup puts it back; in the short form, whose name does
        # not give the original's, it reports it and keeps it as it is.
        short = not backup.startswith(TEMP_PREFIX + name)
        if not places and (not tidied or short) and now.get(backup) == old:
            aside += 1
            continue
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
    kept_aside = {backup_name(folder, n) for n in before if backup_name(folder, n) in now and
                  not any(p in now for p in {n, renamed(n) if kind == "rename" else n})}
    for name in now:
        if name not in before and not (kind == "rename" and name[:-len(RENAME_SUFFIX)] + ".mp3" in before):
            # Beside a backup kept and reported, its new file stays too (its original missing).
            if any(b[:-len(".old")] == name for b in kept_aside) or name in kept_aside:
                continue
            if tidied or not name.startswith(TEMP_PREFIX):
                problems.append(f"{'left after the cleanup' if tidied else 'unexpected file'} {name}")
    return problems, done, aside


def clean(wine, folder):
    """The target's clean mode on folder: (removed, restored, kept), or None when it failed."""
    run = wine.start("clean", folder)
    out, _ = run.communicate(timeout=120)
    for line in out.decode(errors="replace").splitlines():
        if line.startswith("cleaned "):
            return tuple(int(n) for n in line.split()[1:4])
    return None


def prepare(wine, kind, source, folder):
    """A fresh copy of source at folder, in the state before the kind's run; False when the
    change an undo takes back could not be made."""
    shutil.copytree(source, folder)
    if kind != "undo":
        return True
    shutil.rmtree(folder + JOURNAL_SUFFIX, ignore_errors=True)
    run = wine.start("change", folder)
    out, _ = run.communicate(timeout=300)
    return run.returncode == 0 and b"done" in out


def run_kind(wine, kind, work, files, size, points, rng):
    source = os.path.join(work, kind, "source")
    os.makedirs(source)
    names = long_names(work, files) if kind == "long" else [f"song {i:03}.mp3" for i in range(files)]
    for i, name in enumerate(names):
        with open(os.path.join(source, name), "wb") as f:
            f.write(audio_file(i, size))

    whole = os.path.join(work, kind, "whole")
    if not prepare(wine, kind, source, whole):
        return [f"{kind}: the change to undo could not be made"], None
    before = snapshot(whole)
    command = COMMANDS.get(kind, kind)
    run = wine.start(command, whole)
    out, _ = run.communicate(timeout=300)
    if run.returncode != 0 or b"done" not in out:
        return [f"{kind}: the run to its end failed ({run.returncode})"], None
    after = snapshot(whole)
    if kind == "undo" and after != snapshot(source):
        return [f"{kind}: the undo run to its end did not give back the files as they were"], None

    problems = []
    tally = {"mid_run": 0, "torn": 0, "aside": 0, "removed": 0, "restored": 0, "kept": 0}
    for point in range(points):
        folder = os.path.join(work, kind, f"kill{point:02}")
        if not prepare(wine, kind, source, folder):
            problems.append(f"{kind} kill point {point}: the change to undo could not be made")
            continue
        if snapshot(folder) != before:
            problems.append(f"{kind} kill point {point}: the change to undo differs")
            continue
        if kind == "append":
            # Every append of the change: a Before and an After per file, then the Close.
            stop_in = rng.randrange(1, 2 * files + 2)
            run = wine.start(command, folder, {STOP_VARIABLE: str(stop_in)})
            stopped = any(line.strip() == b"stopped" for line in run.stdout)
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
            if not stopped:
                problems.append(f"{kind} kill point {point}: the run never stopped in append "
                                f"{stop_in}")
                continue
        else:
            stop_at = rng.randrange(files)
            run = wine.start(command, folder)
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
        found, done, aside = check(kind, before, after, folder, tidied=False)
        problems += [f"{kind} kill point {point}: {p}" for p in found]
        if 0 < done < files:
            tally["mid_run"] += 1
        if any(n.startswith(TEMP_PREFIX) for n in os.listdir(folder)):
            tally["torn"] += 1
        tally["aside"] += aside
        cleaned = clean(wine, folder)
        if cleaned is None:
            problems.append(f"{kind} kill point {point}: the cleanup did not run")
        else:
            for key, count in zip(("removed", "restored", "kept"), cleaned):
                tally[key] += count
            found, _, _ = check(kind, before, after, folder, tidied=True)
            problems += [f"{kind} kill point {point}, cleaned: {p}" for p in found]
        if kind == "undo":
            # A second undo, left to run, finishes what the killed one left.
            run = wine.start(kind, folder)
            out, _ = run.communicate(timeout=300)
            if run.returncode != 0 or b"done" not in out:
                problems.append(f"{kind} kill point {point}: the second undo failed "
                                f"({run.returncode})")
            elif snapshot(folder) != after:
                problems.append(f"{kind} kill point {point}: the second undo did not give back "
                                "every file as it was")
        if kind in RECORDED:
            problems += [f"{kind} kill point {point}: {p}"
                         for p in undo_after_killed_record(wine, folder, before, after)]
        shutil.rmtree(folder)
        shutil.rmtree(folder + JOURNAL_SUFFIX, ignore_errors=True)
    return problems, tally


def undo_after_killed_record(wine, folder, before, after):
    """Problems after an undo, run to its end, of what a killed recorded run journaled: every
    file as before the run, but for at most one (the file in hand) left whole as the run left
    it."""
    run = wine.start("undo", folder, errors=True)
    out, err = run.communicate(timeout=300)
    if b"done" not in out:
        said = err.decode(errors="replace").strip()[-300:]
        return [f"the undo after the kill did not run to its end ({run.returncode}): {said}"]
    now = snapshot(folder)
    left = [name for name, old in before.items() if now.get(name) != old]
    if len(left) > 1 or any(now.get(name) != after[name] for name in left):
        return [f"after the undo, {left} are not as before the run (at most the file in hand "
                "may stay as the run left it)"]
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--points", type=int, default=16)
    parser.add_argument("--kinds", default="grow,rewrite,v1,rename,undo,record,long")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    wine = Wine(os.path.abspath(args.prefix), args.target)
    rng = random.Random(20261213)
    failures = []
    tried = 0
    try:
        for kind in args.kinds.split(","):
            files, size = SHAPES[kind]
            problems, t = run_kind(wine, kind, args.work, files, size, args.points, rng)
            failures += problems
            if t is None:
                continue
            tried += args.points
            print(f"{kind}: {args.points} kill points, {t['mid_run']} in the middle of the run, "
                  f"{t['torn']} left a temporary file (killed inside a write), "
                  f"{t['aside']} found a file only under the swap's backup name; "
                  f"cleanup removed {t['removed']}, restored {t['restored']}, kept {t['kept']}; "
                  f"{len(problems)} problems")
    finally:
        wine.stop_server()
    print(f"kill points tried: {tried}, problems: {len(failures)}")
    for p in failures:
        print(p)
    if failures:
        return 1
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
