"""Failed writes: an I/O error at each write and each sync of the store's files, then a kill.

Four actions, each from a state of its own: pairing (PIN setup, first login and profile copy),
a PIN change, Discard and a currency choice. A reference run traces the action's `pwrite64` and
`fdatasync` calls on `quenlio.db` and `quenlio.db-wal` under strace; then, for each sync, for the
first and the last write between two syncs, and for each of EIO and ENOSPC, the action runs again
from its starting state with that call failing (`strace -e inject=SYSCALL:error=E:when=N`). What the app then shows (its alerts,
its views) implies a state: the change in force, or not. The app is killed, started again on what
is left, and must hold that state, with the counter at least every nonce the exchange received.
"""

import os
import shlex
import shutil
import signal
import tempfile
import time
import unittest

from driver import App, DriverError, app_binary
from own_sandbox import stored
from test_crash_points import TracedSandboxTest, raise_nonce

PIN, NEW_PIN = "1111", "2345"
CALLS = ("pwrite64", "fdatasync")
ERRORS = ("EIO", "ENOSPC")


def launcher(work, folder, trace, inject=None):
    """A script that runs the app under strace, tracing the writes and syncs of the store's files
    into `trace` and, with `inject` (call, error, N), failing the N-th such call."""
    command = ["strace", "-f", "-qq", "-e", "signal=none", "-e", "trace=" + ",".join(CALLS)]
    for name in ("quenlio.db", "quenlio.db-wal"):
        command += ["-P", os.path.join(folder, name)]
    command += ["-o", trace]
    if inject:
        call, error, when = inject
        command += ["-e", f"inject={call}:error={error}:when={when}"]
    path = os.path.join(work, "quenlio-under-strace")
    with open(path, "w", encoding="utf-8") as script:
        script.write(f'#!/bin/sh\nexec {shlex.join(command + [app_binary()])} "$@"\n')
    os.chmod(path, 0o700)
    return path


def calls_in(trace):
    """The traced calls in order, by name."""
    calls = []
    with open(trace, encoding="utf-8") as lines:
        for line in lines:
            for call in CALLS:
                if f"{call}(" in line and "resumed>" not in line:
                    calls.append(call)
    return calls


def fault_points(calls):
    """(call, N) for every sync, and for the first and the last write of each run of writes
    between two syncs (a commit's first frame and its commit frame, or the log's header): a
    write in the middle fails the same way as the first one."""
    points, writes, run = [], 0, []
    for call in calls + ["fdatasync"]:
        if call == "pwrite64":
            writes += 1
            run.append(writes)
            continue
        points += [("pwrite64", n) for n in sorted({run[0], run[-1]})] if run else []
        run = []
    points += [("fdatasync", n) for n in range(1, calls.count("fdatasync") + 1)]
    return points


def kill_traced(app):
    """Kills the app itself (strace's child) with SIGKILL, then strace."""
    pid = app.process.pid
    try:
        with open(f"/proc/{pid}/task/{pid}/children", encoding="utf-8") as children:
            for child in children.read().split():
                os.kill(int(child), signal.SIGKILL)
    except OSError:
        pass
    app.kill()
    app.close()


def drain_alerts(app):
    """Every alert shown, answered with its first button: their messages."""
    messages = []
    for _ in range(10):
        alert = app.alert()["alert"]
        if alert is None:
            break
        messages.append(alert["message"])
        app.choose(0)
    return messages


def shown(app, name):
    return bool(app.view(name)["view"]["shown"])


def refused(messages, what):
    """Whether an alert says that the writes of `what` are not in the store."""
    return any(m.startswith(what) and "could not be saved" in m for m in messages)


