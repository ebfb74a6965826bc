#!/usr/bin/env python3
"""Login after a restart: from the PIN typed to the last answer of the login's requests, against
the floor of a minimal client that sends the same requests over one new TLS connection, its TLS
context made before its clock starts (the app makes its own once it is up, before the PIN).

    python3 bench/login.py --app build/release/app/quenlio [--rounds 10]

Starts a sandbox of its own in this process and sets up a profile in the app once. Each round
then starts the app again on that data folder, waits for its login view and a second more (a
person typing the PIN), and times typing the PIN, tapping Login and settling (the automation driver's `settle`: no request in flight) —
interleaved with the minimal client (Python's http.client, one kept-alive TLS connection, the
requests the app made, each signed again with a nonce of its own key). Also prints the round trip of
one command through the driver's pipe to the app idle as long, which the app's time holds and the
floor's does not, and the ratio without it. That command comes after a second of quiet, so the
floor, too, meets a sandbox that has been idle for a second, as the app's login does.

That floor runs in this process, which also runs the sandbox, on a thread that has just run. A
second floor runs the same client in a process of its own, started with its TLS context made and
its code warmed by one request of its own, then left waiting a second (as the app waits for the PIN), woken through a pipe (as the app is
through the driver's) and timed from that write to its answer on the pipe."""

import argparse
import base64
import hashlib
import hmac
import http.client
import json
import os
import ssl
import statistics
import subprocess
import sys
import tempfile
import time
from urllib.parse import parse_qsl, quote, urlsplit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from driver import App  # noqa: E402
from sandbox.runner import own_sandbox  # noqa: E402
from sandbox_client import SandboxClient  # noqa: E402

PIN = "2718"
TYPING = 1.0  # seconds from the login view to the PIN typed: a person's, not a script's
UNRESERVED = "-_.!~*'()"


def form(fields):
    return "&".join(f"{k}={quote(v, safe=UNRESERVED)}" for k, v in fields).encode("ascii")


def resent(requests, session):
    """The requests the app sent, each signed again with a nonce of our own key:
    (method, path, body, headers)."""
    out = []
    for request in requests:
        fields = list(parse_qsl(request["body"], keep_blank_values=True))
        headers = {"Content-Type": "application/x-www-form-urlencoded; charset=UTF-8"}
        if "Rest-Key" in request["headers"]:
            session.nonce += 1
            fields = [(k, str(session.nonce) if k == "nonce" else v) for k, v in fields]
            body = form(fields)
            digest = hmac.new(base64.b64decode(session.secret), body, hashlib.sha512)
            headers["Rest-Key"] = session.key
            headers["Rest-Sign"] = base64.b64encode(digest.digest()).decode("ascii")
        else:
            body = form(fields)
        out.append((request["method"], request["path"], body, headers))
    return out


def minimal_client(box, requests):
    """Sends the requests on one new connection; returns the seconds it took."""
    base = urlsplit(box.servers["exchange"].base_url)
    context = ssl.create_default_context(cafile=box.certs.ca)
    start = time.perf_counter()
    connection = http.client.HTTPSConnection(base.hostname, base.port, context=context)
    for method, path, body, headers in requests:
        connection.request(method, path, body, headers)
        answer = connection.getresponse()
        answer.read()
        if answer.status != 200:
            sys.exit(f"the minimal client got {answer.status} for {path}")
    connection.close()
    return time.perf_counter() - start


# The separate client: makes its TLS context and warms its code with one request on a connection
# of its own (as the app warms OpenSSL with a handshake in memory), says "ready", then waits for
# the requests (one JSON line) and sends them over one new connection, saying "done" when the last
# answer is read.
SEPARATE_CLIENT = r"""
import http.client, json, ssl, sys
host, port, ca = sys.argv[1], int(sys.argv[2]), sys.argv[3]
context = ssl.create_default_context(cafile=ca)
warm = http.client.HTTPSConnection(host, port, context=context)
warm.request("POST", "/api/1/BTCUSD/public/ticker")
warm.getresponse().read()
warm.close()
print("ready", flush=True)
requests = json.loads(sys.stdin.readline())
connection = http.client.HTTPSConnection(host, port, context=context)
for method, path, body, headers in requests:
    connection.request(method, path, body.encode("latin-1"), headers)
    answer = connection.getresponse()
    answer.read()
    if answer.status != 200:
        sys.exit(f"status {answer.status} for {path}")
connection.close()
print("done", flush=True)
"""


