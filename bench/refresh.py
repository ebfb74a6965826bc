#!/usr/bin/env python3
"""A refresh of the Home view in the window against the same refresh headless (the floor: the
same app logic, requests and answers, with nothing drawn).

    python3 bench/refresh.py --app build/release/app/quenlio [--rounds 20]

Starts a sandbox of its own in this process and two apps against it: one with the window under
automation (`--automation`, offscreen unless a display is set) and one headless. Both log in;
then each round taps `homeRefresh` in each and waits for it to settle (no request in flight and,
in the window, the view model drawn), interleaved."""

import argparse
import os
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from driver import App  # noqa: E402
from sandbox.runner import own_sandbox  # noqa: E402

PIN = "2718"


def refresh(app):
    start = time.perf_counter()
    app.tap("homeRefresh")
    app.settle()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the quenlio binary (a release build)")
    parser.add_argument("--rounds", type=int, default=20)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as state, own_sandbox() as box:
        key = box.info()["activationKeys"]["full"]["key"]
        window = App(ready=box.info(), binary=args.app, window=True,
                     data_dir=os.path.join(state, "window"))  # fmt: skip
        headless = App(ready=box.info(), binary=args.app, data_dir=os.path.join(state, "headless"))
        with window, headless:
            for app in (window, headless):
                app.set_up_profile(key, PIN)
                app.tap("homeLink")
                app.settle()
                refresh(app)  # the first one warms up fonts and connections
            drawn, floor = [], []
            for _ in range(args.rounds):
                drawn.append(refresh(window))
                floor.append(refresh(headless))
    drawn_ms, floor_ms = statistics.median(drawn) * 1000, statistics.median(floor) * 1000
    print(f"rounds: {args.rounds}")
    print(f"Home refresh in the window (median): {drawn_ms:.1f} ms")
    print(f"the same refresh headless (floor):   {floor_ms:.1f} ms")
    print(f"ratio window / headless: {drawn_ms / floor_ms:.2f}")


if __name__ == "__main__":
    main()
