"""What the x11 tests share: an X server of their own (Xvfb, 1280 x 1024, on a free display number),
a sandbox exchange of their own started in-process, the real quenlio binary driven through its
automation driver on that display, and the screen read back from the X server."""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, REPO)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from driver import App  # noqa: E402
from sandbox.runner import own_sandbox  # noqa: E402

SCREEN = (1280, 1024)
PIN = "2468"


class X11Test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.binary = os.environ.get("QUENLIO_APP")
        cls.probe = os.environ.get("QUENLIO_SCREEN_PROBE")
        if not cls.binary or not cls.probe:
            raise unittest.SkipTest("QUENLIO_APP and QUENLIO_SCREEN_PROBE name the programs")
        cls.shots = tempfile.TemporaryDirectory(prefix="quenlio-x11-")
        read, write = os.pipe()
        # -displayfd: the server picks a free display number and writes it once it accepts clients.
        cls.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
            pass_fds=(write,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            cls.xvfb.kill()
            raise RuntimeError("Xvfb did not start")
        cls.display = ":" + number
        # This process and the programs it starts talk to that server, never to another display.
        os.environ["DISPLAY"] = cls.display
        os.environ.pop("QT_QPA_PLATFORM", None)  # the real window on xcb, never offscreen
        os.environ.pop("WAYLAND_DISPLAY", None)
        cls.sandbox = cls.enterClassContext(own_sandbox("quenlio-x11-sandbox-"))
        cls.ready = cls.sandbox.info()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait(10)
        cls.shots.cleanup()

    def setUp(self):
        self.sandbox.control.reset()

    def app(self, data_dir=None, **device):
        """The app's window on this display, driven through the automation driver."""
        app = App(self.ready, binary=self.binary, data_dir=data_dir, window=True, **device)
        self.addCleanup(app.close)
        return app

    def logged_in_app(self, label="full", **device):
        app = self.app(**device)
        app.set_up_profile(self.ready["activationKeys"][label]["key"], PIN)
        self.assertEqual(["mainWindow"], app.window_names(), app.alert())
        return app

    def screen(self, name):
        """The screen as the X server holds it: size, count of pure white pixels, QR codes."""
        path = os.path.join(self.shots.name, name + ".png")
        out = subprocess.run(
            [self.probe, path], capture_output=True, text=True, timeout=30
        )
        self.assertEqual(0, out.returncode, out.stderr)
        return json.loads(out.stdout)

    def windows(self):
        """The app's mapped top-level X windows as (id, x, y, width, height)."""
        out = subprocess.run(
            ["xwininfo", "-root", "-children"], capture_output=True, text=True, timeout=10
        ).stdout
        found = []
        for line in out.splitlines():
            m = re.match(r'\s*(0x[0-9a-f]+) .*\("quenlio" "quenlio"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
            if m and int(m.group(2)) > 50 and int(m.group(3)) > 50:
                wid = m.group(1)
                info = subprocess.run(
                    ["xwininfo", "-id", wid], capture_output=True, text=True, timeout=10
                ).stdout
                if "IsViewable" in info:
                    found.append((wid, int(m.group(4)), int(m.group(5)), int(m.group(2)), int(m.group(3))))
        return found

    def only_window(self):
        found = self.windows()
        self.assertEqual(1, len(found), found)
        return found[0]

    def focus_window(self):
        """Gives the app's window the X input focus, as a window manager does with a window that
        opens (there is none here)."""
        subprocess.run(["xdotool", "windowfocus", "--sync", self.only_window()[0]], check=True, timeout=10)