def separate_client(box, requests):
    """The same requests from a client process of its own woken after a second of quiet; the
    seconds from the wake-up to its answer."""
    base = urlsplit(box.servers["exchange"].base_url)
    process = subprocess.Popen(
        [sys.executable, "-c", SEPARATE_CLIENT, base.hostname, str(base.port), box.certs.ca],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        text=True,
    )
    try:
        if process.stdout.readline().strip() != "ready":
            sys.exit("the separate client did not start")
        line = json.dumps([(m, p, b.decode("latin-1"), h) for m, p, b, h in requests]) + "\n"
        time.sleep(TYPING)
        start = time.perf_counter()
        process.stdin.write(line)
        process.stdin.flush()
        done = process.stdout.readline().strip()
        elapsed = time.perf_counter() - start
        if done != "done":
            sys.exit("the separate client failed")
        return elapsed
    finally:
        process.stdin.close()
        process.wait()


def app_login(box, binary, data_dir):
    """Starts the app on its data folder and times the login; returns (seconds, requests seen)."""
    with App(ready=box.info(), binary=binary, data_dir=data_dir) as app:
        app.view("loginPass")  # the login view is up
        time.sleep(TYPING)
        box.control.reset()
        start = time.perf_counter()
        # Written at once: the app runs them one after another, so the time holds one round trip
        # through the driver's pipe instead of three.
        answers = app.send_ahead(
            [
                {"cmd": "type", "name": "loginPass", "text": PIN},
                {"cmd": "tap", "name": "loginNow"},
                {"cmd": "settle", "timeoutMs": 10000},
            ]
        )
        elapsed = time.perf_counter() - start
        if len(answers) != 3 or not all(answer.get("ok") for answer in answers):
            sys.exit(f"the login's commands failed: {answers}")
        if "mainWindow" not in app.window_names():
            sys.exit("the login failed")
        requests = box.control.requests(service="exchange")
        # What the driver's pipe alone costs, met the same way: one command to an app that has
        # been idle as long, answered at once.
        time.sleep(TYPING)
        start = time.perf_counter()
        app.send_ahead([{"cmd": "settle", "timeoutMs": 10000}])
        return elapsed, time.perf_counter() - start, requests


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the quenlio binary (a release build)")
    parser.add_argument("--rounds", type=int, default=10)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as state, own_sandbox() as box:
        data = os.path.join(state, "app")
        key = box.info()["activationKeys"]["full"]["key"]
        with App(ready=box.info(), binary=args.app, data_dir=data) as app:
            app.set_up_profile(key, PIN)
        session = SandboxClient(box.info()).activate("full")
        apps, pipes, floors, separates, seen = [], [], [], [], []
        for _ in range(args.rounds):
            elapsed, pipe, seen = app_login(box, args.app, data)
            apps.append(elapsed)
            pipes.append(pipe)
            floors.append(minimal_client(box, resent(seen, session)))
            separates.append(separate_client(box, resent(seen, session)))
    app_ms, floor_ms = statistics.median(apps) * 1000, statistics.median(floors) * 1000
    pipe_ms = statistics.median(pipes) * 1000
    separate_ms = statistics.median(separates) * 1000
    print(f"requests of the login: {', '.join(r['path'] for r in seen)}")
    print(f"app, PIN typed to settled (median):   {app_ms:.1f} ms")
    print(f"minimal client, one connection (floor): {floor_ms:.1f} ms")
    print(f"ratio app / floor: {app_ms / floor_ms:.2f}")
    print(f"the driver's round trip to the idle app (median): {pipe_ms:.1f} ms; "
          f"ratio without it: {(app_ms - pipe_ms) / floor_ms:.2f}")
    print(f"separate client process woken after the quiet second (floor 2): {separate_ms:.1f} ms; "
          f"ratio app / floor 2: {app_ms / separate_ms:.2f}; floor 2 / floor: "
          f"{separate_ms / floor_ms:.2f}")


if __name__ == "__main__":
    main()
