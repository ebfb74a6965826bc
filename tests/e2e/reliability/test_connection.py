"""The connection under attack, end to end: an exchange that carries the activation out and then
drops the connection, with connections of earlier pairings left open to it, issues one key for
one tap; and with SSLKEYLOGFILE in the app's environment no TLS secret reaches a file."""

import os
import tempfile
import unittest

from driver import App
from own_sandbox import PIN, OwnSandboxTest

ACTIVATE = "/api/0/activate.php"
BROKE = "The connection broke before the answer arrived."


class ConnectionTest(OwnSandboxTest):
    def setUp(self):
        self.addCleanup(self.client.reset)

    def issued_keys(self):
        with self.sandbox._world_lock:
            return len(self.sandbox._world.api_keys)

    def test_one_tap_on_pair_issues_one_key_when_the_exchange_drops_after_carrying_it_out(self):
        key = self.ready["activationKeys"]["full"]["key"]
        with App(self.ready) as app:
            # Three slow pairings tapped while waiting: the order grace gives each a connection
            # of its own, and each is refused after 2.5 s.
            self.client.fault(ACTIVATE, delay=2.5, body='{"error": "Try again"}', count=3)
            app.type("scanAPIText", key)
            for _ in range(3):
                app.tap("scanAPIPair")
            app.settle(timeout_ms=20000)
            for _ in range(3):
                self.assertEqual("Try again", app.alert()["alert"]["message"])
                app.choose(0)
            self.assertIsNone(app.alert()["alert"])

            # The next one is carried out, and its connection dropped before the answer.
            self.client.fault(ACTIVATE, perform=True, drop=True, count=10)
            keys = self.issued_keys()
            asked = len(self.client.requests(service="exchange", path=ACTIVATE))
            app.tap("scanAPIPair")
            app.settle(timeout_ms=20000)
            alert = app.alert()["alert"]
            self.assertEqual(("Error", BROKE), (alert["title"], alert["message"]))
            self.assertEqual(1, len(self.client.requests(service="exchange", path=ACTIVATE)) - asked)
            self.assertEqual(1, self.issued_keys() - keys, "one tap issued more than one key")

    def test_no_tls_key_log_is_written_whatever_the_environment_says(self):
        with tempfile.TemporaryDirectory(prefix="quenlio-e2e-keylog-") as folder:
            key_log = os.path.join(folder, "keys.log")
            os.environ["SSLKEYLOGFILE"] = key_log
            try:
                with App(self.ready) as app:
                    app.set_up_profile(self.ready["activationKeys"]["full"]["key"], PIN)
                    self.assertEqual(["mainWindow"], app.window_names(), app.alert())
            finally:
                del os.environ["SSLKEYLOGFILE"]
            self.assertEqual([], os.listdir(folder))


if __name__ == "__main__":
    unittest.main()
