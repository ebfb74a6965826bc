"""The keyboard and the clipboard as a person uses them on a real X display: keys typed with
xdotool into the app's own window, text selected with the mouse and read back with xclip."""

import subprocess
import time
import unittest

from x11_session import PIN, X11Test


class KeysOnX11Test(X11Test):
    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True, timeout=10)

    def place_of(self, app, name):
        """The view's rectangle on the screen, in device pixels: its frame summed over the views
        around it in the top window, scaled as the window is."""
        _, x, y, width, _ = self.only_window()
        scale = width / 320

        def find(view, left, top):
            frame = view.get("frame", {"x": 0, "y": 0})
            left, top = left + frame["x"], top + frame["y"]
            if view.get("name") == name:
                return left, top, frame["width"], frame["height"]
            for child in view.get("children", []):
                found = find(child, left, top)
                if found:
                    return found
            return None

        found = find(app.tree()["windows"][-1], 0, 0)
        self.assertIsNotNone(found, name)
        left, top, w, h = found
        return x + left * scale, y + top * scale, w * scale, h * scale

    def click(self, app, name):
        left, top, w, h = self.place_of(app, name)
        self.xdotool("mousemove", "--sync", str(int(left + w / 2)), str(int(top + h / 2)), "click", "1")

    def wait_until(self, what, condition, timeout=20):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                self.fail("waited in vain for " + what)
            time.sleep(0.1)

    def start_window_view(self, app):
        names = [c["name"] for c in app.tree()["windows"][-1]["children"]]
        return [n for n in names if n not in ("topLogo", "topSubtitle")]

    def test_a_journey_by_keyboard_pairs_meets_a_mismatch_and_logs_in(self):
        app = self.app()
        app.settle()
        self.only_window()
        self.click(app, "scanAPIText")
        self.xdotool("type", "--delay", "20", self.ready["activationKeys"]["full"]["key"])
        self.xdotool("key", "Return")
        self.wait_until("the PIN setup", lambda: self.start_window_view(app) == ["savePasswordView"])
        app.settle()

        # The key field went with its view and the keyboard moved on to the first PIN field.
        self.xdotool("type", "--delay", "20", PIN)
        self.xdotool("key", "Tab")
        self.xdotool("type", "--delay", "20", "1357")
        self.xdotool("key", "Return")
        self.wait_until("the mismatch", lambda: (app.alert()["alert"] or {}).get("title") == "PIN Mismatch")
        self.xdotool("key", "Escape")
        self.wait_until("the alert to close", lambda: app.alert()["alert"] is None)

        # The keyboard is back in the confirmation field; the right PIN there and Return.
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "20", PIN)
        self.xdotool("key", "Return")
        self.wait_until("the logged-in window", lambda: app.window_names() == ["mainWindow"], 30)

    def test_a_labels_text_selected_with_the_mouse_and_ctrl_c_reaches_the_clipboard(self):
        app = self.logged_in_app()
        app.open_receive_tab()
        address = app.text("withdrawMyAddressBTC")
        self.assertTrue(address)
        # A double click on the address takes it whole, as on a web page.
        left, top, width, height = self.place_of(app, "withdrawMyAddressBTC")
        self.xdotool("mousemove", "--sync", str(int(left + width / 2)), str(int(top + height / 2)))
        self.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        self.xdotool("key", "ctrl+c")
        copied = subprocess.run(
            ["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True, timeout=10
        )
        self.assertEqual(address, copied.stdout.strip())
        primary = subprocess.run(["xclip", "-o"], capture_output=True, text=True, timeout=10)
        self.assertEqual(address, primary.stdout.strip(), "the selection is offered as the primary one too")
        self.assertEqual(["mainWindow"], app.window_names(), "the drag tapped nothing")


if __name__ == "__main__":
    unittest.main()
