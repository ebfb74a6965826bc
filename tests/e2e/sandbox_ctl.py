#!/usr/bin/env python3
"""Starts the sandbox in the background on free ports and stops it again, for the e2e fixture.

    sandbox_ctl.py start --ready PATH [--state DIR] [--log FILE]
    sandbox_ctl.py stop --ready PATH

`start` returns once the sandbox has written its ready file (addresses, CA file, seeded keys);
`stop` ends the process named in that file and waits for it."""

import argparse
import json
import os
import signal
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
START_TIMEOUT = 30
STOP_TIMEOUT = 10
# An orphan (a test run killed before its cleanup) goes away by itself after this.
LIFETIME = 3 * 3600
_children = {}  # ready file -> Popen, for sandboxes started by this very process


def start(ready, state=None, log=None, lifetime=LIFETIME):
    """Launches `python3 -m sandbox` detached from the caller's terminal and pipes (CTest waits for
    its pipes to close), then waits for the ready file. Returns the ready file's data."""
    ready = os.path.abspath(ready)
    stop(ready)
    state = os.path.abspath(state or os.path.join(os.path.dirname(ready), "state"))
    log = os.path.abspath(log or os.path.join(os.path.dirname(ready), "sandbox.log"))
    os.makedirs(os.path.dirname(ready), exist_ok=True)
    os.makedirs(os.path.dirname(log), exist_ok=True)
    command = [
        sys.executable,
        "-m",
        "sandbox",
        "--exchange-port",
        "0",
        "--short-port",
        "0",
        "--site-port",
        "0",
        "--state",
        state,
        "--ready-file",
        ready,
        "--lifetime",
        str(lifetime),
    ]
    with open(log, "w", encoding="utf-8") as out:
        process = subprocess.Popen(
            command,
            cwd=REPO,
            stdin=subprocess.DEVNULL,
            stdout=out,
            stderr=subprocess.STDOUT,
            start_new_session=True,
        )
    _children[ready] = process
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline:
        if os.path.exists(ready):
            return read(ready)
        if process.poll() is not None:
            raise RuntimeError(f"the sandbox exited with {process.returncode}; see {log}")
        time.sleep(0.1)
    process.terminate()
    raise RuntimeError(f"the sandbox did not get ready in {START_TIMEOUT} s; see {log}")


def stop(ready):
    """Ends the sandbox that wrote this ready file, if it still runs. Only that process is
    signalled, and only while it still is a sandbox (its id may have been reused)."""
    ready = os.path.abspath(ready)
    child = _children.pop(ready, None)
    if not os.path.exists(ready):
        _reap(child)
        return
    try:
        pid = int(read(ready).get("pid", 0))
    except (OSError, ValueError):
        pid = 0
    if pid > 0 and _is_sandbox(pid):
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + STOP_TIMEOUT
        while _is_sandbox(pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        if _is_sandbox(pid):
            os.kill(pid, signal.SIGKILL)
    _reap(child)
    if os.path.exists(ready):
        os.remove(ready)


def _reap(child):
    if child is not None:
        try:
            child.wait(STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


def read(ready):
    with open(ready, encoding="utf-8") as data:
        return json.load(data)


def _is_sandbox(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            parts = cmdline.read().split(b"\0")
        with open(f"/proc/{pid}/stat", "rb") as stat:
            zombie = stat.read().rsplit(b")", 1)[1].split()[0] == b"Z"
    except OSError:
        return False
    return not zombie and b"-m" in parts and b"sandbox" in parts


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("action", choices=("start", "stop"))
    parser.add_argument("--ready", required=True, help="the sandbox's ready file")
    parser.add_argument("--state", help="the sandbox's state folder (start only)")
    parser.add_argument("--log", help="where the sandbox's output goes (start only)")
    args = parser.parse_args(argv)
    if args.action == "start":
        info = start(args.ready, args.state, args.log)
        print(
            f"sandbox ready: exchange {info['exchange']}, short address {info['shortAddress']}, "
            f"site {info['site']}, CA {info['caFile']}"
        )
    else:
        stop(args.ready)
        print("sandbox stopped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
