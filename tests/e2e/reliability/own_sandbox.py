"""What the reliability tests share: a sandbox of their own, started in-process (they break its
answers and read its whole request log, which must not touch the tests that share the fixture's
sandbox), a data folder holding one activated profile, and the nonces as the exchange received
them."""

import os
import sys
import tempfile
import unittest
from urllib.parse import parse_qs

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, REPO)

from driver import App  # noqa: E402
from sandbox.runner import own_sandbox  # noqa: E402
from sandbox_client import SandboxClient  # noqa: E402

PIN = "8642"
TICKER = "/api/1/BTCUSD/public/ticker"
INFO = "/api/0/info.php"


class OwnSandboxTest(unittest.TestCase):
    """Starts one sandbox for the class; `profile_dir` gives a data folder with a profile of the
    trading account bob, set up through the app and left on the login view."""

    @classmethod
    def setUpClass(cls):
        cls.sandbox = cls.enterClassContext(own_sandbox("quenlio-e2e-sandbox-"))
        cls.ready = cls.sandbox.info()
        cls.client = SandboxClient(cls.ready)

    def profile_dir(self, label="trader"):
        folder = tempfile.TemporaryDirectory(prefix="quenlio-e2e-")
        self.addCleanup(folder.cleanup)
        with App(self.ready, data_dir=folder.name) as app:
            app.set_up_profile(self.ready["activationKeys"][label]["key"], PIN)
            self.assertEqual(["mainWindow"], app.window_names(), app.alert())
        return folder.name

    def logged_in(self, data_dir, ready=None):
        """A new app on the data folder, logged in with the PIN and its refresh chain finished."""
        app = App(ready or self.ready, data_dir=data_dir)
        self.addCleanup(app.close)
        app.log_in(PIN)
        self.assertIsNone(app.alert()["alert"])
        self.assertEqual(["mainWindow"], app.window_names())
        return app

    def signed_nonces(self):
        """API key -> the nonces of its signed requests, in the order the exchange received them.
        A request cut off by a killed app (fewer body bytes than announced) never reached the
        exchange's checks and is left out."""
        found = {}
        for request in self.client.requests(service="exchange"):
            headers = request["headers"]
            key = headers.get("Rest-Key")
            body = request["body"]
            if key is None or len(body.encode("utf-8")) != int(headers.get("Content-Length", -1)):
                continue
            nonce = parse_qs(body).get("nonce")
            if nonce:
                found.setdefault(key, []).append(int(nonce[0]))
        return found


def stored(app):
    """The app's property store as a dict."""
    return dict(app.properties()["properties"])
