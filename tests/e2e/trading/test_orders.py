"""A trading account logs in, sees the header filled from the ticker and its balances, buys, finds
the order on the Orders view, cancels it and gets its funds back."""

import unittest
from decimal import ROUND_HALF_UP, Decimal

from driver import App
from sandbox_client import SandboxClient

PIN = "3141"
AMOUNT = "0.01"
PRICE_STEP = Decimal("0.00001")


def rows(app):
    """Each row of the order list as {child name: text}."""
    return [
        {child["name"]: child.get("text") for child in row["children"]}
        for row in app.view("orderTable")["view"]["rows"]
    ]


def subtitles(app):
    return [row["orderSubtitle"] for row in rows(app)]


def row_texts(order):
    """The subtitle and total of an order as the exchange lists it, in dollars."""
    total = (Decimal(order["amount"]) * Decimal(order["price"])).quantize(
        Decimal("0.01"), ROUND_HALF_UP
    )
    return f"Buy \u0e3f{order['amount']} for ${order['price']}", f"${total}"


def dismiss_nonce_races(app):
    """The first buy starts two refresh runs at once (its own and the Orders view's first visit);
    their signed requests may reach the exchange out of nonce order, and the exchange refuses the
    later-arriving lower nonce. One run always completes; the refusal's alert lies over the rest."""
    while True:
        alert = app.alert()["alert"]
        if not alert or alert["title"] != "Error" or "Nonce" not in alert["message"]:
            return
        app.choose(0)


class BuyAndCancelTest(unittest.TestCase):
    def setUp(self):
        self.client = SandboxClient()
        # A trader like bob, of this test's own: its balances are checked as differences.
        minted = self.client.mint_account("trader")
        self.key, self.login = minted["key"], minted["login"]

    def trader(self):
        return self.client.account(self.login)

    def assertHeaderBalances(self, app, wallets):
        self.assertEqual(f"{wallets['BTC']} \u0e3fTC", app.text("balanceInfoBTC"))
        self.assertEqual(f"{wallets['USD']} USD", app.text("balanceInfoOther"))

    def test_buy_is_listed_on_orders_and_cancel_gives_the_funds_back(self):
        before = self.trader()
        ticker = self.client.public("/api/1/BTCUSD/public/ticker")["return"]

        with App() as app:
            app.set_up_profile(self.key, PIN)
            self.assertEqual(["mainWindow"], app.window_names())
            self.assertEqual(self.login, app.text("balanceUser"))
            self.assertEqual("$" + ticker["last"]["value"], app.text("tickerLast_"))
            self.assertEqual("$" + ticker["high"]["value"], app.text("tickerHigh_"))
            self.assertEqual(ticker["vol"]["value"], app.text("tickerVol_"))
            self.assertHeaderBalances(app, before["wallets"])
            self.assertEqual(
                Decimal(ticker["sell"]["value"]) + PRICE_STEP, Decimal(app.text("buyPrice"))
            )

            app.type("buyAmount", AMOUNT)
            app.tap("buyNow")
            app.settle()
            dismiss_nonce_races(app)

            alert = app.alert()["alert"]
            self.assertIsNotNone(alert, "no alert after the buy")
            self.assertEqual(("Buy Order", ["Return"]), (alert["title"], alert["buttons"]))
            self.assertRegex(
                alert["message"], r"^Your order to buy 0\.01 BTC at \$.+ has been placed\.$"
            )
            self.assertTrue(app.view("homeWindow")["view"]["shown"])
            self.assertFalse(app.view("buyWindow")["view"]["shown"])
            app.choose(0)

            placed = self.trader()
            new = [
                o for o in placed["orders"] if o["oid"] not in {b["oid"] for b in before["orders"]}
            ]
            self.assertEqual(1, len(new), placed["orders"])
            self.assertEqual((2, "USD"), (new[0]["type"], new[0]["currency"]))
            subtitle, total = row_texts(new[0])
            listed = rows(app)
            self.assertEqual(len(placed["orders"]), len(listed))
            self.assertIn(subtitle, subtitles(app))
            self.assertEqual(total, listed[subtitles(app).index(subtitle)]["orderTotal"])
            self.assertLess(Decimal(placed["wallets"]["USD"]), Decimal(before["wallets"]["USD"]))
            self.assertHeaderBalances(app, placed["wallets"])

            app.tap("orderTable", row=subtitles(app).index(subtitle))
            alert = app.alert()["alert"]
            self.assertEqual(
                {
                    "title": "Delete",
                    "message": "Are you sure you want to delete this order?",
                    "buttons": ["Delete", "Cancel"],
                    "cancel": 1,
                },
                alert,
            )
            app.choose(0)
            app.settle()

            self.assertIsNone(app.alert()["alert"])  # a cancel that succeeds says nothing
            self.assertEqual(before["orders"], self.trader()["orders"])
            self.assertNotIn(subtitle, subtitles(app))
            self.assertEqual(len(before["orders"]), len(rows(app)))
            self.assertHeaderBalances(app, before["wallets"])

            app.tap("homeRefresh")
            app.settle()
            self.assertIsNone(app.alert()["alert"])
            self.assertNotIn(subtitle, subtitles(app))
            self.assertEqual(len(before["orders"]), len(rows(app)))
            self.assertHeaderBalances(app, before["wallets"])
            self.assertEqual(before["wallets"], self.trader()["wallets"])


if __name__ == "__main__":
    unittest.main()
