#!/usr/bin/env python3
"""A history of any length: the time from a tap on the history's refresh control to its rows,
for a history of 100 MiB, against the floor of a minimal OpenSSL client (bench/history_floor.cpp)
fetching the same answer over a new connection, in pieces of 64 KiB that it drops.

    python3 bench/history_tail.py --app build/release/app/quenlio \
        --floor build/release/bench/history_floor [--mib 100] [--rounds 10]

Starts a sandbox of its own in this process, whose BTC history answers with a text of the given
size (a header and lines as the exchange writes them), logs the app in through its automation
driver (`--headless`) and then times, interleaved, one app refresh and one floor fetch per round
(the floor's own time, from its connect to the answer's last byte: its start and TLS context
are not counted).
Also prints the app's peak resident memory (VmHWM) after the rounds, against the same app that
showed a history of 64 KiB, to show that memory does not follow the history's length; and, for
rounds of their own, the longest any driver command waited for its answer while the history
streamed in (a command sent every few milliseconds from the tap until the history is shown)."""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from urllib.parse import urlsplit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from driver import App  # noqa: E402
from sandbox import control  # noqa: E402
from sandbox.runner import own_sandbox  # noqa: E402

PIN = "2718"
PATH = "/api/0/history_BTC.csv"
LINE = '{i},"2013-03-14 09:26:37",out,"Bitcoin withdraw to 1BoatSLRHtKNngkdXEeobR76b53LETtpyT",0.10000000,{b}\n'

# The fault's answer is encoded once, not at every request, so the sandbox pays the same for the
# app and for the floor: only the sending is timed on its side.
_encoded = {}
_plain_reply = control.Fault.reply


def _cached_reply(fault):
    key = (id(fault.body), fault.status, fault.content_type)
    if key not in _encoded:
        _encoded[key] = _plain_reply(fault)
    return _encoded[key]


control.Fault.reply = _cached_reply


def history_text(size):
    parts, length, i = ["Index,Date,Type,Info,Value,Balance\n"], 0, 0
    while length < size:
        line = LINE.format(i=i, b=f"{i % 1000}.00000000")
        parts.append(line)
        length += len(line)
        i += 1
    return "".join(parts)


def serve(box, text):
    box.control.reset()
    box.control.add_faults(
        [{"path": PATH, "status": 200, "body": text, "contentType": "text/csv", "count": 100000}]
    )


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def rows_of(app):
    """The texts of the history's rows (their colours alternate from one load to the next)."""
    return [
        {child["name"]: child.get("text") for child in row["children"]}
        for row in app.view("historyTableBTC")["view"]["rows"]
    ]


def app_refresh(app):
    start = time.perf_counter()
    app.tap("historyRefresh")
    app.settle(timeout_ms=60000)
    elapsed = time.perf_counter() - start
    rows = rows_of(app)
    return elapsed, rows


def command_latencies(app):
    """Taps the refresh control, then sends a cheap command every 5 ms until the busy indicator
    is gone: the seconds each command waited for its answer."""
    app.tap("historyRefresh")
    waits = []
    while True:
        start = time.perf_counter()
        shown = app.indicator()["visible"]
        waits.append(time.perf_counter() - start)
        if not shown:
            break
        time.sleep(0.005)
    app.settle(timeout_ms=60000)
    return waits


FLOOR_TIME = re.compile(r"read \d+ bytes in (\d+(?:\.\d+)?) ms")


def floor_fetch(box, floor):
    """Seconds the floor took, by its own clock."""
    base = urlsplit(box.servers["exchange"].base_url)
    command = [floor, base.hostname, str(base.port), PATH, box.certs.ca, "nonce=1"]
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return float(FLOOR_TIME.search(out).group(1)) / 1000


def logged_in_app(box, binary, data_dir):
    app = App(ready=box.info(), binary=binary, data_dir=data_dir)
    app.set_up_profile(box.info()["activationKeys"]["full"]["key"], PIN)
    app.tap("historyLink")
    app.settle(timeout_ms=60000)
    return app


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the quenlio binary (a release build)")
    parser.add_argument("--floor", required=True, help="bench/history_floor, built beside it")
    parser.add_argument("--mib", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--probe-rounds", type=int, default=3)
    args = parser.parse_args()
    big = history_text(args.mib << 20)
    small = history_text(64 << 10)
    with tempfile.TemporaryDirectory() as state, own_sandbox() as box:
        serve(box, small)
        with logged_in_app(box, args.app, os.path.join(state, "small")) as app:
            app_refresh(app)
            small_rss = peak_rss_kib(app.process.pid)
        serve(box, big)
        with logged_in_app(box, args.app, os.path.join(state, "big")) as app:
            expected = rows_of(app)
            apps, floors = [], []
            for _ in range(args.rounds):
                elapsed, rows = app_refresh(app)
                if rows != expected or len(rows) != 13:
                    sys.exit("the app did not show the history's last rows")
                apps.append(elapsed)
                floors.append(floor_fetch(box, args.floor))
            big_rss = peak_rss_kib(app.process.pid)
            waits = []
            for _ in range(args.probe_rounds):
                waits += command_latencies(app)
    app_ms, floor_ms = statistics.median(apps) * 1000, statistics.median(floors) * 1000
    print(f"history: {len(big) / (1 << 20):.0f} MiB, rounds: {args.rounds}")
    print(f"app, refresh tap to rows (median): {app_ms:.0f} ms")
    print(f"OpenSSL client, 64 KiB reads (median, floor): {floor_ms:.0f} ms")
    print(f"ratio app / floor: {app_ms / floor_ms:.2f}")
    if waits:
        print(f"driver commands while it streamed: {len(waits)}, longest wait "
              f"{max(waits) * 1000:.1f} ms, median {statistics.median(waits) * 1000:.1f} ms")  # fmt: skip
    print(f"peak RSS: {big_rss / 1024:.1f} MiB with the {args.mib} MiB history, "
          f"{small_rss / 1024:.1f} MiB with a 64 KiB one")  # fmt: skip


if __name__ == "__main__":
    main()
