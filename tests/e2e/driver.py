"""Client of the app's automation driver for the end-to-end tests.

`quenlio --headless` reads one JSON command per line on standard input and answers one JSON line
each on standard output: {"ok": true, ...} or {"ok": false, "error": "..."}. App starts the binary
against the sandbox named by the ready file, each run in a data folder of its own."""

import json
import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading

READY_ENV = "QUENLIO_SANDBOX"
APP_ENV = "QUENLIO_APP"
COMMAND_KEY = "cmd"
ANSWER_TIMEOUT = 30
QUIT_TIMEOUT = 10
# The first line of an AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer report.
SANITIZER = re.compile(r"ERROR: (Address|Leak)Sanitizer|: runtime error: ")

# A 320 x 568 "iphone", the device the layouts are designed for.
DEVICE = {
    "os_name": "iphone",
    "model": "iPhone5,2",
    "mac": "02:00:5e:10:00:01",
    "display": "320x568",
}


def read_ready(path=None):
    """The sandbox's ready file: addresses, CA file, activation keys and the other seeded data."""
    path = path or os.environ.get(READY_ENV)
    if not path:
        raise RuntimeError(f"{READY_ENV} must name the sandbox's ready file")
    with open(path, encoding="utf-8") as ready:
        return json.load(ready)


def app_binary():
    """The quenlio binary under test, or None when this build has none."""
    return os.environ.get(APP_ENV) or None


class DriverError(Exception):
    pass


# App(data_dir=DEFAULT_DATA_DIR): no --data-dir, the app's default folder.
DEFAULT_DATA_DIR = object()


