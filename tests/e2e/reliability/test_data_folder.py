"""The data folder as users' machines have it and treat it: reached through symbolic links (a
linked --data-dir, the default folder under a linked home), its files removed or the folder
renamed under the running app, a byte of its log flipped before a quit, and a store file emptied
beside its log. Whatever happens, nothing the app held is lost, no nonce goes back, and a second
copy of the app never shares a file with the first."""

import hashlib
import os
import shutil
import tempfile

from driver import DEFAULT_DATA_DIR, App
from own_sandbox import PIN, OwnSandboxTest, stored

WRITTEN_BACK = ("The store's files were removed or replaced from outside while the app ran: what "
                "the app held has been written back into the data folder, and nothing is lost.")
EXIT_WAIT = 10
PROFILE = ("api", "secret", "bob.api", "bob.secret")


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def open_files(pid):
    """The regular files a process holds open, by device and inode."""
    found = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            info = os.stat(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if (info.st_mode & 0o170000) == 0o100000:
            found.add((info.st_dev, info.st_ino))
    return found


class DataFolderTest(OwnSandboxTest):
    def temporary(self):
        folder = tempfile.TemporaryDirectory(prefix="quenlio-folder-")
        self.addCleanup(folder.cleanup)
        return folder.name

    def alerts(self, app):
        """Every alert shown, answered with its first button: their messages."""
        messages = []
        while (alert := app.alert()["alert"]) is not None:
            messages.append(alert["message"])
            app.choose(0)
        return messages

    def assert_nonces_grow(self):
        for key, nonces in self.signed_nonces().items():
            self.assertEqual(sorted(set(nonces)), nonces, f"a nonce came twice or went back for {key}")

    def test_folder_behind_symbolic_links_pairs_and_logs_in_again(self):
        top = self.temporary()
        real_home = os.path.join(top, "var", "home", "user")
        os.makedirs(real_home)
        os.symlink(os.path.join(top, "var", "home"), os.path.join(top, "home"))
        os.makedirs(os.path.join(top, "real-data"), 0o700)
        os.symlink(os.path.join(top, "real-data"), os.path.join(top, "link"))
        cases = {
            "--data-dir naming a link": ({"data_dir": os.path.join(top, "link")},
                                         os.path.join(top, "real-data")),
            "the default folder under a linked home": (
                {"data_dir": DEFAULT_DATA_DIR,
                 "env": {"HOME": os.path.join(top, "home", "user"), "XDG_DATA_HOME": None,
                         "XDG_CONFIG_HOME": None, "QUENLIO_DATA_DIR": None}},
                os.path.join(real_home, ".local", "share", "quenlio")),
        }
        for name, (where, real) in cases.items():
            with self.subTest(name):
                with App(self.ready, **where) as app:
                    app.set_up_profile(self.ready["activationKeys"]["trader"]["key"], PIN)
                    self.assertEqual(["mainWindow"], app.window_names(), app.alert())
                self.assertTrue(os.path.isfile(os.path.join(real, "quenlio.db")))
                with App(self.ready, **where) as app:
                    self.assertTrue(app.view("loginView")["view"]["shown"], app.stderr())
                    app.log_in(PIN)
                    self.assertIsNone(app.alert()["alert"])
                    self.assertEqual(["mainWindow"], app.window_names())

    def test_files_removed_under_the_running_app_are_written_back(self):
        data = self.profile_dir()
        app = self.logged_in(data)
        before = stored(app)
        app.tap("buyRefresh")
        app.settle()
        for name in os.listdir(data):
            os.remove(os.path.join(data, name))
        app.tap("buyRefresh")
        app.settle()
        self.assertEqual([WRITTEN_BACK], self.alerts(app))
        app.tap("buyRefresh")
        app.settle()
        self.assertEqual([], self.alerts(app), "told once")
        self.assertEqual(0, app.quit())

        app = App(self.ready, data_dir=data)
        self.addCleanup(app.close)
        self.assertTrue(app.view("loginView")["view"]["shown"])
        now = stored(app)
        self.assertEqual({k: before[k] for k in PROFILE}, {k: now.get(k) for k in PROFILE})
        self.assertGreaterEqual(int(now["nonce"]), max(max(n) for n in self.signed_nonces().values()))
        app.log_in(PIN)
        self.assertEqual([], self.alerts(app))
        self.assertEqual(["mainWindow"], app.window_names())
        self.assert_nonces_grow()

    def test_folder_renamed_under_the_running_app_shares_no_file_with_a_second_copy(self):
        data = self.profile_dir()
        first = self.logged_in(data)
        before = stored(first)
        moved = data + "-moved"
        os.rename(data, moved)
        self.addCleanup(shutil.rmtree, moved, True)
        first.tap("buyRefresh")
        first.settle()
        told = self.alerts(first)
        self.assertEqual(1, len(told), told)
        self.assertIn(f'"{os.path.realpath(moved)}"', told[0])

        second = App(self.ready, data_dir=data)
        self.addCleanup(second.close)
        self.assertTrue(second.view("scanAPIView")["view"]["shown"], "the old path holds no store")
        first.tap("buyRefresh")
        first.settle()
        self.assertEqual([], self.alerts(first))
        shared = open_files(first.process.pid) & open_files(second.process.pid)
        self.assertEqual(set(), shared, "the two copies hold a file in common")
        self.assertEqual(0, first.quit())
        self.assertEqual(0, second.quit())

        with App(self.ready, data_dir=moved) as again:
            now = stored(again)
            self.assertEqual({k: before[k] for k in PROFILE}, {k: now.get(k) for k in PROFILE})
        self.logged_in(moved)
        self.assert_nonces_grow()

    def test_log_damaged_in_its_middle_before_a_quit_leaves_the_counter_ahead(self):
        data = self.profile_dir()
        app = self.logged_in(data)
        for _ in range(4):
            app.tap("buyRefresh")
            app.settle()
        log = os.path.join(data, "quenlio.db-wal")
        with open(log, "r+b") as file:
            header = file.read(32)
            frame = 24 + 4096
            current = []  # the frames of the log's current run: its salts in their header
            for start in range(32, os.path.getsize(log) - frame + 1, frame):
                file.seek(start)
                if file.read(24)[8:16] == header[16:24]:
                    current.append(start)
            self.assertGreater(len(current), 4)
            middle = current[-3] + 24 + 2000  # in the page of the third last commit
            file.seek(middle)
            byte = file.read(1)[0]
            file.seek(middle)
            file.write(bytes([byte ^ 0x5A]))
        size = os.path.getsize(log)
        self.assertEqual(0, app.quit())
        self.assertGreaterEqual(os.path.getsize(log), size)

        app = self.logged_in(data)  # accepted at the first try: no nonce went back
        self.assert_nonces_grow()

    def test_emptied_store_beside_its_log_is_refused_and_left_alone(self):
        data = self.profile_dir()
        app = self.logged_in(data)
        app.kill()
        store, log = os.path.join(data, "quenlio.db"), os.path.join(data, "quenlio.db-wal")
        os.truncate(store, 0)
        size = os.path.getsize(log)
        self.assertGreater(size, 0)
        log_digest = digest(log)
        app = App(self.ready, data_dir=data)
        try:
            code = app.process.wait(EXIT_WAIT)
            message = app.stderr()
        finally:
            app.close()
        self.assertNotEqual(0, code)
        self.assertIn(f'quenlio: The property store "{store}" cannot be opened: the store file is '
                      f"damaged: it is empty while its log holds {size} bytes", message)
        self.assertEqual(0, os.path.getsize(store))
        self.assertEqual(log_digest, digest(log))


if __name__ == "__main__":
    import unittest

    unittest.main()
