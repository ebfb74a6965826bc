"""driver.App against a stand-in binary that speaks the driver's line protocol, so the e2e
harness is known to work before any journey runs it against the real app."""

import os
import stat
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from driver import App, DriverError  # noqa: E402

FAKE_APP = textwrap.dedent(
    f"""\
    #!{sys.executable}
    import json, os, sys
    for line in sys.stdin:
        command = json.loads(line)
        name = command.get("cmd")
        if name == "die":
            print("fake app: giving up", file=sys.stderr)
            sys.exit(3)
        if name == "fail":
            answer = {{"ok": False, "error": "no such view"}}
        else:
            answer = {{"ok": True, "echo": command, "argv": sys.argv[1:],
                      "dataDirExists": os.path.isdir(sys.argv[sys.argv.index("--data-dir") + 1])}}
        print(json.dumps(answer), flush=True)
        if name == "quit":
            break
    """
)

READY = {
    "exchange": "https://127.0.0.1:1",
    "site": "http://127.0.0.1:2",
    "shortAddressHost": "127.0.0.1:3",
    "caFile": "/tmp/ca.pem",
}


class DriverTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.binary = os.path.join(folder.name, "quenlio")
        with open(self.binary, "w", encoding="utf-8") as script:
            script.write(FAKE_APP)
        os.chmod(self.binary, stat.S_IRWXU)

    def test_app_gets_the_sandbox_flags_and_a_data_folder_of_its_own(self):
        with App(READY, self.binary) as app:
            answer = app.tap("buyNow", row=2)
            self.assertEqual({"cmd": "tap", "name": "buyNow", "row": 2}, answer["echo"])
            self.assertTrue(answer["dataDirExists"])
            flags = answer["argv"]
            pairs = dict(zip(flags[1::2], flags[2::2]))
            self.assertEqual("--headless", flags[0])
            self.assertEqual(
                {
                    "--exchange": READY["exchange"],
                    "--site": READY["site"],
                    "--short-address-host": READY["shortAddressHost"],
                    "--ca-file": READY["caFile"],
                    "--os-name": "iphone",
                    "--display": "320x568",
                },
                {
                    k: pairs[k]
                    for k in (
                        "--exchange",
                        "--site",
                        "--short-address-host",
                        "--ca-file",
                        "--os-name",
                        "--display",
                    )
                },
            )
            self.assertEqual({"cmd": "settle", "timeoutMs": 500}, app.settle(500)["echo"])
            data_dir = app.data_dir
        self.assertEqual(0, app.process.returncode)
        self.assertFalse(os.path.exists(data_dir))

    def test_refusals_and_a_dying_app_raise(self):
        with App(READY, self.binary) as app:
            self.assertEqual({"ok": False, "error": "no such view"}, app.send("fail"))
            with self.assertRaisesRegex(DriverError, "no such view"):
                app.call("fail")
            with self.assertRaisesRegex(DriverError, "giving up"):
                app.send({"cmd": "die"})
            with self.assertRaises(DriverError):
                app.tap("anything")
        self.assertEqual(3, app.process.returncode)


if __name__ == "__main__":
    unittest.main()
