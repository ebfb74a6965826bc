"""The logged-in session's guards: the Buy tab refused without the right trade (the refusal still
restarts the idle timer), and the idle logout that closes the logged-in window."""

import unittest

from driver import App, read_ready

PIN = "2718"
USER_TIMEOUT = 300000


def key(label):
    return read_ready()["activationKeys"][label]["key"]


class RightsTest(unittest.TestCase):
    def test_buy_tab_without_the_right_trade_is_refused_and_restarts_the_idle_timer(self):
        with App() as app:
            app.set_up_profile(key("none"), PIN)
            self.assertEqual(["mainWindow"], app.window_names())
            self.assertEqual("", app.text("buyText"))  # the caption is blank without the right
            content = [c["name"] for c in app.tree()["windows"][0]["children"]]

            app.advance(USER_TIMEOUT - 100000)
            app.tap("buyLink")
            alert = app.alert()["alert"]
            self.assertEqual(
                {
                    "title": "Rights",
                    "message": "You do not have the right to trade.",
                    "buttons": ["Return"],
                },
                {k: alert[k] for k in ("title", "message", "buttons")},
            )
            app.choose(0)
            self.assertFalse(app.view("buyWindow")["view"]["shown"])
            self.assertEqual(content, [c["name"] for c in app.tree()["windows"][0]["children"]])

            # The refused tap restarted the timer: the first login's deadline passes unnoticed.
            app.advance(USER_TIMEOUT - 1000)
            self.assertEqual(["mainWindow"], app.window_names())
            app.advance(1000)
            self.assertEqual([], app.window_names())


class IdleLogoutTest(unittest.TestCase):
    def test_five_idle_minutes_close_the_logged_in_window_for_good(self):
        with App() as app:
            app.set_up_profile(key("trader"), PIN)
            self.assertEqual(["mainWindow"], app.window_names())

            app.advance(USER_TIMEOUT - 1)
            self.assertEqual(["mainWindow"], app.window_names())
            app.advance(1)
            tree = app.tree()
            self.assertEqual([], [w["name"] for w in tree["windows"]])  # the start window too
            self.assertEqual("#fff", tree["rootBackground"])
            self.assertFalse(app.view("mainWindow")["view"]["shown"])


if __name__ == "__main__":
    unittest.main()
