"""Bad answers end to end: the exchange answers a refresh with a wrong status, a redirect to
another host, text that is not JSON, invalid UTF-8, a huge or deeply nested body, HTML in `error`
or a dropped connection; it does not answer at all; or it shows a certificate of a CA the app was
not given. Each time the app stays up and responsive, shows what its request rules say, keeps its
store intact (key and secret unchanged, the nonce only growing) and works again at the next tap.

Faults that the control endpoint can express go through it; the control endpoint takes only UTF-8
text bodies of at most 1 MiB and no headers, so invalid UTF-8, the 50 MB body, the long headers and
the redirect's Location are put straight into this test's own in-process sandbox."""

import os
import re
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from driver import App
from own_sandbox import INFO, PIN, TICKER, OwnSandboxTest, stored
from sandbox.control import Fault
from sandbox.httpbase import Reply

TRANSPORT_LIMIT = "The answer is too large."
BROKE = "The connection broke before the answer arrived."
HTTP_TIMEOUT = 7.5
SLOW = 20  # seconds the "never answering" exchange waits; well past the app's time-out


class RawFault(Fault):
    """A fault whose answer is given as bytes, with extra headers."""

    def __init__(self, path, status, body, content_type="application/json", headers=None):
        super().__init__(
            service="exchange", path=path, remaining=1, status=status, content_type=content_type
        )
        self.raw, self.headers = body, headers or {}

    def reply(self):
        return Reply(self.status, self.raw, self.content_type, dict(self.headers))


class Listener:
    """A TCP port that counts the connections made to it (and answers none)."""

    def __init__(self):
        self.socket = socket.create_server(("127.0.0.1", 0))
        self.socket.settimeout(0.2)
        self.port = self.socket.getsockname()[1]
        self.connections = 0
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopped.is_set():
            try:
                connection, _ = self.socket.accept()
            except (TimeoutError, OSError):
                continue
            self.connections += 1
            connection.close()

    def close(self):
        self.stopped.set()
        self.thread.join()
        self.socket.close()


# case: (step whose answer is broken, the fault, the "Error" alert's message: a text or a pattern;
# None for no alert at all)
CASES = {
    "status 500 with an error body": (TICKER, {"status": 500, "body": '{"error": "down"}'}, None),
    "redirect 302 to another host": (TICKER, "redirect", None),
    "a body that is not JSON": (
        TICKER,
        {"body": "<html><body>Bad gateway</body></html>", "contentType": "text/html"},
        None,
    ),
    # Answers are decoded by their declared charset (UTF-8 when none), what cannot be read
    # replaced, so the error still shows.
    "invalid UTF-8 in the error": (
        TICKER,
        RawFault(TICKER, 200, b'{"error": "bad \xff\xfe byte"}'),
        "bad \ufffd\ufffd byte",
    ),
    "an error in ISO-8859-1, declared so": (
        TICKER,
        RawFault(
            TICKER,
            200,
            '{"error": "Cl\u00e9 invalide"}'.encode("latin-1"),
            "application/json; charset=ISO-8859-1",
        ),
        "Cl\u00e9 invalide",
    ),
    "JSON nested 100000 deep": (TICKER, {"body": "[" * 100000 + "]" * 100000}, None),
    "HTML in error": (
        TICKER,
        {"body": '{"error": "<h1>Service</h1> <b class=\\"x\\">unavailable</b><br/>"}'},
        "Service unavailable",
    ),
    "a 50 MB answer": (
        TICKER,
        RawFault(TICKER, 200, b'{"result": "' + b"9" * (50 * 1024 * 1024) + b'"}'),
        TRANSPORT_LIMIT,
    ),
    # Headers are bounded like the body: many fields, or one long one.
    "20 000 header lines": (
        TICKER,
        RawFault(TICKER, 200, b"{}", headers={f"X-{n}": "y" for n in range(20_000)}),
        TRANSPORT_LIMIT,
    ),
    "a 4 MiB header line": (
        TICKER,
        RawFault(TICKER, 200, b"{}", headers={"X-Long": "x" * (4 * 1024 * 1024)}),
        TRANSPORT_LIMIT,
    ),
    # Dropped on the kept connection, where the server's close may have crossed the request, it
    # goes once more on a new one; dropped there too, it fails (a fault's count is its sends).
    "a dropped connection": (TICKER, {"drop": True, "count": 2}, BROKE),
    "balances step: status 500": (INFO, {"status": 500}, None),
    "balances step: not JSON": (INFO, {"body": "Service Unavailable"}, None),
    "balances step: HTML in error": (
        INFO,
        {"body": '{"error": "Nonce <i>too</i> small"}'},
        "Nonce too small",
    ),
    "balances step: a dropped connection": (INFO, {"drop": True, "count": 2}, BROKE),
}


