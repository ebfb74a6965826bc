#!/usr/bin/env python3
"""Runs a command on an X server of its own, as a user's real display would be met: Xvfb at the
given screen size, on a display number the server picks, the programs on Qt's xcb platform.

    python3 bench/on_xvfb.py [--screen 1280x1024] -- COMMAND ...

For example the start-up and the window's refresh on X:

    python3 bench/on_xvfb.py -- python3 bench/startup.py --gl-floor \\
        --app build/release/app/quenlio --floor build/release/bench/startup_floor
    python3 bench/on_xvfb.py -- python3 bench/refresh.py --app build/release/app/quenlio"""

import argparse
import os
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--screen", default="1280x1024")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("a command to run is needed")
    read, write = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", args.screen + "x24", "-nolisten", "tcp"],
        pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
    )  # fmt: skip
    os.close(write)
    with os.fdopen(read) as numbers:
        number = numbers.readline().strip()
    try:
        if not number:
            raise SystemExit("Xvfb did not start")
        env = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        sys.exit(subprocess.run(command, env=env).returncode)
    finally:
        xvfb.terminate()
        xvfb.wait(10)


if __name__ == "__main__":
    main()
