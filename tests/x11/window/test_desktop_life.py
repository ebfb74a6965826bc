"""How the desktop app begins and ends as a person meets it: the idle logout ends the app once
nothing is left for the user, and a start that fails says why in a dialog before the app exits."""

import os
import subprocess
import tempfile
import time
import unittest

from x11_session import X11Test

USER_TIMEOUT = 300000
ERROR_ANSWER = '{"result":"error","error":"Something went wrong"}'


class DesktopLifeTest(X11Test):
    def assertStillRunning(self, app, why):
        self.assertFalse(app.ends_soon(1.0), why)

    def test_the_idle_logout_ends_the_app_once_nothing_is_left_for_the_user(self):
        app = self.logged_in_app()
        app.open_receive_tab()
        app.tap("withdrawMyAddressBox")  # the large QR window over the logged-in one
        app.settle()
        self.assertEqual(["mainWindow", "qrWindow"], app.window_names())
        # A refresh still under way at the logout: its answer, an error, comes after it.
        self.sandbox.control.add_faults([{"path": "/*", "body": ERROR_ANSWER, "delay": 1.5}])
        app.tap("withdrawRefresh")
        app.advance(USER_TIMEOUT)
        self.assertEqual(["qrWindow"], app.window_names())

        app.settle()
        self.assertEqual("Error", app.alert()["alert"]["title"], "the answer's alert is shown")
        self.assertStillRunning(app, "the app ended before its alert was answered")
        app.choose(0)
        self.assertStillRunning(app, "the app ended with the QR window still open")
        app.tap("qrCloser")
        self.assertTrue(app.ends_soon(10), "the app did not end once the QR window closed")
        self.assertEqual(0, app.process.returncode, app.stderr())

    def test_nothing_left_the_idle_logout_ends_the_app_at_once_with_status_zero(self):
        app = self.logged_in_app()
        app.advance(USER_TIMEOUT - 1)
        self.assertStillRunning(app, "ended before five idle minutes")
        app.advance(1)
        self.assertTrue(app.ends_soon(10), "the app outlived the idle logout")
        self.assertEqual(0, app.process.returncode, app.stderr())
        self.assertEqual([], self.windows(), "a window of the app is left on the screen")

    def test_a_damaged_store_is_explained_in_a_dialog_before_the_app_exits(self):
        data = tempfile.TemporaryDirectory(prefix="quenlio-x11-data-")
        self.addCleanup(data.cleanup)
        os.chmod(data.name, 0o700)
        with open(os.path.join(data.name, "quenlio.db"), "wb") as damaged:
            damaged.write(b"this is not a database, " * 200)
        app = subprocess.Popen(
            [self.binary, "--data-dir", data.name, "--display", "320x480"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        )
        self.addCleanup(lambda: app.poll() is None and app.kill())
        dialog = self.wait_for_window(app)
        self.assertIsNotNone(dialog, "no dialog appeared")
        self.assertIsNone(app.poll(), "the app left before the dialog was answered")
        # The dialog carries the reason, as stderr does; Return closes it.
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog[0]], timeout=10, check=True)
        subprocess.run(["xdotool", "key", "Return"], timeout=10, check=True)
        _, stderr = app.communicate(timeout=20)
        self.assertEqual(1, app.returncode)
        self.assertRegex(stderr, r"^quenlio: .+\n$")

    def test_a_bad_setting_from_any_source_is_explained_in_the_same_dialog_and_exits_2(self):
        config = tempfile.TemporaryDirectory(prefix="quenlio-x11-config-")
        self.addCleanup(config.cleanup)
        conf = os.path.join(config.name, "quenlio.conf")
        with open(conf, "w") as f:
            f.write("display=abc\n")
        cases = [
            ("--display", ["--display", "10x10"], {}),
            ("QUENLIO_DISPLAY", [], {"QUENLIO_DISPLAY": "abc"}),
            ("display in", [], {"QUENLIO_CONFIG": conf}),
            ("--exchange", ["--exchange", "http://127.0.0.1:8443"], {}),
        ]
        for origin, flags, env in cases:
            with self.subTest(origin):
                app = subprocess.Popen(
                    [self.binary, *flags], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                    env={**os.environ, **env},
                )
                self.addCleanup(lambda app=app: app.poll() is None and app.kill())
                dialog = self.wait_for_window(app)
                self.assertIsNotNone(dialog, "no dialog appeared")
                subprocess.run(["xdotool", "windowfocus", "--sync", dialog[0]], timeout=10, check=True)
                subprocess.run(["xdotool", "key", "Return"], timeout=10, check=True)
                _, stderr = app.communicate(timeout=20)
                self.assertEqual(2, app.returncode)
                self.assertIn(origin, stderr)

    def wait_for_window(self, process, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and process.poll() is None:
            found = self.windows()
            if found:
                return found[0]
            time.sleep(0.3)
        return None


if __name__ == "__main__":
    unittest.main()
