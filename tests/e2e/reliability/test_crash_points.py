"""Crash points: the app is killed at every durable write of five flows and started again.

The flows, each from the state the one before it left: pairing and the first login (bob), adding
a second profile (alice), alice's PIN change, choosing bob's profile and logging in, and a
currency change. A reference run counts each flow's fdatasync calls under strace; then, for every
N up to that count, the flow runs again from its starting state under
`strace -f -e trace=fdatasync -e inject=fdatasync:signal=SIGKILL:when=N`, which kills the app as
it enters its N-th sync (so the write before it has reached the file, but not the disk's
surface). After each kill the app is started on what is left and must show:

- the store opens, and every transaction is wholly there or wholly absent: "api" and "secret"
  together, every `<Login>.api` with its `<Login>.secret`, the saved copy of the active key
  holding the active container;
- the nonce never goes back: the stored counter is at least every nonce the exchange received;
- the active PIN opens "secret": a login with the PIN that the surviving state calls for reaches
  the logged-in window as the right account (the exchange checks the signature).

Flows run against one sandbox of the test's own, started in-process. The stored counter of a
starting state is raised above what the exchange has seen before each run, since the sandbox
remembers the nonces of earlier runs."""

import os
import shlex
import shutil
import sqlite3
import subprocess
import tempfile
import time
import unittest

from driver import App, DriverError, app_binary
from own_sandbox import OwnSandboxTest, stored

BOB_PIN, ALICE_PIN, ALICE_NEW_PIN = "1111", "2222", "3333"
STORE = "quenlio.db"
KILLED = -9


def strace_works():
    try:
        done = subprocess.run(
            ["strace", "-f", "-qq", "-e", "trace=fdatasync", "-o", "/dev/null", "true"],
            capture_output=True,
            timeout=30,
        )
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0


def launcher(folder, trace, when=None):
    """A script that runs the app under strace, writing its fdatasync calls to `trace` and, with
    `when`, killing it as it enters the when-th one."""
    command = ["strace", "-f", "-qq", "-e", "signal=none", "-e", "trace=fdatasync", "-o", trace]
    if when is None:
        # Stops the app only at the traced call, not at every system call; strace 6.1 injects
        # nothing in this mode, so the crash runs go without it.
        command.insert(1, "--seccomp-bpf")
    else:
        command += ["-e", f"inject=fdatasync:signal=SIGKILL:when={when}"]
    path = os.path.join(folder, "quenlio-under-strace")
    with open(path, "w", encoding="utf-8") as script:
        script.write(f'#!/bin/sh\nexec {shlex.join(command + [app_binary()])} "$@"\n')
    os.chmod(path, 0o700)
    return path


def syncs_in(trace):
    with open(trace, encoding="utf-8") as lines:
        return sum(1 for line in lines if "fdatasync(" in line and "resumed>" not in line)


def raise_nonce(folder, floor):
    """Sets the stored counter to at least `floor`, as the app itself would have it after using
    those nonces."""
    path = os.path.join(folder, STORE)
    if not os.path.exists(path):
        return
    db = sqlite3.connect(path)
    try:
        row = db.execute("SELECT value FROM properties WHERE key = 'nonce'").fetchone()
        if row is not None and int(bytes(row[0])) < floor:
            db.execute(
                "UPDATE properties SET value = ? WHERE key = 'nonce'", (str(floor).encode(),)
            )
            db.commit()
    finally:
        db.close()


class TracedSandboxTest(OwnSandboxTest):
    """A sandbox of its own for tests that run the app under strace, skipped where it cannot trace."""

    @classmethod
    def setUpClass(cls):
        if not strace_works():
            raise unittest.SkipTest("strace cannot trace here (ptrace refused)")
        super().setUpClass()


