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
floor, too, meets a sandbox that has been idle for a second, as the app's login does."""

import argparse
import base64
import hashlib
import hmac
import http.client
import os
import ssl
import statistics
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
        apps, pipes, floors, seen = [], [], [], []
        for _ in range(args.rounds):
            elapsed, pipe, seen = app_login(box, args.app, data)
            apps.append(elapsed)
            pipes.append(pipe)
            floors.append(minimal_client(box, resent(seen, session)))
    app_ms, floor_ms = statistics.median(apps) * 1000, statistics.median(floors) * 1000
    pipe_ms = statistics.median(pipes) * 1000
    print(f"requests of the login: {', '.join(r['path'] for r in seen)}")
    print(f"app, PIN typed to settled (median):   {app_ms:.1f} ms")
    print(f"minimal client, one connection (floor): {floor_ms:.1f} ms")
    print(f"ratio app / floor: {app_ms / floor_ms:.2f}")
    print(f"the driver's round trip to the idle app (median): {pipe_ms:.1f} ms; "
          f"ratio without it: {(app_ms - pipe_ms) / floor_ms:.2f}")


if __name__ == "__main__":
    main()
