"""The keyboard and the clipboard as a person uses them on a real X display: keys typed with
xdotool into the app's own window, text selected with the mouse and read back with xclip."""

import re
import subprocess
import time
import unittest

from x11_session import PIN, X11Test

# How long after an alert appears its keys answer nothing, with a margin.
PAST_THE_GUARD = 0.5
WITHDRAW = "/api/0/withdraw.php"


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

    def wait_until(self, what, condition, timeout=20, why=None):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                self.fail("waited in vain for " + what + (": " + why() if why else ""))
            time.sleep(0.1)

    def start_window_view(self, app):
        names = [c["name"] for c in app.tree()["windows"][-1]["children"]]
        return [n for n in names if n not in ("topLogo", "topSubtitle")]

    def alert_title(self, app):
        return (app.alert()["alert"] or {}).get("title")

    def test_a_journey_by_keyboard_pairs_meets_a_mismatch_and_logs_in(self):
        app = self.app()
        app.settle()
        self.focus_window()
        # The key field has the keyboard from the start: no click.
        self.xdotool("type", "--delay", "20", self.ready["activationKeys"]["full"]["key"])
        self.xdotool("key", "Return")
        self.wait_until("the PIN setup", lambda: self.start_window_view(app) == ["savePasswordView"])
        app.settle()

        # The key field went with its view and the keyboard moved on to the first PIN field.
        self.xdotool("type", "--delay", "20", PIN)
        self.xdotool("key", "Tab")
        self.xdotool("type", "--delay", "20", "1357")
        self.xdotool("key", "Return")
        self.wait_until("the mismatch", lambda: self.alert_title(app) == "PIN Mismatch")
        time.sleep(PAST_THE_GUARD)
        self.xdotool("key", "Escape")
        self.wait_until("the alert to close", lambda: app.alert()["alert"] is None)

        # The keyboard is back in the confirmation field; the right PIN there and Return.
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "20", PIN)
        self.xdotool("key", "Return")
        self.wait_until("the logged-in window", lambda: app.window_names() == ["mainWindow"], 30)

    def test_the_login_view_takes_a_typed_pin_and_return_without_a_click(self):
        first = self.logged_in_app()
        data = first.data_dir
        first._own_data_dir = False  # kept for the second start
        self.assertEqual(0, first.quit())
        app = self.app(data_dir=data)
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", data], check=False))
        app.settle()
        self.assertEqual(["loginView"], self.start_window_view(app))
        self.focus_window()
        self.xdotool("type", "--delay", "20", PIN)
        self.xdotool("key", "Return")
        self.wait_until("the logged-in window", lambda: app.window_names() == ["mainWindow"], 30)

    def test_return_return_after_send_bitcoins_sends_nothing(self):
        app = self.logged_in_app()
        self.focus_window()
        app.tap("withdrawLink")
        app.settle()
        # The Send tab opens with the keyboard in its first field, the amount; then the address,
        # a short name the service answers, and on with Tab past the scan button to the button.
        self.xdotool("type", "--delay", "20", "0.001")
        self.xdotool("key", "Tab")
        self.xdotool("type", "--delay", "20", "bob")
        self.xdotool("key", "--delay", "100", "Tab", "Tab")
        self.assertEqual("0.001", app.text("withdrawAmount"))
        self.assertEqual("bob", app.text("withdrawAddress"))
        # Return on "send bitcoins", and again 250 ms later as a hurried hand does.
        self.xdotool("key", "Return")
        time.sleep(0.25)
        self.xdotool("key", "Return")
        self.wait_until(
            "the confirmation", lambda: self.alert_title(app) == "Send",
            why=lambda: "windows %s, indicator %s, requests %s" % (
                app.window_names(), app.indicator(),
                [r["path"] for r in self.sandbox.control.requests()][-4:]))
        time.sleep(1)
        self.assertEqual("Send", self.alert_title(app), "a key answered the confirmation")
        # Past the guard Return answers the button that has the keyboard: No, the bold one.
        self.xdotool("key", "Return")
        self.wait_until("the confirmation to go", lambda: app.alert()["alert"] is None)
        app.settle()
        self.assertEqual([], self.sandbox.control.requests(path=WITHDRAW), "money was sent")
        self.assertEqual("0.001", app.text("withdrawAmount"), "the form is as it was")

    def test_tab_from_the_buy_views_start_reaches_the_amount_field_first(self):
        app = self.logged_in_app()
        self.focus_window()
        self.click(app, "sellLink")
        self.click(app, "buyLink")
        app.settle()
        # The view opened with the keyboard in its amount field.
        self.xdotool("type", "--delay", "20", "0.5")
        self.wait_until("the amount", lambda: app.text("buyAmount") == "0.5")
        # A click on the view's empty top takes the keyboard away; Tab from there: the amount.
        left, top, width, _ = self.place_of(app, "buyWindow")
        self.xdotool("mousemove", "--sync", str(int(left + width - 6)), str(int(top + 4)), "click", "1")
        self.xdotool("key", "Tab")
        # Reached with Tab, a field's text is selected: typing replaces it.
        self.xdotool("type", "--delay", "20", "2")
        self.wait_until("the amount typed anew", lambda: app.text("buyAmount") == "2")
        self.assertNotEqual("2", app.text("buyPrice"))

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


    def test_a_right_click_on_a_selection_copies_it_from_the_menu(self):
        app = self.logged_in_app()
        app.open_receive_tab()
        address = app.text("withdrawMyAddressBTC")
        self.assertTrue(address)
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], input="before", text=True,
                       timeout=10, check=True)
        left, top, width, height = self.place_of(app, "withdrawMyAddressBTC")
        at = (str(int(left + width / 2)), str(int(top + height / 2)))
        self.xdotool("mousemove", "--sync", *at)
        self.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        self.xdotool("click", "3")
        menu = None
        deadline = time.monotonic() + 10
        while menu is None and time.monotonic() < deadline:
            menu = self.popup()
            time.sleep(0.1)
        self.assertIsNotNone(menu, "no menu opened")
        x, y, w, h = menu
        # Copy, the first of its two items, in the menu's upper quarter.
        self.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 4), "click", "1")
        self.wait_until("the copy", lambda: self.clipboard() == address)
        self.assertEqual(["mainWindow"], app.window_names(), "the clicks tapped nothing")

    def clipboard(self):
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                              text=True, timeout=10).stdout.strip()

    def popup(self):
        """The app's mapped pop-up menu as (x, y, width, height): a small window of its own."""
        out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                             timeout=10).stdout
        for line in out.splitlines():
            m = re.match(r'\s*(0x[0-9a-f]+) .*\("quenlio" "quenlio"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
            if not m:
                continue
            w, h = int(m.group(2)), int(m.group(3))
            if 20 < w < 400 and 20 < h < 200:
                info = subprocess.run(["xwininfo", "-id", m.group(1)], capture_output=True, text=True,
                                      timeout=10).stdout
                if "IsViewable" in info:
                    return int(m.group(4)), int(m.group(5)), w, h
        return None


if __name__ == "__main__":
    unittest.main()