class BadAnswersTest(OwnSandboxTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.listener = Listener()

    @classmethod
    def tearDownClass(cls):
        cls.listener.close()
        super().tearDownClass()

    def setUp(self):
        self.data_dir = self.profile_dir("trader")
        self.addCleanup(self.client.reset)

    def inject(self, path, fault):
        if fault == "redirect":
            where = f"https://localhost:{self.listener.port}{path}"
            fault = RawFault(path, 302, b"", "text/plain", {"Location": where})
        if isinstance(fault, Fault):
            # The in-process sandbox's own list, under its lock: what the endpoint would add.
            with self.sandbox.control._lock:
                self.sandbox.control._faults.append(fault)
        else:
            self.client.fault(path, **fault)

    def assertAlert(self, app, expected):
        alert = app.alert()["alert"]
        if expected is None:
            self.assertIsNone(alert)
            return
        self.assertIsNotNone(alert, "no alert")
        self.assertEqual(("Error", ["Return"]), (alert["title"], alert["buttons"]))
        if isinstance(expected, re.Pattern):
            self.assertRegex(alert["message"], expected)
        else:
            self.assertEqual(expected, alert["message"])
        app.choose(0)

    def assertIntactAndWorking(self, app, before):
        """The app runs, its store kept key and secret and never went back, and the next refresh
        succeeds with a new, larger nonce."""
        self.assertIsNone(app.process.poll(), app.stderr())
        self.assertEqual(["mainWindow"], app.window_names())
        after = stored(app)
        self.assertEqual((before["api"], before["secret"]), (after["api"], after["secret"]))
        self.assertGreaterEqual(int(after["nonce"]), int(before["nonce"]))
        self.assertEqual([], self.client.pending_faults())
        app.tap("buyLink")
        app.tap("buyRefresh")
        app.settle()
        self.assertIsNone(app.alert()["alert"])
        self.assertGreater(int(stored(app)["nonce"]), int(after["nonce"]))
        self.assertEqual("bob", app.text("balanceUser"))

    def test_bad_answers_to_a_refresh_show_what_the_rules_say_and_lose_nothing(self):
        for case, (path, fault, expected) in CASES.items():
            with self.subTest(case):
                app = self.logged_in(self.data_dir)
                before = stored(app)
                connections = self.listener.connections
                received = len(self.client.requests(path=path))
                self.inject(path, fault)
                app.tap("buyRefresh")
                app.settle(20000)
                self.assertFalse(app.indicator()["visible"])
                self.assertAlert(app, expected)
                # Sent once (but for a drop, see above): a redirect is not followed either.
                sent = fault.get("count", 1) if isinstance(fault, dict) else 1
                self.assertEqual(received + sent, len(self.client.requests(path=path)))
                self.assertEqual(connections, self.listener.connections, "a redirect was followed")
                self.assertIntactAndWorking(app, before)
                self.assertEqual(0, app.quit())

    def test_an_exchange_that_never_answers_times_out_while_the_app_stays_responsive(self):
        app = self.logged_in(self.data_dir)
        before = stored(app)
        self.inject(TICKER, {"delay": SLOW})
        started = time.monotonic()
        app.tap("buyRefresh")

        # The busy indicator blocks nothing: the driver answers and the menu works meanwhile.
        while time.monotonic() - started < HTTP_TIMEOUT - 2:
            asked = time.monotonic()
            app.tree()
            self.assertLess(time.monotonic() - asked, 0.5, "the app did not answer at once")
            self.assertEqual(
                {"ok": True, "visible": True, "message": "Reloading"}, app.indicator()
            )
            self.assertIsNone(app.alert()["alert"])
            time.sleep(0.2)
        app.tap("sellLink")
        self.assertTrue(app.view("sellWindow")["view"]["shown"])

        app.settle(int((HTTP_TIMEOUT + 5) * 1000))
        waited = time.monotonic() - started
        self.assertGreaterEqual(waited, HTTP_TIMEOUT - 0.1)
        self.assertLess(waited, HTTP_TIMEOUT + 3)
        self.assertFalse(app.indicator()["visible"])
        self.assertAlert(app, re.compile(r"timed out"))
        self.assertIntactAndWorking(app, before)

    def test_a_certificate_of_another_ca_fails_the_first_request_with_a_tls_description(self):
        other = tempfile.TemporaryDirectory(prefix="quenlio-e2e-ca-")
        self.addCleanup(other.cleanup)
        other_ca = os.path.join(other.name, "ca.pem")
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
             "-nodes", "-days", "1", "-keyout", os.path.join(other.name, "ca.key"),
             "-out", other_ca, "-subj", "/CN=Another CA",
             "-addext", "basicConstraints=critical,CA:TRUE"],
            check=True, capture_output=True,
        )  # fmt: skip
        logged = len(self.client.requests(service="exchange"))

        with App({**self.ready, "caFile": other_ca}, data_dir=self.data_dir) as app:
            before = stored(app)
            app.log_in(PIN)
            self.assertFalse(app.indicator()["visible"])
            self.assertAlert(app, re.compile(r"(?i)ssl|tls|certificate"))
            self.assertEqual(["topWindow"], app.window_names())
            after = stored(app)
            self.assertEqual((before["api"], before["secret"]), (after["api"], after["secret"]))
            # The nonce was drawn before the handshake failed: used up, never reused.
            self.assertEqual(int(before["nonce"]) + 1, int(after["nonce"]))
            self.assertEqual(0, app.quit())
        self.assertEqual([], self.client.requests(service="exchange")[logged:])

        # With the right CA nothing is lost: the same PIN logs in.
        app = self.logged_in(self.data_dir)
        self.assertEqual("bob", app.text("balanceUser"))


if __name__ == "__main__":
    unittest.main()
