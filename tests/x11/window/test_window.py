"""The real window on an X server, as a person sees it: the screen is read back from the server, so
web views (composed apart from the other widgets) count at their place in the stacking."""

import os
import subprocess
import tempfile
import time
import unittest

from x11_session import SCREEN, X11Test

ERROR_ANSWER = '{"result":"error","error":"Something went wrong"}'


class WindowOnX11Test(X11Test):
    def wait_for(self, what, probe, timeout=20):
        """Reads the screen until `probe(screen)` holds; returns that screen."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen(what)
            if probe(screen) or time.monotonic() > deadline:
                return screen
            time.sleep(0.3)

    def receive_tab(self):
        """A logged-in app on the Receive tab once its QR code can be read from the screen."""
        app = self.logged_in_app()
        app.open_receive_tab()
        address = app.text("withdrawMyAddressBTC")
        self.assertTrue(address)
        screen = self.wait_for("receive", lambda s: len(s["codes"]) == 1)
        self.assertEqual(["bitcoin:" + address], [c["text"] for c in screen["codes"]])
        return app, address, screen

    def test_the_window_fits_the_screen_and_keeps_its_x_window_when_the_first_web_view_appears(self):
        app = self.logged_in_app()  # a 320 x 568 display, the scale left to the app
        wid, _, _, width, height = self.only_window()
        subprocess.run(["xdotool", "windowmove", wid, "100", "40"], check=True, timeout=10)
        self.assertEqual((wid, 100, 40, width, height), self.only_window())
        self.assertLessEqual(100 + width, SCREEN[0])
        self.assertLessEqual(40 + height, SCREEN[1])

        app.open_receive_tab()
        self.wait_for("first-web-view", lambda s: len(s["codes"]) == 1)
        self.assertEqual((wid, 100, 40, width, height), self.only_window())

    def test_an_alert_over_the_receive_qr_is_drawn_above_it(self):
        app, _, before = self.receive_tab()
        self.assertGreater(before["bright"], 10000, "the QR page's white")
        self.sandbox.control.add_faults([{"path": "/*", "body": ERROR_ANSWER, "count": 10}])
        app.tap("withdrawRefresh")
        app.settle()
        self.assertEqual("Error", app.alert()["alert"]["title"])
        # The sheet dims the whole window and its card covers the symbol; nothing stays pure white.
        during = self.wait_for("alert", lambda s: s["bright"] < 500 and not s["codes"], timeout=5)
        self.assertEqual([], during["codes"])
        self.assertLess(during["bright"], 500)

    def test_the_large_qr_window_leaves_one_readable_code_its_own(self):
        app, address, before = self.receive_tab()
        small = before["codes"][0]["width"]
        app.tap("withdrawMyAddressBox")
        app.settle()
        self.assertEqual("qrWindow", app.window_names()[-1])
        screen = self.wait_for(
            "qr-window", lambda s: [c["width"] > 1.3 * small for c in s["codes"]] == [True]
        )
        self.assertEqual(1, len(screen["codes"]), screen["codes"])
        self.assertEqual("bitcoin:" + address, screen["codes"][0]["text"])
        self.assertGreater(screen["codes"][0]["width"], 1.3 * small, "the window's own, larger code")

    def test_a_click_and_a_right_click_inside_a_qr_window_leave_it_whole_and_escape_closes_it(self):
        app, address, before = self.receive_tab()
        small = before["codes"][0]["width"]
        app.tap("withdrawMyAddressBox")
        app.settle()
        self.wait_for("qr-window", lambda s: [c["width"] > 1.3 * small for c in s["codes"]] == [True])
        wid, x, y, width, height = self.only_window()
        # The window system never learns what the window shows: its title stays the app's name.
        self.assertEqual("Quenlio", self.x_property(wid, "WM_NAME"))
        middle = (str(x + width // 2), str(y + height // 3))
        subprocess.run(["xdotool", "mousemove", "--sync", *middle, "click", "1"], check=True, timeout=10)
        subprocess.run(["xdotool", "click", "3"], check=True, timeout=10)
        time.sleep(1)
        screen = self.screen("qr-window-clicked")
        self.assertEqual(1, len(screen["codes"]), screen["codes"])
        self.assertEqual("bitcoin:" + address, screen["codes"][0]["text"])
        self.assertGreater(screen["codes"][0]["width"], 1.3 * small, "the window's own code")
        self.assertEqual(["mainWindow", "qrWindow"], app.window_names())
        subprocess.run(["xdotool", "key", "Escape"], check=True, timeout=10)
        deadline = time.monotonic() + 10
        while app.window_names() != ["mainWindow"] and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(["mainWindow"], app.window_names(), "Escape did not close it")

    def test_the_fixed_size_window_offers_no_maximize(self):
        self.logged_in_app()
        wid = self.only_window()[0]
        hints = [int(v, 16) for v in self.x_property(wid, "_MOTIF_WM_HINTS").split(", ")]
        flags, functions, decorations = hints[0], hints[1], hints[2]
        self.assertTrue(flags & 1 and flags & 2, "no functions and decorations given")
        self.assertFalse(functions & 1 or functions & 16, "maximize is offered")
        self.assertFalse(decorations & 1 or decorations & 64, "a maximize button is asked for")

    def x_property(self, wid, name):
        out = subprocess.run(["xprop", "-id", wid, name], capture_output=True, text=True,
                             timeout=10).stdout
        value = out.split(" = ", 1)[1].strip() if " = " in out else ""
        return value.strip('"')

    def test_the_apps_own_flags_stay_out_of_qt_its_fatal_messages_reach_stderr_and_scale_forces_a_size(self):
        data = tempfile.TemporaryDirectory(prefix="quenlio-x11-data-")
        self.addCleanup(data.cleanup)
        data = data.name
        started = subprocess.run(
            [self.binary, "--display", "320x480", "--data-dir", data, "--measure-startup"],
            capture_output=True, text=True, timeout=60,
        )
        self.assertEqual(0, started.returncode, started.stderr)
        self.assertIn("first paint", started.stdout)

        # A display that cannot be reached ends the program with Qt's reasons on stderr.
        unreachable = subprocess.run(
            [self.binary, "--data-dir", data],
            env=dict(os.environ, DISPLAY=":%d" % (int(self.display[1:]) + 700)),
            capture_output=True, text=True, timeout=60,
        )
        self.assertNotEqual(0, unreachable.returncode)
        self.assertIn("could not connect to display", unreachable.stderr)

        self.app(display="320x480", extra_args=["--scale", "1"]).settle()
        self.assertEqual((320, 480), self.only_window()[3:])


if __name__ == "__main__":
    unittest.main()
