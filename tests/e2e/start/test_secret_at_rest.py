"""The API secret never leaves the app in the clear: not in the property store, not in anything the
automation driver answers or the app writes on standard error, not in any file of its data folder.

Runs on a sandbox of its own, started in-process, so that the secret of the API key the app was
given can be read from the exchange's side."""

import base64
import json
import os
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, REPO)

from driver import App  # noqa: E402
from sandbox.runner import own_sandbox  # noqa: E402

PIN = "2580"


class RecordingApp(App):
    """An App that keeps every answer of the driver."""

    def __init__(self, *args, **kwargs):
        self.answers = []
        super().__init__(*args, **kwargs)

    def send(self, command, timeout=30, **fields):
        answer = super().send(command, timeout, **fields)
        self.answers.append(json.dumps(answer, ensure_ascii=False))
        return answer


def folder_files(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as data:
                found[os.path.relpath(path, folder)] = data.read()
    return found


class SecretAtRestTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = cls.enterClassContext(own_sandbox("quenlio-e2e-sandbox-"))
        cls.ready = cls.sandbox.info()

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="quenlio-e2e-")
        self.addCleanup(folder.cleanup)
        self.data_dir = folder.name
        self.outputs = []  # (where, bytes)

    def run_app(self, journey):
        app = RecordingApp(self.ready, data_dir=self.data_dir)
        try:
            journey(app)
            app.tree()
            app.properties()
        finally:
            app.close()
        self.outputs.append(("driver answers", "\n".join(app.answers).encode("utf-8")))
        self.outputs.append(("standard error", app.stderr().encode("utf-8")))
        for name, data in folder_files(self.data_dir).items():
            self.outputs.append((f"data file {name}", data))
        return app

    def test_secret_is_in_no_property_answer_output_or_file(self):
        key = self.ready["activationKeys"]["full"]["key"]

        def activate(app):
            app.tree()
            app.type("scanAPIText", key)
            app.tap("scanAPIPair")
            app.settle()
            app.tree()
            app.properties()
            app.type("savePasswordPass", PIN)
            app.type("savePasswordPass_", PIN)
            app.tap("savePasswordNow")
            app.settle()
            self.assertEqual(["mainWindow"], app.window_names())

        def log_in_again(app):
            app.tree()
            app.log_in(PIN)
            self.assertEqual(["mainWindow"], app.window_names())

        first = self.run_app(activate)
        self.run_app(log_in_again)

        stored = [json.loads(a) for a in first.answers if '"properties"' in a][-1]["properties"]
        api = dict(stored)["api"]
        issued = self.sandbox.world.api_keys
        self.assertEqual([api], list(issued), "the app should hold the one key it was issued")
        secret_text = issued[api].secret_text
        secret = base64.b64decode(secret_text)

        forms = {
            "Base64 text": secret_text.encode("ascii"),
            "raw bytes": secret,
            "hex": secret.hex().encode("ascii"),
        }
        self.assertTrue(any(name.startswith("data file") for name, _ in self.outputs))
        for where, data in self.outputs:
            for form, needle in forms.items():
                with self.subTest(where=where, form=form):
                    self.assertNotIn(needle, data)
                    self.assertNotIn(needle.lower(), data.lower())


if __name__ == "__main__":
    unittest.main()
