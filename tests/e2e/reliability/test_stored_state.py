"""The data folder under a full disk, a second copy of the app and a folder others can write.

The full disk is a real one: a 2 MB tmpfs mounted for the test (skipped where mounting is not
allowed; the flow tests cover the same operations with a store whose writes fail) and filled up
while the app runs. A refresh, a buy, a currency change and a PIN change must each hide their
busy indicator, say in an alert what could not be saved and why, and send nothing; once
there is space again the app goes on with its data whole."""

import os
import stat
import subprocess
import tempfile
import time
import unittest

from driver import App, DriverError
from own_sandbox import PIN, OwnSandboxTest, stored

FULL = "The request counter could not be saved: the disk is full."
EXIT_WAIT = 10


def mount_tmpfs(folder, size):
    done = subprocess.run(
        ["mount", "-t", "tmpfs", "-o", f"size={size},mode=0700", "tmpfs", folder],
        capture_output=True,
    )
    return done.returncode == 0


def fill(folder):
    """Writes a file until the disk is full; returns its path."""
    path = os.path.join(folder, "filler")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
    try:
        for block in (65536, 1):  # then the tail of the last page
            try:
                while True:
                    os.write(fd, b"\0" * block)
            except OSError:
                pass
    finally:
        os.close(fd)
    return path


