"""Vouchers and merchant invoices end to end: the app, driven through its automation driver,
against the sandbox exchange. Every account that pays or is paid, and every invoice paid, is minted
for the test, so that it passes again on the same sandbox and beside the other tests."""

import unittest

from driver import App, read_ready
from sandbox_client import SandboxClient

PIN = "2468"


class Journeys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ready = read_ready()
        cls.client = SandboxClient(cls.ready)

    def open_app(self, label):
        """A new app in a data folder of its own, activated with the key of a fresh account like
        the seeded one of `label` and logged in, its refresh chain finished."""
        app = App(self.ready)
        self.addCleanup(app.close)
        app.set_up_profile(self.client.mint_account(label)["key"], PIN)
        self.assertTrue(app.view("mainWindow")["view"]["shown"], "the login did not finish")
        self.assertIsNone(app.alert()["alert"])
        return app

    def top_alert(self, app, title):
        alert = app.alert()["alert"]
        self.assertIsNotNone(alert, f"no alert {title!r}")
        self.assertEqual(title, alert["title"], alert)
        return alert

    def test_btc_voucher_shown_as_qr_and_redeemed_by_another_account(self):
        alice = self.open_app("full")
        alice.tap("voucherLink")
        alice.type("voucherAmountBTC", ".001")
        alice.tap("voucherNowBTC")
        self.assertEqual("", alice.view("voucherAmountBTC")["view"]["text"])
        alice.settle()
        alert = self.top_alert(alice, "Voucher")
        self.assertEqual(["View QR", "Ok"], alert["buttons"])
        self.assertIn("0.001", alert["message"])

        alice.choose(0)
        qr = alice.view("qrWindow")["view"]
        self.assertTrue(qr["shown"])
        code = qr["title"]
        self.assertRegex(code, r"^ZVX-BTC-")
        alice.settle()  # the refresh that "View QR" starts
        self.assertFalse(alice.indicator()["visible"])
        alice.tap("qrCloser")

        # An account with deposit only starts on the Voucher view's Redeem tab.
        carol = self.open_app("deposit")
        self.assertTrue(carol.view("voucherRedeem")["view"]["shown"])
        carol.tap("voucherRScan")
        carol.scan(text="zolvex.code://" + code)
        self.assertEqual(code, carol.view("voucherCode")["view"]["text"])
        carol.tap("voucherRNow")
        self.assertEqual("", carol.view("voucherCode")["view"]["text"])
        carol.settle()
        alert = self.top_alert(carol, "Redeem Successful")
        self.assertRegex(alert["message"], r"^You have redeemed 0\.001(0*) BTC$")

        # The same code a second time is refused by the exchange.
        carol.choose(0)
        carol.type("voucherCode", code)
        carol.tap("voucherRNow")
        carol.settle()
        self.assertEqual(
            "This voucher has already been redeemed", self.top_alert(carol, "Error")["message"]
        )

    def test_invoice_looked_up_by_its_address_and_paid(self):
        merchant = self.client.activate(self.client.mint_account("merchant")["key"])
        made = merchant.call(
            "/api/0/merchant/makeInvoice.php", ("amount", "0.05"), ("description", "Coffee and cake")
        )
        frank = self.open_app("full2")
        frank.tap("merchantLink")
        page = self.ready["exchange"].rstrip("/") + "/users/invoice/"
        self.assertEqual(page + made["id"], made["url"])
        frank.type("payId", made["url"])
        frank.tap("payNow")
        frank.settle()
        alert = self.top_alert(frank, "Invoice from Dave's Coffee")
        self.assertIn("Total - 0.05", alert["message"])
        self.assertEqual("Cancel", alert["buttons"][1])
        self.assertRegex(alert["buttons"][0], r"^Pay 0\.05\d* BTC$")

        frank.choose(0)
        frank.settle()
        alert = self.top_alert(frank, "Invoice Paid")
        self.assertRegex(alert["message"], r"\n\nTransaction ID\n[0-9a-f]{32}$")
        self.assertEqual(made["url"], frank.view("payId")["view"]["text"])

    def test_invoice_created_shown_as_qr_and_paid_from_another_account(self):
        # Merchant without withdraw: the merchant view is on its Invoice tab already.
        dave = self.open_app("merchant")
        dave.tap("merchantLink")
        self.assertTrue(dave.view("createMerchantWindow")["view"]["shown"])
        self.assertEqual("", dave.view("payMerchantLink")["view"]["text"])
        dave.type("createMId", "Beans & cups")
        dave.type("createMAmount", "0.002")
        self.assertRegex(dave.view("createMDAmount")["view"]["text"], r"^\d+\.\d{2,8}$")
        dave.tap("createMNow")
        dave.settle()
        alert = self.top_alert(dave, "Invoice")
        status, url = alert["message"].split("\n\n")
        self.assertEqual("Your invoice has been created.", status)
        self.assertTrue(url.startswith(self.ready["exchange"].rstrip("/") + "/users/invoice/"))
        dave.choose(0)
        self.assertEqual(url, dave.view("qrWindow")["view"]["title"])

        alice = self.open_app("full")
        alice.tap("merchantLink")
        alice.type("payId", url)
        alice.tap("payNow")
        alice.settle()
        alert = self.top_alert(alice, "Invoice from Dave's Coffee")
        self.assertEqual("For Beans & cups\n\nTotal - 0.00200000 BTC", alert["message"])
        alice.choose(0)
        alice.settle()
        self.assertIn("Dave's Coffee", self.top_alert(alice, "Invoice Paid")["message"])


if __name__ == "__main__":
    unittest.main()
