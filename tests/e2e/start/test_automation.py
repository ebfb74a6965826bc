"""The automation driver on the real binary: refusals answer ok:false with a reason and leave the
app answering, `tree` shows the start window, `quit` ends the app cleanly, and commands written
ahead are answered one after another."""

import unittest

from driver import App, read_ready


class DriverRoundTripTest(unittest.TestCase):
    def assertRefused(self, answer):
        self.assertIs(False, answer.get("ok"), answer)
        self.assertIsInstance(answer.get("error"), str)
        self.assertNotEqual("", answer["error"].strip())

    def test_refusals_answer_an_error_and_tree_lists_the_start_window(self):
        with App() as app:
            self.assertRefused(app.send("fly"))
            unknown_view = app.send("tap", name="noSuchView")
            self.assertRefused(unknown_view)
            self.assertIn("noSuchView", unknown_view["error"])
            # A view that exists but is in no open window cannot be reached by a user.
            self.assertRefused(app.send("tap", name="loginNow"))
            self.assertRefused(app.send("type", name="buyAmount", text="1"))
            self.assertRefused(app.send("choose", index=0))  # no alert is open

            tree = app.tree()
            self.assertEqual(["topWindow"], [w["name"] for w in tree["windows"]])
            top = tree["windows"][0]
            self.assertEqual(("window", "Quenlio", True), (top["kind"], top["title"], top["shown"]))
            children = [child["name"] for child in top["children"]]
            self.assertIn("topLogo", children)
            self.assertIn("scanAPIView", children)  # a new installation starts on activation
            for other in ("savePasswordView", "loginView", "profileWindow", "passwordWindow"):
                self.assertNotIn(other, children)
            self.assertEqual("#fff", tree["rootBackground"])

            self.assertEqual({"ok": True}, app.send("quit"))
            self.assertEqual(0, app.quit())


class CommandsWrittenAheadTest(unittest.TestCase):
    """Commands are handled one after another, each answered before the next starts, however
    early they are written."""

    def pairing(self):
        key = read_ready()["activationKeys"]["none"]["key"]
        return [
            {"cmd": "type", "name": "scanAPIText", "text": key},
            {"cmd": "tap", "name": "scanAPIPair"},
            {"cmd": "settle", "timeoutMs": 10000},
            {"cmd": "indicator"},
        ]

    def test_a_command_written_while_settle_waits_runs_after_it(self):
        with App() as app:
            answers = app.send_ahead(self.pairing() + [{"cmd": "quit"}])
            self.assertEqual(5, len(answers), answers)
            self.assertTrue(all(answer["ok"] for answer in answers), answers)
            self.assertFalse(answers[3]["visible"], "the indicator was read before settle ended")
            self.assertEqual(0, app.quit())

    def test_end_of_input_waits_for_every_answer(self):
        with App() as app:
            answers = app.send_ahead(self.pairing(), end_input=True)
            self.assertEqual(4, len(answers), answers)
            self.assertEqual({"ok": True}, answers[2])
            self.assertEqual(0, app.quit())


class KeysTest(unittest.TestCase):
    def test_return_sends_the_start_forms_escape_answers_an_alert_and_no_other_field_sends(self):
        ready = read_ready()
        with App(ready) as app:
            app.type("scanAPIText", ready["activationKeys"]["full"]["key"])
            self.assertTrue(app.key("Return", "scanAPIText")["handled"])
            app.settle()
            app.type("savePasswordPass", "2468")
            app.type("savePasswordPass_", "1357")
            app.key("Return", "savePasswordPass_")
            self.assertEqual("PIN Mismatch", app.alert()["alert"]["title"])
            self.assertTrue(app.key("Escape")["handled"])
            self.assertIsNone(app.alert()["alert"])
            app.type("savePasswordPass_", "2468")
            app.key("Return", "savePasswordPass")
            app.settle()
            self.assertEqual(["mainWindow"], app.window_names(), app.alert())

            # On the Buy view Return in the amount field places no order and asks nothing.
            app.type("buyAmount", "0.5")
            self.assertFalse(app.key("Return", "buyAmount")["handled"])
            self.assertIsNone(app.alert()["alert"])
            self.assertFalse(app.indicator()["visible"])


if __name__ == "__main__":
    unittest.main()