class StoredStateTest(OwnSandboxTest):
    def signed_sent(self):
        return sum(len(nonces) for nonces in self.signed_nonces().values())

    def expect_not_saved(self, app, sent, message=FULL):
        app.settle()
        alert = app.alert()["alert"]
        self.assertIsNotNone(alert, "the failed write was not reported")
        self.assertEqual(("Error", message), (alert["title"], alert["message"]))
        self.assertFalse(app.indicator()["visible"], "the busy indicator stayed")
        self.assertEqual(sent, self.signed_sent(), "a signed request went out")
        app.choose(0)

    def refused_start(self, data):
        """Starts the app on `data` and waits for it to leave: its exit code and stderr."""
        app = App(self.ready, data_dir=data)
        try:
            return app.process.wait(EXIT_WAIT), app.stderr()
        finally:
            app.close()

    def test_full_disk_is_reported_and_loses_nothing(self):
        folder = tempfile.mkdtemp(prefix="quenlio-tmpfs-")
        self.addCleanup(os.rmdir, folder)
        if not mount_tmpfs(folder, "2m"):
            self.skipTest("cannot mount a tmpfs here")
        self.addCleanup(subprocess.run, ["umount", "-l", folder], check=False)
        data = os.path.join(folder, "data")

        with App(self.ready, data_dir=data) as app:
            app.set_up_profile(self.ready["activationKeys"]["trader"]["key"], PIN)
            self.assertEqual(["mainWindow"], app.window_names(), app.alert())
            before = stored(app)
            filler = fill(folder)
            sent = self.signed_sent()

            with self.subTest("refresh"):
                app.tap("buyRefresh")
                self.expect_not_saved(app, sent)
            with self.subTest("buy"):
                fill(folder)  # the failed commit emptied the log, which gave its room back
                app.type("buyAmount", "0.01")
                app.type("buyPrice", "100")
                app.tap("buyNow")
                self.expect_not_saved(app, sent)
            with self.subTest("currency change"):
                os.remove(filler)  # the wallet list needs a nonce of its own
                app.tap("flagUser")
                app.settle()
                filler = fill(folder)
                app.tap("currencyTable", row=2)  # EUR
                self.expect_not_saved(
                    app, self.signed_sent(), "The currency choice could not be saved: the disk is full."
                )
                self.assertEqual("img/Flags/USD.gif", app.view("flagUser")["view"]["image"])
                app.tap("currencyCloser")
            # The failed writes used up no nonce: only the wallet list's went out.
            last = int(stored(app)["nonce"])
            self.assertEqual(int(before["nonce"]) + 1, last)

            os.remove(filler)
            app.tap("buyRefresh")
            app.settle()
            self.assertIsNone(app.alert()["alert"])
            after = stored(app)
            self.assertEqual(last + 1, int(after["nonce"]))
            self.assertEqual(before, {**after, "nonce": before["nonce"]})

        # A clean quit keeps the log at its size, and commits that rewrite it in place need no
        # room on the disk; a log made afresh must grow, and meets the full disk.
        for suffix in ("-wal", "-shm"):
            if os.path.exists(os.path.join(data, "quenlio.db" + suffix)):
                os.remove(os.path.join(data, "quenlio.db" + suffix))
        with App(self.ready, data_dir=data) as app:
            stored(app)  # the store is open before the disk fills
            filler = fill(folder)
            with self.subTest("PIN change"):
                app.tap("editNow")
                app.type("editPasswordPass", PIN)
                app.type("editPasswordPass_", "97531")
                app.type("editPasswordPass__", "97531")
                app.tap("editPasswordNow")
                self.expect_not_saved(app, self.signed_sent())
                self.assertTrue(app.view("passwordWindow")["view"]["shown"])
            os.remove(filler)
            self.assertEqual(after, stored(app))
        self.logged_in(data)

    def test_second_copy_on_one_folder_leaves_at_once(self):
        data = self.profile_dir()
        store = os.path.join(data, "quenlio.db")
        with App(self.ready, data_dir=data) as first:
            before = stored(first)
            stamp = os.stat(store).st_mtime_ns, os.path.getsize(store)
            code, message = self.refused_start(data)
            self.assertNotEqual(0, code)
            self.assertIn(f'The data folder "{data}" is in use by another copy of Quenlio.', message)
            self.assertEqual(stamp, (os.stat(store).st_mtime_ns, os.path.getsize(store)))
            self.assertEqual(before, stored(first))
            first.log_in(PIN)
            self.assertEqual(["mainWindow"], first.window_names())
        # Once the first copy has gone, even by a kill, the folder is free.
        app = App(self.ready, data_dir=data)
        stored(app)
        app.kill()
        app.close()
        self.logged_in(data)

    def test_second_copy_stays_out_when_the_folder_is_cleaned(self):
        """A cleaner that deletes lock files (here: every file of the folder that is not the store
        or its log) does not let a second copy in: the lock is the folder's own. The first copy
        and the refused second one both try to refresh; the exchange sees every nonce once."""
        data = self.profile_dir()
        first = self.logged_in(data)
        for name in os.listdir(data):
            if not name.startswith("quenlio.db"):
                os.remove(os.path.join(data, name))
        second = App(self.ready, data_dir=data)
        try:
            first.tap("buyRefresh")
            code = second.process.wait(EXIT_WAIT)
            self.assertNotEqual(0, code)
            self.assertIn(f'The data folder "{data}" is in use by another copy of Quenlio.', second.stderr())
        finally:
            second.close()
        for _ in range(3):
            first.tap("buyRefresh")
            first.settle()
            self.assertIsNone(first.alert()["alert"])
        for key, nonces in self.signed_nonces().items():
            self.assertEqual(sorted(set(nonces)), nonces, f"a nonce came twice or out of order for {key}")

    def test_folder_others_can_write_is_refused_and_left_alone(self):
        parent = tempfile.mkdtemp(prefix="quenlio-shared-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", parent], check=False))
        shared = os.path.join(parent, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        link = os.path.join(parent, "link")
        os.symlink(shared, link)
        for given in (shared, link):
            with self.subTest(given=given):
                code, message = self.refused_start(given)
                self.assertNotEqual(0, code)
                self.assertIn(f'The data folder "{given}" can be written by other users', message)
                self.assertEqual(0o1777, stat.S_IMODE(os.stat(shared).st_mode))
                self.assertEqual([], os.listdir(shared))

        made = os.path.join(parent, "new", "data")
        old = os.umask(0)
        try:
            with App(self.ready, data_dir=made) as app:
                self.assertTrue(app.view("scanAPIView")["view"]["shown"])
        finally:
            os.umask(old)
        for folder in (os.path.dirname(made), made):
            self.assertEqual(0o700, stat.S_IMODE(os.stat(folder).st_mode), folder)


if __name__ == "__main__":
    unittest.main()
