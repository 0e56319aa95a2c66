#!/usr/bin/env python3
"""Kills a run a moment after it starts, as a kill point early in a run does, and checks that the
runs after it still work: the cleanup and the undo must run to their end.

When a run is the one that starts the prefix's server, Wine starts its own start-up (wineboot)
in that run's process group, and a kill in the first second or two takes it down with the run;
the runs after it then hang or are ended without output (the kill test's "the undo after the
kill did not run to its end (1)"). The kill test keeps one server, started by a run it never
kills, for the whole test: this test holds it to that.

  run_start_kill_test.py --target kill_target.exe --prefix WINEPREFIX --work DIR
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

from run_kill_test import Wine, audio_file

# Moments after the start at which the run is killed: inside Wine's start-up where a server is
# started with the run.
KILL_AFTER = (0.5, 1.0, 1.5, 2.0)
FILES, SIZE = 3, 64 << 10
LIMIT = 120  # seconds a cleanup or an undo may take


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    source = os.path.join(args.work, "source")
    os.makedirs(source)
    for i in range(FILES):
        with open(os.path.join(source, f"song {i:03}.mp3"), "wb") as f:
            f.write(audio_file(i, SIZE))
    wine = Wine(os.path.abspath(args.prefix), args.target)
    problems = []
    try:
        for point, delay in enumerate(KILL_AFTER):
            folder = os.path.join(args.work, f"kill{point}")
            shutil.copytree(source, folder)
            run = wine.start("change", folder)
            time.sleep(delay)
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
            for kind, said in (("clean", b"cleaned"), ("undo", b"done")):
                after = wine.start(kind, folder, errors=True)
                try:
                    out, _ = after.communicate(timeout=LIMIT)
                except subprocess.TimeoutExpired:
                    os.killpg(after.pid, signal.SIGKILL)
                    after.wait()
                    problems.append(f"killed {delay} s after its start: the {kind} after it "
                                    f"hung")
                    break
                if said not in out:
                    problems.append(f"killed {delay} s after its start: the {kind} after it did "
                                    f"not run to its end ({after.returncode})")
                    break
    finally:
        wine.stop_server()
    print(f"runs killed after their start: {len(KILL_AFTER)}, problems: {len(problems)}")
    for p in problems:
        print(p)
    if problems:
        return 1
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
