"""What the data folder's files hold while the app runs: no removed secret, and a store that
still opens after its log was damaged from outside."""

import os
import random

from driver import App
from own_sandbox import PIN, OwnSandboxTest, stored

NEW_PIN = "97531"
LOST = "The store's log was damaged from outside: the latest changes to the stored data are lost."


def files_holding(folder, value):
    """The files of the data folder whose raw bytes hold `value`."""
    found = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as file:
            if value.encode("utf-8") in file.read():
                found.append(name)
    return found


class StoreFilesTest(OwnSandboxTest):
    def test_removed_secrets_are_in_no_file_while_the_app_runs(self):
        data = self.profile_dir()
        with App(self.ready, data_dir=data) as app:
            before = stored(app)
            old_container, key = before["secret"], before["api"]
            self.assertTrue(files_holding(data, old_container), "the fixture shows nothing")

            app.change_pin(PIN, NEW_PIN)
            self.assertEqual("PIN changed successfully.", app.alert()["alert"]["message"])
            app.choose(0)
            self.assertEqual([], files_holding(data, old_container))
            new_container = stored(app)["secret"]

            app.tap("resetNow")
            app.choose(0)  # Yes
            app.settle()
            self.assertIsNone(app.alert()["alert"])
            self.assertNotIn("api", stored(app))
            for value in (key, new_container):
                self.assertEqual([], files_holding(data, value))

    def test_damaged_log_leaves_a_store_that_opens(self):
        log_cases = {
            "cut": lambda log: os.truncate(log, 0),
            "overwritten": lambda log: open(log, "r+b").write(
                random.Random(5).randbytes(os.path.getsize(log))),
        }
        for damage, harm in log_cases.items():
            for refresh in (True, False):
                with self.subTest(damage=damage, refresh_before_quit=refresh):
                    data = self.profile_dir()
                    app = self.logged_in(data)
                    before = stored(app)
                    app.tap("buyRefresh")
                    app.settle()
                    harm(os.path.join(data, "quenlio.db-wal"))
                    if refresh:
                        app.tap("buyRefresh")
                        app.settle()
                        # Told once; the counter stepped ahead, so the exchange took the request.
                        self.assertEqual(LOST, app.alert()["alert"]["message"])
                        app.choose(0)
                        self.assertIsNone(app.alert()["alert"])
                    self.assertEqual(0, app.quit())
                    with App(self.ready, data_dir=data) as again:
                        now = stored(again)
                        self.assertEqual(
                            {k: before[k] for k in ("api", "secret", "bob.api", "bob.secret")},
                            {k: now.get(k) for k in ("api", "secret", "bob.api", "bob.secret")})
                    self.logged_in(data)


if __name__ == "__main__":
    import unittest

    unittest.main()