@unittest.skipUnless(app_binary() and shutil.which("strace"), "needs the quenlio binary and strace")
class CrashPointsTest(TracedSandboxTest):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="quenlio-crash-")
        self.addCleanup(self.work.cleanup)
        self.keys = {label: entry["key"] for label, entry in self.ready["activationKeys"].items()}
        self.runs = 0

    # The five flows; each starts on the view the previous one's state opens on.

    def pair_first(self, app):
        app.set_up_profile(self.keys["trader"], BOB_PIN)

    def add_second(self, app):
        app.tap("changeNow")
        app.tap("createNew")
        app.set_up_profile(self.keys["full"], ALICE_PIN)

    def change_pin(self, app):
        app.change_pin(ALICE_PIN, ALICE_NEW_PIN)

    def choose_bob(self, app):
        app.tap("changeNow")
        app.tap("profileTable", row=0)
        app.log_in(BOB_PIN)

    def change_currency(self, app):
        app.log_in(BOB_PIN)
        app.tap("flagUser")
        app.settle()
        app.tap("currencyTable", row=2)  # BTC, USD, EUR, CAD
        app.settle()

    # Which PIN the surviving state calls for, and whose account it opens.

    def expected_login(self, flow, now, start):
        if now.get("api") == start.get("bob.api") or flow in ("pair_first", "change_currency"):
            return BOB_PIN, "bob"
        if flow == "change_pin" and now["secret"] == start["secret"]:
            return ALICE_PIN, "alice"
        if flow == "add_second":
            return ALICE_PIN, "alice"
        return ALICE_NEW_PIN, "alice"

    def flows(self):
        return [
            self.pair_first,
            self.add_second,
            self.change_pin,
            self.choose_bob,
            self.change_currency,
        ]

    def copy_of(self, state):
        self.runs += 1
        folder = os.path.join(self.work.name, f"run{self.runs}")
        if state is None:
            os.mkdir(folder, 0o700)
        else:
            shutil.copytree(state, folder)
        return folder

    def run_flow(self, flow, folder, when=None):
        """Runs one flow on `folder` under strace; returns the count of fdatasync calls the flow
        made (those of the quit that follows left out) and the app's exit code."""
        trace = os.path.join(self.work.name, f"trace{self.runs}")
        raise_nonce(folder, self.highest_nonce() + 1)
        self.sent_before = len(self.client.requests(service="exchange"))
        app = App(self.ready, binary=launcher(self.work.name, trace, when), data_dir=folder)
        try:
            flow(app)
            count = syncs_in(trace)
        except (DriverError, ValueError, BrokenPipeError):
            if not app.ends_soon():
                raise
            count = None
        finally:
            app.close()
        return count, app.process.returncode

    def highest_nonce(self, since=0):
        """The largest nonce of the signed requests that the exchange received, from its
        since-th request on."""
        found = 0
        for request in self.client.requests(service="exchange")[since:]:
            headers, body = request["headers"], request["body"]
            value = body.split("&")[0][len("nonce=") :]
            if "Rest-Key" in headers and body.startswith("nonce=") and value.isdigit():
                found = max(found, int(value))
        return found

    def check_survivors(self, flow, folder, start, where):
        with App(self.ready, data_dir=folder) as app:
            now = stored(app)
            self.assertEqual("api" in now, "secret" in now, f"{where}: {sorted(now)}")
            for key in now:
                if key.endswith(".api"):
                    self.assertIn(key[: -len("api")] + "secret", now, where)
                if key.endswith(".secret"):
                    self.assertIn(key[: -len("secret")] + "api", now, where)
                if key.endswith(".api") and now[key] == now.get("api"):
                    name = key[: -len(".api")]
                    self.assertEqual(now["secret"], now[name + ".secret"], where)
            self.assertGreaterEqual(
                int(now.get("nonce", "0")), self.highest_nonce(self.sent_before), where
            )
            self.assertIn(now.get("bob.currency", "EUR"), ("EUR",), where)
            if "api" not in now:
                self.assertTrue(app.view("scanAPIView")["view"]["shown"], where)
                return
            pin, login = self.expected_login(flow.__name__, now, start)
            app.log_in(pin)
            self.assertIsNone(app.alert()["alert"], f"{where}: PIN {pin}")
            self.assertEqual(["mainWindow"], app.window_names(), where)
            self.assertEqual(login, app.text("balanceUser"), where)

    def test_killed_at_every_durable_write_the_stored_state_stays_whole(self):
        started = time.monotonic()
        # Reference run: each flow once, unharmed, from the state the one before left.
        states, counts, state = [], [], None
        for flow in self.flows():
            states.append(state)
            folder = self.copy_of(state)
            count, code = self.run_flow(flow, folder)
            self.assertEqual(0, code, f"{flow.__name__} did not end cleanly")
            counts.append(count)
            state = folder
        print("\nfdatasync calls per flow: " + ", ".join(
            f"{flow.__name__} {count}" for flow, count in zip(self.flows(), counts)), flush=True)

        for flow, start_state, count in zip(self.flows(), states, counts):
            with self.subTest(flow=flow.__name__):
                start = {} if start_state is None else self.properties_of(start_state)
                for when in range(1, count + 1):
                    where = f"{flow.__name__}, killed at fdatasync {when} of {count}"
                    folder = self.copy_of(start_state)
                    _, code = self.run_flow(flow, folder, when)
                    self.assertEqual(KILLED, code, f"{where}: the kill never came")
                    self.check_survivors(flow, folder, start, where)
        print(f"{sum(counts)} crash points in {time.monotonic() - started:.1f} s", flush=True)

    def properties_of(self, state):
        with App(self.ready, data_dir=self.copy_of(state)) as app:
            return stored(app)


if __name__ == "__main__":
    unittest.main()