class App:
    """One running app. Use as a context manager, or call close() when done."""

    def __init__(self, ready=None, binary=None, data_dir=None, extra_args=(), window=False,
                 env=None, **device):
        """window=True drives the desktop window (offscreen unless a display is set) instead of
        the headless app; it also answers the `screenshot` command. data_dir=DEFAULT_DATA_DIR
        leaves the data folder to the app's own default (under $HOME); `env` adds to or, with
        None values, takes from the app's environment."""
        self.ready = ready if ready is not None else read_ready()
        self.binary = binary or app_binary()
        if not self.binary:
            raise RuntimeError(f"{APP_ENV} must name the quenlio binary")
        self._own_data_dir = data_dir is None
        if data_dir is DEFAULT_DATA_DIR:
            self.data_dir, folder = None, []
        else:
            self.data_dir = data_dir or tempfile.mkdtemp(prefix="quenlio-e2e-")
            folder = ["--data-dir", self.data_dir]
        facts = {**DEVICE, **device}
        self.args = [
            self.binary,
            "--automation" if window else "--headless",
            "--exchange",
            self.ready["exchange"],
            "--site",
            self.ready["site"],
            "--short-address-host",
            self.ready["shortAddressHost"],
            "--ca-file",
            self.ready["caFile"],
            *folder,
            "--os-name",
            facts["os_name"],
            "--model",
            facts["model"],
            "--mac",
            facts["mac"],
            "--display",
            facts["display"],
            *extra_args,
        ]
        environment = dict(os.environ)
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        env = environment
        if window and not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
            env.setdefault("QT_QPA_PLATFORM", "offscreen")
        self.process = subprocess.Popen(
            self.args,
            env=env,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
            encoding="utf-8",
            bufsize=1,
        )
        self._answers = queue.Queue()
        self._stderr = []
        self._pumps = [
            threading.Thread(
                target=self._pump, args=(self.process.stdout, self._answers.put), daemon=True
            ),
            threading.Thread(
                target=self._pump, args=(self.process.stderr, self._stderr.append), daemon=True
            ),
        ]
        for pump in self._pumps:
            pump.start()

    @staticmethod
    def _pump(stream, sink):
        for line in stream:
            sink(line)
        sink(None)

    def send(self, command, timeout=ANSWER_TIMEOUT, **fields):
        """Sends one command (a dict, or a name and its fields); returns the parsed answer."""
        message = dict(command) if isinstance(command, dict) else {COMMAND_KEY: command, **fields}
        if self.process.poll() is not None:
            raise DriverError(f"the app has exited with {self.process.returncode}: {self.stderr()}")
        try:
            self.process.stdin.write(json.dumps(message) + "\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            raise DriverError(f"the app has exited: {self.stderr()}") from None
        try:
            line = self._answers.get(timeout=timeout)
        except queue.Empty:
            raise DriverError(f"no answer to {message} within {timeout} s") from None
        if line is None:
            try:
                self.process.wait(QUIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                pass
            raise DriverError(f"the app exited while answering {message}: {self.stderr()}")
        return json.loads(line)

    def send_ahead(self, commands, end_input=False, timeout=ANSWER_TIMEOUT):
        """Writes every command at once, before any answer, optionally followed by the end of
        input; returns the answers that come, in order, until one is missing after `timeout`
        seconds or the app ends its output."""
        text = "".join(json.dumps(command) + "\n" for command in commands)
        self.process.stdin.write(text)
        self.process.stdin.flush()
        if end_input:
            self.process.stdin.close()
        answers = []
        while True:
            try:
                line = self._answers.get(timeout=timeout)
            except queue.Empty:
                return answers
            if line is None:
                return answers
            answers.append(json.loads(line))
            if len(answers) == len(commands) and not end_input:
                return answers

    def call(self, command, **fields):
        """Like send, but an {"ok": false} answer raises DriverError."""
        answer = self.send(command, **fields)
        if not answer.get("ok"):
            raise DriverError(f"{command}: {answer.get('error')}")
        return answer

    def tap(self, name, row=None):
        return self.call("tap", name=name) if row is None else self.call("tap", name=name, row=row)

    def touchstart(self, name):
        return self.call("touchstart", name=name)

    def touchend(self, name):
        return self.call("touchend", name=name)

    def type(self, name, text):
        return self.call("type", name=name, text=text)

    def key(self, key, name=None):
        """Presses Return or Escape in the view `name` (the top window when None)."""
        fields = {"key": key} if name is None else {"key": key, "name": name}
        return self.call("key", **fields)

    def view(self, name):
        return self.call("view", name=name)

    def tree(self):
        return self.call("tree")

    def alert(self):
        return self.send("alert")

    def choose(self, index):
        return self.call("choose", index=index)

    def scan(self, text=None, error=None, image=None, cancel=False):
        """Answers the pending scan with one of: a text, an error message, an image file, cancel."""
        given = {
            k: v for k, v in (("text", text), ("error", error), ("image", image)) if v is not None
        }
        if cancel:
            given["cancel"] = True
        if len(given) != 1:
            raise ValueError("scan takes exactly one of text, error, image, cancel")
        return self.call("scan", **given)

    def indicator(self):
        return self.call("indicator")

    def settle(self, timeout_ms=10000):
        return self.call("settle", timeoutMs=timeout_ms, timeout=timeout_ms / 1000 + ANSWER_TIMEOUT)

    def screenshot(self, path):
        return self.call("screenshot", path=str(path))

    def advance(self, ms):
        return self.call("advance", ms=ms)

    def properties(self):
        return self.call("properties")

    # Helpers for journeys: a few lines that many of them share.

    def text(self, name):
        """The text of a label or a text field."""
        return self.view(name)["view"].get("text")

    def window_names(self):
        """The names of the open windows, bottom to top."""
        return [window["name"] for window in self.tree()["windows"]]

    def set_up_profile(self, key, pin):
        """Pairs an activation key typed into the activation view and saves the PIN, which logs in
        at once; returns once every request has been answered."""
        self.type("scanAPIText", key)
        self.tap("scanAPIPair")
        self.settle()
        self.type("savePasswordPass", pin)
        self.type("savePasswordPass_", pin)
        self.tap("savePasswordNow")
        self.settle()

    def open_receive_tab(self):
        """From the logged-in window to the transfer window's Receive tab; returns once settled."""
        self.tap("withdrawLink")
        self.tap("transferInLink")
        self.settle()

    def change_pin(self, old, new):
        """Opens the PIN change from the logged-in window, types the old PIN and the new one twice
        and taps its button; returns once settled."""
        self.tap("editNow")
        self.type("editPasswordPass", old)
        self.type("editPasswordPass_", new)
        self.type("editPasswordPass__", new)
        self.tap("editPasswordNow")
        self.settle()

    def log_in(self, pin):
        """Types the PIN on the login view and taps the login button; returns once settled."""
        self.type("loginPass", pin)
        self.tap("loginNow")
        self.settle()

    def stderr(self):
        """What the app wrote on standard error; complete once it has exited."""
        if self.process.poll() is not None:
            self._pumps[1].join(QUIT_TIMEOUT)
        return "".join(line for line in self._stderr if line)

    def ends_soon(self, within=2.0):
        """Whether the app has ended or ends within the time. A killed app's pipes close a moment
        before its process can be reaped, so a command may fail on the end before poll() sees it."""
        try:
            self.process.wait(timeout=within)
            return True
        except subprocess.TimeoutExpired:
            return False

    def kill(self):
        """Ends the app at once with SIGKILL, as a crash or the system would: it cleans up nothing.
        Returns its exit code (-9 unless it had already exited)."""
        if self.process.poll() is None:
            self.process.kill()
        return self.process.wait()

    def quit(self):
        """Asks the app to quit and waits for it; returns its exit code."""
        if self.process.poll() is None and not self.process.stdin.closed:
            try:
                self.send("quit", timeout=QUIT_TIMEOUT)
            except DriverError:
                pass
        if self.process.poll() is None:
            try:
                self.process.wait(QUIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode

    def close(self):
        """Quits the app; raises DriverError when it reported a memory or undefined-behaviour
        fault (a sanitizer build), which may not have changed anything the test looked at."""
        self.quit()
        for pump in self._pumps:  # both end at the exited app's end of output
            pump.join(QUIT_TIMEOUT)
        faulted = any(line and SANITIZER.search(line) for line in self._stderr)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                stream.close()
            except (OSError, ValueError):
                pass
        if self._own_data_dir:
            shutil.rmtree(self.data_dir, ignore_errors=True)
        if faulted:
            raise DriverError(f"the app reported a fault: {self.stderr()}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
