#!/usr/bin/env python3
"""Start-up to the first painted frame and peak resident memory of the app's window, against the
floor of a Qt Widgets window holding one QLabel (bench/startup_floor.cpp), run interleaved.

    python3 bench/startup.py --app build/release/app/quenlio \\
        --floor build/release/bench/startup_floor [--rounds 20]

Both run on the offscreen platform (QT_QPA_PLATFORM=offscreen) unless a platform is set
(`bench/on_xvfb.py` runs it on an X server of its own). With --gl-floor a second floor runs as well:
the same window with the shared OpenGL context that Qt WebEngine needs on a real display. The app
starts on one data folder, made by a first run that is not timed (making the store is the first
start's alone), and shows its start window."""

import argparse
import os
import re
import statistics
import subprocess
import tempfile
import time

PAINT = re.compile(r"first paint after (\d+(?:\.\d+)?) ms")


def run_once(command):
    """(ms from main to the first paint as the program reports it, peak RSS in KiB)."""
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = process.stdout.read().decode()
    _, status, usage = os.wait4(process.pid, 0)
    found = PAINT.search(out)
    if status != 0 or not found:
        raise SystemExit(f"{command[0]} did not report its first paint: {out!r}")
    return float(found.group(1)), usage.ru_maxrss


def settled_rss(command, seconds=3.0):
    """Peak RSS in KiB of a normal start, read `seconds` after it began; the app is then ended."""
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(seconds)
        with open(f"/proc/{process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise SystemExit(f"{command[0]} has no VmHWM")
    finally:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--gl-floor", action="store_true", help="also the floor with shared GL")
    args = parser.parse_args()
    app_ms, app_rss, floor_ms, floor_rss, gl_ms, gl_rss = [], [], [], [], [], []
    settled = []
    with tempfile.TemporaryDirectory() as data:
        run_once([args.app, "--measure-startup", "--data-dir", data])
        for _ in range(args.rounds):
            ms, rss = run_once([args.app, "--measure-startup", "--data-dir", data])
            app_ms.append(ms)
            app_rss.append(rss)
            ms, rss = run_once([args.floor])
            floor_ms.append(ms)
            floor_rss.append(rss)
            settled.append(settled_rss([args.app, "--data-dir", data]))
            if args.gl_floor:
                ms, rss = run_once([args.floor, "--gl"])
                gl_ms.append(ms)
                gl_rss.append(rss)
            time.sleep(0.05)
    med = statistics.median
    print(f"rounds: {args.rounds}")
    print(f"first paint: app {med(app_ms):.1f} ms, floor {med(floor_ms):.1f} ms, "
          f"ratio {med(app_ms) / med(floor_ms):.2f}")  # fmt: skip
    print(f"peak RSS:    app {med(app_rss) / 1024:.1f} MiB, floor {med(floor_rss) / 1024:.1f} MiB, "
          f"ratio {med(app_rss) / med(floor_rss):.2f}")  # fmt: skip
    print(f"peak RSS 3 s after a normal start: app {med(settled) / 1024:.1f} MiB, "
          f"ratio to the floor {med(settled) / med(floor_rss):.2f}")  # fmt: skip
    if gl_ms:
        print(f"GL floor:    first paint {med(gl_ms):.1f} ms, ratio {med(app_ms) / med(gl_ms):.2f}; "
              f"peak RSS {med(gl_rss) / 1024:.1f} MiB, ratio {med(app_rss) / med(gl_rss):.2f}")  # fmt: skip


if __name__ == "__main__":
    main()
