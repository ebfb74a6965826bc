"""The Transfer view against the sandbox: a send to a short name, the Receive tab's address, QR
code and short name, and the sweep of a freshly minted private key."""

import json
import unittest
from decimal import Decimal

from driver import App, read_ready
from sandbox_client import SandboxClient

PIN = "2468"
BTC = "\u0e3f"


class TransferJourney(unittest.TestCase):
    def setUp(self):
        self.ready = read_ready()
        self.sandbox = SandboxClient(self.ready)

    def start(self, label, key=None):
        """A fresh app activated with the seeded key of `label` (or with `key`) and logged in."""
        app = App(self.ready)
        self.addCleanup(app.close)
        app.set_up_profile(key or self.ready["activationKeys"][label]["key"], PIN)
        self.assertTrue(app.view("mainWindow")["view"]["shown"], "the login did not succeed")
        return app

    def text(self, app, name):
        return app.view(name)["view"].get("text", "")

    def alert(self, app):
        return app.alert()["alert"]

    def header_btc(self, app):
        return Decimal(self.text(app, "balanceInfoBTC").split(" ")[0])

    def test_send_to_a_short_name_and_see_the_balance_change(self):
        # Sender and receiver are minted for this test, like frank and carol (whose address the
        # short-address service knows by the login).
        sender = self.sandbox.mint_account("full2")
        receiver = self.sandbox.mint_account("deposit")
        app = self.start("full2", sender["key"])
        carol = receiver["address"]
        before = self.header_btc(app)
        self.assertEqual(Decimal(self.sandbox.account(sender["login"])["wallets"]["BTC"]), before)

        app.tap("withdrawLink")
        app.type("withdrawAmount", ".001")
        app.type("withdrawAddress", receiver["login"])
        app.tap("withdrawNow")
        app.settle()  # the short-address lookup
        confirmation = self.alert(app)
        self.assertEqual("Send", confirmation["title"])
        self.assertEqual(f"Send 0.001{BTC} to {carol}?", confirmation["message"])
        self.assertEqual(["Yes", "No"], confirmation["buttons"])
        app.choose(0)
        app.settle()  # the send, then the refresh it starts

        result = self.alert(app)
        self.assertEqual("Send Bitcoins", result["title"])
        self.assertEqual(
            f"Your withdrawal of 0.001 BTC to {carol} has been sent.", result["message"]
        )
        app.choose(0)
        self.assertEqual("", self.text(app, "withdrawAmount"))
        self.assertEqual("", self.text(app, "withdrawAddress"))
        self.assertEqual(before - Decimal("0.001"), self.header_btc(app))
        self.assertFalse(app.indicator()["visible"])

        sent = self.sandbox.control("/requests?service=exchange&path=/api/0/withdraw.php")["requests"]
        bodies = [r["body"] for r in sent if carol in r["body"]]
        self.assertTrue(bodies, "the exchange saw no send to carol")
        self.assertRegex(bodies[-1], rf"^group1=BTC&nonce=\d+&btca={carol}&amount=0\.001$")
        lookups = self.sandbox.requests(service="short", path="/" + receiver["login"])
        self.assertTrue(lookups)
        self.assertEqual("text/html", lookups[-1]["headers"].get("Content-Type"))

    def test_a_short_name_lookup_whose_connection_drops_is_sent_once_and_does_nothing(self):
        sender = self.sandbox.mint_account("full2")
        receiver = self.sandbox.mint_account("deposit")
        app = self.start("full2", sender["key"])
        path = "/" + receiver["login"]
        self.sandbox.fault(path, service="short", drop=True)
        app.tap("withdrawLink")
        app.type("withdrawAmount", ".001")
        app.type("withdrawAddress", receiver["login"])
        app.tap("withdrawNow")
        app.settle()
        self.assertIsNone(self.alert(app), "a dropped lookup was sent again and answered")
        self.assertFalse(app.indicator()["visible"])
        self.assertEqual(1, len(self.sandbox.requests(service="short", path=path)))
        self.assertEqual([], self.sandbox.pending_faults())

    def test_a_short_name_goes_out_as_one_escaped_segment(self):
        # A server resolves "/.." and "/." against the root: unescaped, the service's own page
        # would be taken for an address. Every mark is escaped, so each is a name it does not know.
        app = self.start("full2", self.sandbox.mint_account("full2")["key"])
        app.tap("withdrawLink")
        app.type("withdrawAmount", ".001")
        escaped = {"..": "/%2E%2E", ".": "/%2E", "-": "/%2D", "_": "/%5F", "~": "/%7E"}
        for name, path in escaped.items():
            with self.subTest(name=name):
                before = len(self.sandbox.requests(service="short", path=path))
                app.type("withdrawAddress", name)
                app.tap("withdrawNow")
                app.settle()
                alert = self.alert(app)
                self.assertEqual(("Error", "Invalid Address"), (alert["title"], alert["message"]))
                app.choose(0)
                self.assertEqual(before + 1, len(self.sandbox.requests(service="short", path=path)))

    def test_receive_shows_the_address_its_qr_code_and_its_short_name(self):
        app = self.start("full")  # alice, whose address the service knows as "alice"
        address = self.sandbox.account("alice")["address"]
        host = self.ready["shortAddressHost"]

        app.tap("withdrawLink")
        self.assertFalse(app.view("withdrawMyAddressBox")["view"]["shown"])
        app.tap("transferInLink")
        app.settle()
        self.assertIsNone(self.alert(app))
        self.assertEqual(address, self.text(app, "withdrawMyAddressBTC"))
        self.assertEqual(f"or\n{host}/alice", self.text(app, "withdrawMyAddressShortName"))
        box = app.view("withdrawMyAddressBox")["view"]
        self.assertTrue(box["shown"])
        self.assertEqual("qr.html", box["url"])
        self.assertEqual([f'draw_qrcodenow("bitcoin:{address}", 5)'], box["scripts"])

        app.tap("withdrawMyAddressBox")
        app.settle()
        window = app.view("qrWindow")["view"]
        self.assertTrue(window["shown"])
        self.assertEqual(f"bitcoin:{address}", window["title"])
        self.assertEqual([f'draw_qrcode("bitcoin:{address}", 8)'], app.view("qrView")["view"]["scripts"])
        app.tap("qrCloser")
        with self.assertRaises(Exception):
            app.tap("qrCloser")  # closed and gone

    def test_a_deposit_only_account_redeems_a_minted_private_key(self):
        minted = self.sandbox.control("/private-keys", {"amount": "0.05"})
        carol = self.sandbox.mint_account("deposit")
        # Deposit only: the login turns Transfer to Receive and loads.
        app = self.start("deposit", carol["key"])
        address = carol["address"]
        self.assertEqual(address, self.text(app, "withdrawMyAddressBTC"))
        before = Decimal(self.sandbox.account(carol["login"])["wallets"]["BTC"])

        app.tap("withdrawLink")
        self.assertTrue(app.view("withdrawMyAddress")["view"]["shown"])
        app.tap("transferRedeemLink")
        app.type("withdrawRedeemCode", minted["key"])
        app.type("withdrawRedeemDesc", "paper wallet & co")
        app.tap("withdrawRedeemNow")
        app.settle()
        result = self.alert(app)
        self.assertEqual("Redeem Success", result["title"])
        total = f"{Decimal(minted['amount']):.8f}"
        self.assertEqual(
            "The coins of your private key have been added to your account.\n\n"
            f"Amount: {total} BTC\nAddress: {minted['address']}",
            result["message"],
        )
        app.choose(0)
        self.assertEqual("", self.text(app, "withdrawRedeemCode"))
        self.assertEqual("", self.text(app, "withdrawRedeemDesc"))
        self.assertEqual(
            before + Decimal(minted["amount"]),
            Decimal(self.sandbox.account(carol["login"])["wallets"]["BTC"]),
        )

        # The same key again holds nothing: the exchange's refusal is shown, the key stays.
        app.type("withdrawRedeemCode", minted["key"])
        app.tap("withdrawRedeemNow")
        app.settle()
        self.assertEqual(
            {"title": "Error", "message": "This private key holds no bitcoins"},
            {k: self.alert(app)[k] for k in ("title", "message")},
        )
        self.assertEqual(minted["key"], self.text(app, "withdrawRedeemCode"))


if __name__ == "__main__":
    unittest.main()
