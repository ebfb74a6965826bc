"""A new installation pairs a typed activation key, saves a PIN and logs in; a restart asks for
that PIN again and lets the exchange refuse a wrong one."""

import tempfile
import unittest

from driver import App, read_ready

PIN = "4711"
WRONG_PIN = "1174"


def key(label):
    return read_ready()["activationKeys"][label]["key"]


def shown(app, name):
    return app.view(name)["view"]["shown"]


class NewInstallationTest(unittest.TestCase):
    def test_typed_key_is_paired_pin_saved_and_the_login_opens_the_logged_in_window(self):
        with App() as app:
            self.assertEqual(["topWindow"], app.window_names())
            self.assertTrue(shown(app, "scanAPIView"))

            app.type("scanAPIText", key("trader"))
            app.tap("scanAPIPair")
            app.settle()
            self.assertIsNone(app.alert()["alert"])
            self.assertFalse(shown(app, "scanAPIView"))
            self.assertTrue(shown(app, "savePasswordView"))
            self.assertEqual("", app.text("savePasswordPass"))
            stored = dict(app.properties()["properties"])
            self.assertNotIn("api", stored)
            self.assertNotIn("secret", stored)

            app.type("savePasswordPass", PIN)
            app.type("savePasswordPass_", PIN)
            app.tap("savePasswordNow")
            app.settle()

            self.assertIsNone(app.alert()["alert"])
            self.assertEqual(["mainWindow"], app.window_names())
            self.assertFalse(app.indicator()["visible"])
            self.assertEqual("bob", app.text("balanceUser"))
            self.assertTrue(shown(app, "buyWindow"))  # the first view of a trading account
            stored = dict(app.properties()["properties"])
            self.assertTrue(stored["api"])
            self.assertNotEqual("", stored["secret"])
            # The account's first login keeps a copy of the active profile under its name.
            self.assertEqual(stored["api"], stored["bob.api"])
            self.assertEqual(stored["secret"], stored["bob.secret"])


class RestartTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="quenlio-e2e-")
        self.addCleanup(folder.cleanup)
        self.data_dir = folder.name
        with App(data_dir=self.data_dir) as first:
            first.set_up_profile(key("trader"), PIN)
            self.assertEqual(["mainWindow"], first.window_names())

    def test_restart_starts_on_the_login_view_refuses_a_wrong_pin_and_takes_the_right_one(self):
        with App(data_dir=self.data_dir) as app:
            self.assertEqual(["topWindow"], app.window_names())
            self.assertTrue(shown(app, "loginView"))
            self.assertEqual("bob", app.text("loginProfile"))

            # A wrong PIN opens the stored secret to a wrong one: only the exchange notices.
            app.log_in(WRONG_PIN)
            alert = app.alert()["alert"]
            self.assertEqual(
                {"title": "Error", "message": "Invalid signature", "buttons": ["Return"]},
                {k: alert[k] for k in ("title", "message", "buttons")},
            )
            app.choose(0)
            self.assertFalse(app.indicator()["visible"])
            self.assertEqual(["topWindow"], app.window_names())
            self.assertTrue(shown(app, "loginView"))
            self.assertEqual(WRONG_PIN, app.text("loginPass"))

            app.log_in(PIN)
            self.assertIsNone(app.alert()["alert"])
            self.assertEqual(["mainWindow"], app.window_names())
            self.assertEqual("bob", app.text("balanceUser"))


if __name__ == "__main__":
    unittest.main()
