"""A full account opens the depth ladder, reads its BTC history and finds a voucher it created there,
switches the app to EUR in the wallet list and, after a restart on the same data folder, logs in
again in EUR."""

import tempfile
import unittest
from decimal import Decimal

from driver import App
from sandbox_client import SandboxClient

PIN = "2718"
BTC = "\u0e3f"
EURO = "\u20ac"
VOUCHER_AMOUNT = "0.001"
NUM_ROWS = 14


def rows(app, table):
    """Each row of a table as {child name: text}."""
    return [
        {child["name"]: child.get("text") for child in row["children"]}
        for row in app.view(table)["view"]["rows"]
    ]


def figure(text, symbol=""):
    """A price or amount label as a number."""
    assert text.startswith(symbol), text
    return Decimal(text[len(symbol):])


def eight_decimals(value):
    return Decimal(repr(value)).quantize(Decimal("0.00000001"))


class DepthHistoryCurrencyTest(unittest.TestCase):
    def setUp(self):
        self.client = SandboxClient()
        # An account of this test's own, like frank: it gets a voucher and its history is read.
        self.account = self.client.mint_account("full2")
        self.key, self.login = self.account["key"], self.account["login"]
        folder = tempfile.TemporaryDirectory(prefix="quenlio-e2e-")
        self.addCleanup(folder.cleanup)
        self.data_dir = folder.name

    def make_voucher(self):
        """A voucher made outside the app, so the account's BTC history ends with its creation."""
        session = self.client.activate(self.key)
        answer = session.call(
            "/api/0/withdraw.php", ("amount", VOUCHER_AMOUNT), ("group1", "BTC2CODE")
        )
        self.assertNotIn("error", answer)
        return answer["code"]

    def check_depth(self, app):
        app.tap("depthLink")
        app.settle()
        book = self.client.public("/api/0/data/getDepth.php", [("Currency", "USD")])
        ladder = rows(app, "depthTable")
        self.assertEqual(2 * NUM_ROWS, len(ladder))
        self.assertEqual(["Bid"] * NUM_ROWS + ["Ask"] * NUM_ROWS, [r["dType"] for r in ladder])
        # The best bid stands directly above the best ask; nothing of either side is left out.
        shown = [(figure(r["dPrice"], "$"), figure(r["dAmount"])) for r in ladder]
        wanted = [
            (eight_decimals(p), eight_decimals(a))
            for p, a in book["bids"][-NUM_ROWS:] + book["asks"][:NUM_ROWS]
        ]
        self.assertEqual(wanted, shown)

    def check_history(self, app, code):
        app.tap("historyLink")
        app.settle()
        history = rows(app, "historyTableBTC")
        csv = self.client.account(self.login)
        self.assertEqual(NUM_ROWS - 1, len(history))  # the text ends with a line feed
        self.assertEqual(f"Balance: {BTC}{csv['wallets']['BTC']}", history[0]["hBalance"])
        self.assertIn(code, history[0]["hDesc"])
        self.assertTrue(history[0]["hDesc"].startswith(f"Generate redeem code ({BTC}"))

        app.tap("historyTableBTC", row=0)
        alert = app.alert()["alert"]
        self.assertEqual(("Voucher", code, ["View QR", "Ok"]), (alert["title"], alert["message"], alert["buttons"]))
        app.choose(0)
        self.assertEqual(["mainWindow", "qrWindow"], app.window_names())
        self.assertEqual(code, app.view("qrWindow")["view"]["title"])
        app.tap("qrCloser")
        self.assertEqual(["mainWindow"], app.window_names())

    def check_in_euro(self, app):
        ticker = self.client.public("/api/1/BTCEUR/public/ticker")["return"]
        self.assertEqual(EURO + ticker["last"]["value"], app.text("tickerLast_"))
        self.assertEqual(EURO + ticker["high"]["value"], app.text("tickerHigh_"))
        self.assertTrue(app.text("balanceInfoOther").endswith("EUR"), app.text("balanceInfoOther"))
        self.assertEqual("img/Flags/EUR.gif", app.view("flagUser")["view"]["image"])
        self.assertEqual("img/Flags/EUR.gif", app.view("buyPrice__")["view"]["image"])
        self.assertEqual(
            Decimal(ticker["sell"]["value"]) + Decimal("0.00001"), Decimal(app.text("buyPrice"))
        )
        self.assertTrue(app.view("liveWindow")["view"]["url"].endswith("/orders?currency=EUR"))
        self.assertEqual("EUR", app.text("otherLink"))

    def test_depth_history_voucher_and_a_lasting_change_to_euro(self):
        code = self.make_voucher()
        with App(data_dir=self.data_dir) as app:
            app.set_up_profile(self.key, PIN)
            self.assertEqual(["mainWindow"], app.window_names())
            self.assertEqual(self.login, app.text("balanceUser"))

            self.check_depth(app)
            self.check_history(app, code)

            app.tap("flagUser")
            app.settle()
            self.assertEqual(["mainWindow", "currencyWindow"], app.window_names())
            wallets = rows(app, "currencyTable")
            self.assertEqual(["BTC", "USD", "EUR", "JPY"], [w["currencyType"] for w in wallets])
            app.tap("currencyTable", row=2)
            app.settle()
            self.assertIsNone(app.alert()["alert"])
            self.assertEqual(["mainWindow"], app.window_names())
            self.assertTrue(app.view("buyWindow")["view"]["shown"])
            self.check_in_euro(app)
            self.assertEqual("EUR", dict(app.properties()["properties"])[self.login + ".currency"])
            # The ladder of the old currency is gone; the next visit loads the euro book.
            self.assertEqual([], rows(app, "depthTable"))
            app.tap("depthLink")
            app.settle()
            self.assertTrue(all(r["dPrice"].startswith(EURO) for r in rows(app, "depthTable")))

        with App(data_dir=self.data_dir) as app:
            self.assertTrue(app.view("loginView")["view"]["shown"])
            app.log_in(PIN)
            self.assertEqual(["mainWindow"], app.window_names())
            self.check_in_euro(app)


if __name__ == "__main__":
    unittest.main()