@unittest.skipUnless(app_binary() and shutil.which("strace"), "needs the quenlio binary and strace")
class FailedWritesTest(TracedSandboxTest):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="quenlio-failed-")
        self.addCleanup(self.work.cleanup)
        self.key = self.ready["activationKeys"]["trader"]["key"]
        self.runs = 0

    # The actions, each returning the state its outcome implies, as what the app shows.

    def pair(self, app):
        app.set_up_profile(self.key, PIN)
        messages = drain_alerts(app)
        logged_in = app.window_names() == ["mainWindow"]
        return {
            "active pair": not shown(app, "savePasswordView"),
            "profile copy": logged_in and not refused(messages, "The profile"),
        }, messages

    def change_pin(self, app):
        app.change_pin(PIN, NEW_PIN)
        messages = drain_alerts(app)
        return {"new PIN": "PIN changed successfully." in messages}, messages

    def discard(self, app):
        app.tap("resetNow")
        app.choose(0)
        app.settle()
        messages = drain_alerts(app)
        return {"discarded": not shown(app, "loginView")}, messages

    def choose_currency(self, app):
        app.log_in(PIN)
        messages = drain_alerts(app)
        if app.window_names() == ["mainWindow"]:
            app.tap("flagUser")
            app.settle()
            messages += drain_alerts(app)
            try:
                app.tap("currencyTable", row=2)  # BTC, USD, EUR
            except DriverError:
                pass  # the wallet list's request was not sent: no rows to choose from
            app.settle()
            messages += drain_alerts(app)
            flag = app.view("flagUser")["view"].get("image", "")
        else:
            flag = ""
        return {"EUR": flag.endswith("EUR.gif")}, messages

    # The same facts as a restart finds them in the store.

    def found(self, action, now, start):
        if action == "pair":
            return {"active pair": "api" in now and "secret" in now,
                    "profile copy": "bob.api" in now and "bob.secret" in now}
        if action == "change_pin":
            return {"new PIN": now.get("secret") != start.get("secret")}
        if action == "discard":
            return {"discarded": "api" not in now}
        return {"EUR": now.get("bob.currency") == "EUR"}

    def copy_of(self, state):
        self.runs += 1
        folder = os.path.join(self.work.name, f"run{self.runs}")
        if state is None:
            os.mkdir(folder, 0o700)
        else:
            shutil.copytree(state, folder)
        return folder

    def run_action(self, action, folder, inject=None):
        trace = os.path.join(self.work.name, f"trace{self.runs}")
        raise_nonce(folder, self.highest_nonce() + 1)
        sent_before = len(self.client.requests(service="exchange"))
        app = App(self.ready, binary=launcher(self.work.name, folder, trace, inject),
                  data_dir=folder)
        try:
            implied, messages = getattr(self, action)(app)
        except (DriverError, BrokenPipeError):
            # The store could not be opened or made: the app said why and left, changing nothing.
            if not app.ends_soon():
                raise
            implied, messages = None, [app.stderr().strip()]
        finally:
            kill_traced(app)
        return implied, messages, calls_in(trace), sent_before

    def highest_nonce(self, since=0):
        found = 0
        for request in self.client.requests(service="exchange")[since:]:
            body = request["body"]
            value = body.split("&")[0][len("nonce="):]
            if "Rest-Key" in request["headers"] and body.startswith("nonce=") and value.isdigit():
                found = max(found, int(value))
        return found

    def starting_states(self):
        """pair starts empty; the others on the state a clean pairing leaves, on the login view."""
        paired = self.copy_of(None)
        with App(self.ready, data_dir=paired) as app:
            app.set_up_profile(self.key, PIN)
            self.assertEqual(["mainWindow"], app.window_names(), app.alert())
        return {"pair": None, "change_pin": paired, "discard": paired, "choose_currency": paired}

    def test_failed_write_then_kill_leaves_the_state_the_app_showed(self):
        started = time.monotonic()
        states = self.starting_states()
        tally = []
        for action, state in states.items():
            start = {} if state is None else self.properties_of(state)
            _, messages, calls, _ = self.run_action(action, self.copy_of(state))
            self.assertFalse([m for m in messages if " not " in m], f"{action} without a fault")
            points = fault_points(calls)
            outcomes = {}
            for call, when in points:
                for error in ERRORS:
                    where = f"{action}, {call} {when} of {calls.count(call)} failing with {error}"
                    folder = self.copy_of(state)
                    implied, messages, _, sent = self.run_action(
                        action, folder, (call, error, when))
                    with self.subTest(where=where):
                        self.check_restart(action, folder, start, implied, messages, sent, where)
                    for m in messages:
                        kind = m.split(":")[0]
                        outcomes[kind] = outcomes.get(kind, 0) + 1
            tally.append(f"{action}: {calls.count('pwrite64')} writes and "
                         f"{calls.count('fdatasync')} syncs, {len(points)} fault points; "
                         f"alerts {outcomes}")
        print("\n" + "\n".join(tally), flush=True)
        print(f"{self.runs} runs in {time.monotonic() - started:.1f} s", flush=True)

    def check_restart(self, action, folder, start, implied, messages, sent_before, where):
        with App(self.ready, data_dir=folder) as app:
            now = stored(app)
            if implied is None:
                implied = self.found(action, start, start)
            self.assertEqual(implied, self.found(action, now, start), f"{where}: {messages}")
            self.assertEqual("api" in now, "secret" in now, where)
            if "bob.api" in now and now.get("api") == now["bob.api"]:
                self.assertEqual(now["secret"], now["bob.secret"], where)
            self.assertGreaterEqual(int(now.get("nonce", "0")),
                                    self.highest_nonce(sent_before), where)

    def properties_of(self, state):
        with App(self.ready, data_dir=self.copy_of(state)) as app:
            return stored(app)


if __name__ == "__main__":
    unittest.main()
