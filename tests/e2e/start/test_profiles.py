"""Profiles across restarts: a second account added through "Change Profile" and "Create Profile",
and a PIN change through "Edit" after which only the new PIN logs in."""

import tempfile
import unittest

from driver import App, read_ready


def key(label):
    return read_ready()["activationKeys"][label]["key"]


def shown(app, name):
    return app.view(name)["view"]["shown"]


def row_names(app):
    rows = app.view("profileTable")["view"]["rows"]
    return [
        child["text"] for row in rows for child in row["children"] if child["name"] == "profileName"
    ]


class DataFolderTest(unittest.TestCase):
    """One data folder kept across the app's restarts within a test."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="quenlio-e2e-")
        self.addCleanup(folder.cleanup)
        self.data_dir = folder.name

    def start(self):
        return App(data_dir=self.data_dir)

    def assertAlert(self, app, title, message):
        alert = app.alert()["alert"]
        self.assertIsNotNone(alert, f"no alert; expected {title!r}")
        self.assertEqual((title, message), (alert["title"], alert["message"]))


class SecondProfileTest(DataFolderTest):
    def test_create_profile_adds_a_second_account_listed_in_store_order(self):
        with self.start() as app:
            app.set_up_profile(key("full"), "1111")
            self.assertEqual(["mainWindow"], app.window_names())

        with self.start() as app:
            self.assertEqual("alice", app.text("loginProfile"))
            app.tap("changeNow")
            self.assertTrue(shown(app, "profileWindow"))
            self.assertFalse(shown(app, "loginView"))
            self.assertEqual(["alice"], row_names(app))
            app.tap("createNew")
            self.assertTrue(shown(app, "scanAPIView"))
            self.assertEqual("", app.text("scanAPIText"))
            app.set_up_profile(key("trader"), "2222")
            self.assertEqual(["mainWindow"], app.window_names())
            self.assertEqual("bob", app.text("balanceUser"))

        with self.start() as app:
            self.assertEqual("bob", app.text("loginProfile"))
            in_store_order = [
                k[: -len(".api")] for k, _ in app.properties()["properties"] if k.endswith(".api")
            ]
            self.assertCountEqual(["alice", "bob"], in_store_order)
            app.tap("changeNow")
            self.assertEqual(in_store_order, row_names(app))

            # Choosing the other row makes it the active profile, with its own PIN.
            app.tap("profileTable", row=in_store_order.index("alice"))
            self.assertTrue(shown(app, "loginView"))
            self.assertEqual("alice", app.text("loginProfile"))
            app.log_in("1111")
            self.assertIsNone(app.alert()["alert"])
            self.assertEqual(["mainWindow"], app.window_names())
            self.assertEqual("alice", app.text("balanceUser"))


class PinChangeTest(DataFolderTest):
    OLD, NEW = "1234", "98765"

    def setUp(self):
        super().setUp()
        with self.start() as app:
            app.set_up_profile(key("trader"), self.OLD)
            self.assertEqual(["mainWindow"], app.window_names())

    def change(self, app, old, new):
        app.type("editPasswordPass", old)
        app.type("editPasswordPass_", new)
        app.type("editPasswordPass__", new)
        app.tap("editPasswordNow")
        app.settle()

    def test_pin_change_needs_the_old_pin_and_then_only_the_new_pin_logs_in(self):
        with self.start() as app:
            app.tap("editNow")
            self.assertTrue(shown(app, "passwordWindow"))
            secret_before = dict(app.properties()["properties"])["secret"]

            # The exchange refuses what a wrong old PIN opens: nothing is stored.
            self.change(app, "0000", self.NEW)
            self.assertAlert(app, "Error", "Entered PIN was invalid")
            app.choose(0)
            self.assertTrue(shown(app, "passwordWindow"))
            for field in ("editPasswordPass", "editPasswordPass_", "editPasswordPass__"):
                self.assertEqual("", app.text(field))
            self.assertEqual(secret_before, dict(app.properties()["properties"])["secret"])

            self.change(app, self.OLD, self.NEW)
            self.assertAlert(app, "Success", "PIN changed successfully.")
            app.choose(0)
            self.assertFalse(shown(app, "passwordWindow"))
            self.assertTrue(shown(app, "loginView"))
            self.assertNotEqual(secret_before, dict(app.properties()["properties"])["secret"])

            app.log_in(self.OLD)
            self.assertAlert(app, "Error", "Invalid signature")
            app.choose(0)
            self.assertEqual(["topWindow"], app.window_names())

            app.log_in(self.NEW)
            self.assertIsNone(app.alert()["alert"])
            self.assertEqual(["mainWindow"], app.window_names())

        # The new PIN is what is stored, not only what this run remembers.
        with self.start() as app:
            app.log_in(self.NEW)
            self.assertEqual(["mainWindow"], app.window_names())


if __name__ == "__main__":
    unittest.main()
