"""The Receive tab's short-name line, under "or", is wholly readable over the QR code's box at
every scale: its frame is cut from the X server's pixels and its ink compared with the same label
drawn with nothing over it."""

import json
import math
import os
import subprocess
import time

from x11_session import X11Test


def to_pixels(units, scale):
    """Units to whole pixels as the window rounds an edge (half away from zero)."""
    value = units * scale
    return int(math.floor(abs(value) + 0.5)) * (1 if value >= 0 else -1)


class ReceiveLineTest(X11Test):
    LABEL = "withdrawMyAddressShortName"

    def ink(self, *args):
        path = os.path.join(self.shots.name, "%s-%d.png" % (args[0].strip("-"), time.monotonic_ns()))
        out = subprocess.run([self.probe, *args, path], capture_output=True, text=True, timeout=30)
        self.assertEqual(0, out.returncode, out.stderr)
        return json.loads(out.stdout)

    def label_on_screen(self, app, scale):
        """The label's text and its frame in screen pixels: the window's place plus each parent's
        edge, rounded as the window rounds them."""
        _, wx, wy, _, _ = self.only_window()
        x, y = wx, wy
        frames = []
        for name in (self.LABEL, "withdrawMyAddress", "withdrawWindow"):
            frames.append(app.view(name)["view"]["frame"])
        for frame in frames:
            x += to_pixels(frame["x"], scale)
            y += to_pixels(frame["y"], scale)
        own = frames[0]
        width = to_pixels(own["x"] + own["width"], scale) - to_pixels(own["x"], scale)
        height = to_pixels(own["y"] + own["height"], scale) - to_pixels(own["y"], scale)
        # The frame begins left of the window (it is right-aligned to 40 units from the edge);
        # only the part inside the window is drawn.
        cut = max(0, wx - x)
        return app.text(self.LABEL), (x, y, width, height), cut

    def test_the_short_name_line_is_whole_over_the_qr_box_at_every_scale(self):
        for scale in (2, 1.5, 1):
            with self.subTest(scale=scale):
                app = self.logged_in_app(display="320x480", extra_args=["--scale", str(scale)])
                try:
                    self.check_line(app, scale)
                finally:
                    app.close()

    def check_line(self, app, scale):
        app.open_receive_tab()
        text, (x, y, width, height), cut = self.label_on_screen(app, scale)
        self.assertRegex(text, r"^or\n127\.0\.0\.1:\d+/\w+$")
        wanted = self.ink("--label", text, str(to_pixels(14, scale)), str(width), str(height))
        # The page and its symbol come some time after the text: read until they settle.
        deadline = time.monotonic() + 20
        seen = None
        while time.monotonic() < deadline:
            seen = self.ink("--crop", str(x + cut), str(y), str(width - cut), str(height))
            if self.screen("receive")["codes"] and abs(seen["ink"] - wanted["ink"]) <= 0.1 * wanted["ink"]:
                break
            time.sleep(0.5)
        # A box over the line's left part (":45987/alice" left of "127.0.0.1") loses a
        # third of its ink and moves its left edge far to the right.
        self.assertLessEqual(abs(seen["ink"] - wanted["ink"]), 0.1 * wanted["ink"], (seen, wanted))
        self.assertLessEqual(abs(seen["lowerLeft"] + cut - wanted["lowerLeft"]), 3, (seen, wanted))
