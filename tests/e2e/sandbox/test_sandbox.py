"""The sandbox exchange checked from outside, as the app and the e2e tests use it.

Runs against the sandbox named by QUENLIO_SANDBOX (the CTest fixture's), or starts one of its own.
Tests on the shared sandbox mint what they use up (vouchers, invoices, private keys) and leave
the seeded ones alone; the fault and reset tests run on a private sandbox started in-process."""

import base64
import json
import os
import socket
import ssl
import sys
import tempfile
import time
import unittest
from decimal import Decimal

E2E = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO = os.path.dirname(os.path.dirname(E2E))
sys.path[:0] = [E2E, REPO]

import sandbox_ctl  # noqa: E402
from driver import READY_ENV, read_ready  # noqa: E402
from sandbox_client import SandboxClient  # noqa: E402

_own = {}


def setUpModule():
    if os.environ.get(READY_ENV):
        _own["ready"] = read_ready()
    else:
        folder = tempfile.mkdtemp(prefix="quenlio-sandbox-test-")
        _own["path"] = os.path.join(folder, "ready.json")
        _own["ready"] = sandbox_ctl.start(_own["path"])


def tearDownModule():
    if "path" in _own:
        sandbox_ctl.stop(_own["path"])


def balance(client, login, code):
    return Decimal(client.account(login)["wallets"][code])


def csv_lines(text):
    return text.rstrip("\n").split("\n")


class SandboxTest(unittest.TestCase):
    def setUp(self):
        self.client = SandboxClient(_own["ready"])


class ActivationTest(SandboxTest):
    def test_activation_gives_a_fresh_key_with_the_rights_of_the_activation_key(self):
        cases = {
            "full": {"withdraw": True, "trade": True, "get_info": True, "deposit": True},
            "trader": {"withdraw": False, "trade": True, "get_info": True, "deposit": False},
            "deposit": {"withdraw": False, "trade": False, "get_info": False, "deposit": True},
            "none": {"withdraw": False, "trade": False, "get_info": False, "deposit": False},
        }
        for label, rights in cases.items():
            with self.subTest(label):
                first, second = self.client.activate(label), self.client.activate(label)
                self.assertEqual(rights, first.rights)
                self.assertEqual(64, len(base64.b64decode(first.secret, validate=True)))
                self.assertNotEqual(first.key, second.key)
                self.assertNotEqual(first.secret, second.secret)
                # Each key keeps its own nonce: both start low.
                for session in (first, second):
                    self.assertNotIn("error", session.call("/api/0/info.php"))

    def test_minted_accounts_are_like_the_seeded_ones_and_apart_from_them(self):
        seeded = self.client.ready["accounts"]
        for label, like in (("full2", "frank"), ("merchant", "dave"), ("trader", "bob")):
            with self.subTest(label):
                first, second = self.client.mint_account(label), self.client.mint_account(label)
                self.assertNotEqual(first["login"], second["login"])
                self.assertNotEqual(first["address"], second["address"])
                session = self.client.activate(first["key"])
                self.assertEqual(self.client.activate(label).rights, session.rights)
                info = session.call("/api/0/info.php")
                self.assertEqual(first["login"], info["Login"])
                report = self.client.account(first["login"])
                self.assertEqual(seeded[like]["wallets"], report["wallets"])
                self.assertEqual(first["address"], report["address"])
                self.assertTrue(all(n > 1 for n in report["historyLines"].values()), report)
        dave = self.client.mint_account("merchant")
        self.assertEqual(dave["login"], self.client.short(dave["address"]).text)
        self.assertIn("error", self.client.control("/accounts", {"like": "nobody"}))

    def test_activation_refusals(self):
        key = self.client.ready["activationKeys"]["full"]["key"]
        cases = {
            "unknown key": [
                ("name", "x.y"),
                ("app", "6f0d7c52-93a1-4b8e-a2f4-1c5e9b7d3a60"),
                ("key", "nope"),
            ],
            "empty key": [
                ("name", "x.y"),
                ("app", "6f0d7c52-93a1-4b8e-a2f4-1c5e9b7d3a60"),
                ("key", ""),
            ],
            "app id not a UUID": [("name", "x.y"), ("app", "quenlio"), ("key", key)],
        }
        for case, fields in cases.items():
            with self.subTest(case):
                self.assertIn("error", self.client.public("/api/0/activate.php", fields))


class SignedCallTest(SandboxTest):
    def test_good_signed_call_answers_account_information(self):
        info = self.client.activate("full").call("/api/0/info.php")
        self.assertNotIn("error", info)
        self.assertEqual("alice", info["Login"])
        self.assertEqual(["get_info", "trade", "withdraw", "deposit", "merchant"], info["Rights"])
        self.assertEqual(0.6, info["Trade_Fee"])
        seeded = self.client.ready["accounts"]["alice"]["wallets"]
        self.assertEqual(set(seeded), set(info["Wallets"]))
        self.assertRegex(info["Wallets"]["BTC"]["Balance"]["value"], r"^\d+\.\d{8}$")

    def test_refused_signatures_and_nonces(self):
        session = self.client.activate("full")
        other = self.client.activate("full")
        path = "/api/0/info.php"
        self.assertNotIn("error", session.raw(path, [("nonce", 10)]).json())
        cases = {
            "signed with another key's secret": dict(
                fields=[("nonce", 11)], signature=other.sign(b"nonce=11")
            ),
            "signature of another body": dict(
                fields=[("nonce", 11)], signature=session.sign(b"nonce=12")
            ),
            "no signature": dict(fields=[("nonce", 11)], signature=""),
            "unknown key": dict(fields=[("nonce", 11)], key="00000000-0000-0000-0000-000000000000"),
            "reused nonce": dict(fields=[("nonce", 10)]),
            "smaller nonce": dict(fields=[("nonce", 9)]),
            "no nonce": dict(fields=[]),
            "nonce not a number": dict(fields=[("nonce", "11a")]),
        }
        for case, request in cases.items():
            with self.subTest(case):
                answer = session.raw(path, **request)
                self.assertEqual(200, answer.status)
                self.assertIn("error", answer.json())
                self.assertNotIn("Login", answer.json())
        # Refused calls use up no nonce: the next value after the last accepted one still works.
        self.assertNotIn("error", session.raw(path, [("nonce", 11)]).json())

    def test_rights_are_enforced_per_call(self):
        sessions = {
            label: self.client.activate(label)
            for label in ("trader", "deposit", "merchant", "none")
        }
        refused = [
            ("trader", "/api/0/withdraw.php", [("group1", "BTC"), ("btca", "x"), ("amount", "1")]),
            ("trader", "/api/0/withdraw.php", [("amount", "1"), ("group1", "BTC2CODE")]),
            ("trader", "/api/0/redeemCode.php", [("code", "x")]),
            ("trader", "/api/0/merchant/makeInvoice.php", [("amount", "1"), ("description", "d")]),
            ("deposit", "/api/0/getOrders.php", []),
            ("deposit", "/api/0/history_BTC.csv", []),
            ("merchant", "/api/0/merchantInvoicePay.php", [("amount", "1"), ("uuid", "x")]),
            ("merchant", "/api/0/cancelOrder.php", [("oid", "x"), ("type", "1")]),
            ("none", "/api/0/buyBTC.php", [("price", "1"), ("Currency", "USD"), ("amount", "1")]),
        ]
        for label, path, fields in refused:
            with self.subTest(f"{label}: {path}"):
                answer = sessions[label].call(path, *fields)
                if isinstance(answer, str):  # the histories answer CSV, or JSON when refused
                    self.assertTrue(answer.startswith("{"), "expected a refusal, got CSV")
                    answer = json.loads(answer)
                self.assertIn("right", answer.get("error", ""))
        with self.subTest("info without get_info names the rights but shows no wallets"):
            info = sessions["deposit"].call("/api/0/info.php")
            self.assertEqual(["deposit"], info["Rights"])
            self.assertNotIn("Wallets", info)
        with self.subTest("allowed calls go through"):
            self.assertIn("addr", sessions["deposit"].call("/api/0/btcAddress.php"))
            self.assertIn(
                "url",
                sessions["merchant"].call(
                    "/api/0/merchant/makeInvoice.php",
                    ("amount", "0.01"),
                    ("description", "Rights test"),
                ),
            )


class MoneyTest(SandboxTest):
    def test_order_reserves_and_cancel_releases(self):
        bob = self.client.activate("trader")
        before = balance(self.client, "bob", "USD")
        history = len(csv_lines(bob.call("/api/0/history_USD.csv")))
        placed = bob.call(
            "/api/0/buyBTC.php", ("price", "100.5"), ("Currency", "USD"), ("amount", "0.1")
        )
        self.assertEqual(before - Decimal("10.05"), Decimal(placed["usds"]))
        self.assertIn("status", placed)
        order = next(
            o for o in bob.call("/api/0/getOrders.php")["orders"] if o["oid"] == placed["oid"]
        )
        self.assertEqual(
            {
                "oid": placed["oid"],
                "type": 2,
                "status": 1,
                "currency": "USD",
                "amount": "0.10000000",
                "price": "100.5",
            },
            {k: order[k] for k in ("oid", "type", "status", "currency", "amount", "price")},
        )
        self.assertLess(abs(order["date"] - time.time()), 60)
        self.assertIn(
            "error", bob.call("/api/0/cancelOrder.php", ("oid", placed["oid"]), ("type", "1"))
        )
        cancelled = bob.call("/api/0/cancelOrder.php", ("oid", placed["oid"]), ("type", "2"))
        self.assertEqual(before, Decimal(cancelled["usds"]))
        self.assertIn("btcs", cancelled)
        self.assertNotIn(placed["oid"], [o["oid"] for o in cancelled["orders"]])
        self.assertEqual(history + 2, len(csv_lines(bob.call("/api/0/history_USD.csv"))))

    def test_sell_reserves_bitcoins(self):
        bob = self.client.activate("trader")
        before = balance(self.client, "bob", "BTC")
        placed = bob.call(
            "/api/0/sellBTC.php", ("price", "130"), ("Currency", "EUR"), ("amount", "0.25")
        )
        self.assertEqual(before - Decimal("0.25"), Decimal(placed["btcs"]))
        self.assertIn("eurs", placed)
        bob.call("/api/0/cancelOrder.php", ("oid", placed["oid"]), ("type", "1"))
        self.assertEqual(before, balance(self.client, "bob", "BTC"))

    def test_invalid_numbers_are_refused_and_move_nothing(self):
        bob = self.client.activate("trader")
        before = self.client.account("bob")["wallets"]
        cases = {
            "empty amount": ("100", "USD", ""),
            "letters": ("100", "USD", "abc"),
            "negative amount": ("100", "USD", "-1"),
            "zero amount": ("100", "USD", "0.000"),
            "exponent": ("100", "USD", "1e-3"),
            "nine decimals": ("100", "USD", "0.123456789"),
            "negative price": ("-0.00001", "USD", "1"),
            "empty price": ("", "USD", "1"),
            "unknown currency": ("100", "XYZ", "1"),
            "more than the wallet holds": ("100", "USD", "100000"),
        }
        for case, (price, code, amount) in cases.items():
            with self.subTest(case):
                answer = bob.call(
                    "/api/0/buyBTC.php", ("price", price), ("Currency", code), ("amount", amount)
                )
                self.assertIn("error", answer)
        self.assertEqual(before, self.client.account("bob")["wallets"])

    def test_voucher_creation_grows_the_history_and_redeems_once(self):
        alice, frank = self.client.activate("full"), self.client.activate("full2")
        before = csv_lines(alice.call("/api/0/history_BTC.csv"))
        self.assertEqual("Index,Date,Type,Info,Value,Balance", before[0])
        self.assertGreaterEqual(len(before), 21)
        made = alice.call("/api/0/withdraw.php", ("amount", "0.01"), ("group1", "BTC2CODE"))
        self.assertRegex(made["code"], r"^[A-Za-z0-9-]+$")
        self.assertIn("status", made)
        after = csv_lines(alice.call("/api/0/history_BTC.csv"))
        self.assertEqual(before, after[:-1])
        index, date, kind, info, value, total = after[-1].split(",")
        self.assertRegex(date, r'^"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"$')
        self.assertEqual(
            ("Generate redeem code: " + made["code"], "0.01000000", made["btcs"]),
            (info, value, total),
        )
        self.assertEqual(int(after[-2].split(",")[0]) + 1, int(index))

        frank_before = balance(self.client, "frank", "BTC")
        redeemed = frank.call("/api/0/redeemCode.php", ("code", made["code"]))
        self.assertEqual(("0.01", "BTC"), (redeemed["amount"], redeemed["currency"]))
        self.assertEqual(frank_before + Decimal("0.01"), balance(self.client, "frank", "BTC"))
        self.assertIn("error", frank.call("/api/0/redeemCode.php", ("code", made["code"])))
        self.assertIn("error", frank.call("/api/0/redeemCode.php", ("code", "ZVX-NOT-A-CODE")))

    def test_currency_voucher(self):
        alice = self.client.activate("full")
        before = balance(self.client, "alice", "EUR")
        made = alice.call("/api/0/withdraw.php", ("amount", "12.5"), ("group1", "EUR2CODE"))
        self.assertEqual(before - Decimal("12.5"), Decimal(made["eurs"]))
        self.assertIn(
            "error", alice.call("/api/0/withdraw.php", ("amount", "1"), ("group1", "XYZ2CODE"))
        )

    def test_send_to_an_address_named_by_the_short_address_service(self):
        alice = self.client.activate("full")
        address = self.client.short("bob").text
        self.assertEqual(self.client.ready["accounts"]["bob"]["address"], address)
        alice_before = balance(self.client, "alice", "BTC")
        bob_before = balance(self.client, "bob", "BTC")
        sent = alice.call(
            "/api/0/withdraw.php",
            ("group1", "BTC"),
            ("btca", address),
            ("amount", "0.2"),
            group_first=True,
        )
        self.assertIn("status", sent)
        self.assertEqual(alice_before - Decimal("0.2"), Decimal(sent["btcs"]))
        self.assertEqual(bob_before + Decimal("0.2"), balance(self.client, "bob", "BTC"))
        self.assertIn("Bitcoin withdraw to " + address, alice.call("/api/0/history_BTC.csv"))
        broken = address[:-1] + ("2" if address[-1] != "2" else "3")
        for case, btca in {"bad checksum": broken, "short name": "bob", "empty": ""}.items():
            with self.subTest(case):
                answer = alice.call(
                    "/api/0/withdraw.php",
                    ("group1", "BTC"),
                    ("btca", btca),
                    ("amount", "0.2"),
                    group_first=True,
                )
                self.assertIn("error", answer)

    def test_private_key_sweeps_once(self):
        carol = self.client.activate("deposit")
        minted = self.client.control("/private-keys", {"amount": "0.3"})
        before = balance(self.client, "carol", "BTC")
        swept = carol.call(
            "/api/0/redeemBtcPrivkey.php",
            ("key", minted["key"]),
            ("description", "paper wallet"),
            ("keytype", "auto"),
        )
        self.assertEqual(
            ("0.30000000", minted["address"]), (swept["total"]["value"], swept["address"])
        )
        self.assertIn("status", swept)
        self.assertEqual(before + Decimal("0.3"), balance(self.client, "carol", "BTC"))
        for key in (minted["key"], "5Kno-such-key"):
            with self.subTest(key):
                self.assertIn(
                    "error",
                    carol.call(
                        "/api/0/redeemBtcPrivkey.php",
                        ("key", key),
                        ("description", ""),
                        ("keytype", "auto"),
                    ),
                )

    def test_invoice_is_paid_once_from_one_account_to_another(self):
        dave, alice = self.client.activate("merchant"), self.client.activate("full")
        made = dave.call(
            "/api/0/merchant/makeInvoice.php", ("amount", "0.04"), ("description", "Tea, two cups")
        )
        prefix = self.client.ready["exchange"] + "/users/invoice/"
        self.assertTrue(made["url"].startswith(prefix), made["url"])
        invoice_id = made["url"][len(prefix) :]
        looked_up = self.client.public("/api/0/merchantInvoice.php", [("uuid", invoice_id)])
        self.assertEqual(
            ("Dave's Coffee", "Tea, two cups", {"value": "0.04000000", "currency": "BTC"}),
            (
                looked_up["merchant"],
                looked_up["description"],
                {k: looked_up["amount"][k] for k in ("value", "currency")},
            ),
        )
        self.assertEqual(200, self.client.request(made["url"]).status)
        self.assertIn(
            "error",
            alice.call("/api/0/merchantInvoicePay.php", ("amount", "0.05"), ("uuid", invoice_id)),
        )
        alice_before = balance(self.client, "alice", "BTC")
        dave_before = balance(self.client, "dave", "BTC")
        paid = alice.call(
            "/api/0/merchantInvoicePay.php",
            ("amount", looked_up["amount"]["value"]),
            ("uuid", invoice_id),
        )
        self.assertIn("transaction_id", paid)
        self.assertEqual(alice_before - Decimal("0.04"), balance(self.client, "alice", "BTC"))
        self.assertEqual(dave_before + Decimal("0.04"), balance(self.client, "dave", "BTC"))
        self.assertIn(
            "error",
            alice.call("/api/0/merchantInvoicePay.php", ("amount", "0.04"), ("uuid", invoice_id)),
        )
        self.assertIn(
            "error", self.client.public("/api/0/merchantInvoice.php", [("uuid", "no-such-invoice")])
        )


class MarketTest(SandboxTest):
    def test_every_currency_has_a_ticker_and_a_deep_ascending_book(self):
        for code in self.client.ready["currencies"][1:]:
            with self.subTest(code):
                ticker = self.client.public(f"/api/1/BTC{code}/public/ticker")
                self.assertEqual("success", ticker["result"])
                figures = ticker["return"]
                for name in ("high", "low", "vol", "buy", "sell", "last", "vwap"):
                    self.assertIsInstance(figures[name]["value"], str)
                depth = self.client.public("/api/0/data/getDepth.php", [("Currency", code)])
                for side in ("bids", "asks"):
                    prices = [price for price, _ in depth[side]]
                    self.assertGreaterEqual(len(prices), 20)
                    self.assertEqual(sorted(prices), prices)
                    numbers = [n for pair in depth[side] for n in pair]
                    self.assertTrue(all(isinstance(n, (int, float)) and n > 0 for n in numbers))
                self.assertLess(depth["bids"][-1][0], depth["asks"][0][0])
                self.assertEqual(
                    (figures["buy"]["value"], figures["sell"]["value"]),
                    (f"{depth['bids'][-1][0]:.5f}", f"{depth['asks'][0][0]:.5f}"),
                )
        self.assertIn("error", self.client.public("/api/1/BTCXYZ/public/ticker"))
        self.assertIn(
            "error", self.client.public("/api/0/data/getDepth.php", [("Currency", "BTC")])
        )


class NeighbourServicesTest(SandboxTest):
    def test_short_address_service(self):
        names = self.client.ready["shortNames"]
        name, address = next(iter(names.items()))
        cases = {
            name: address,
            address: name,
            "nobody": "",
            "%62%6F%62": names["bob"],
            name.upper(): address,
        }
        for segment, expected in cases.items():
            with self.subTest(segment):
                answer = self.client.short(segment)
                self.assertEqual((200, expected), (answer.status, answer.text))

    def test_site_pages(self):
        live = self.client.site("/orders?currency=EUR")
        self.assertEqual(200, live.status)
        self.assertIn("BTC / EUR", live.text)
        self.assertEqual(200, self.client.site("/mobile").status)
        self.assertEqual(404, self.client.site("/orders?currency=XYZ").status)

    def test_tls_names_loopback_and_localhost(self):
        port = int(self.client.ready["exchange"].rsplit(":", 1)[1])
        context = ssl.create_default_context(cafile=self.client.ready["caFile"])
        for host in ("127.0.0.1", "localhost"):
            with self.subTest(host), socket.create_connection(
                ("127.0.0.1", port), timeout=10
            ) as raw:
                with context.wrap_socket(raw, server_hostname=host) as secure:
                    self.assertEqual(host, secure.server_hostname)
        untrusted = ssl.create_default_context()
        with socket.create_connection(("127.0.0.1", port), timeout=10) as raw:
            with self.assertRaises(ssl.SSLCertVerificationError):
                untrusted.wrap_socket(raw, server_hostname="127.0.0.1")


class ControlTest(unittest.TestCase):
    """On a sandbox of its own: faults and resets would disturb tests sharing the fixture's."""

    @classmethod
    def setUpClass(cls):
        from sandbox.runner import Sandbox

        cls.folder = tempfile.TemporaryDirectory(prefix="quenlio-sandbox-control-")
        cls.sandbox = Sandbox(cls.folder.name, {"exchange": 0, "short": 0, "site": 0})
        cls.sandbox.start()
        cls.client = SandboxClient(cls.sandbox.info())

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.stop()
        cls.folder.cleanup()

    def setUp(self):
        self.client.control("/reset", {})

    def ticker(self):
        return self.client.post("/api/1/BTCUSD/public/ticker")

    def test_next_answers_take_the_injected_status_and_body_then_recover(self):
        self.client.fault("/api/1/BTCUSD/public/ticker", count=2, status=500)
        self.client.fault("/api/1/BTCUSD/public/ticker", body="not json")
        self.client.fault("/orders", service="site", status=503)
        self.client.fault("/bob", service="short", body="")
        self.assertEqual([500, 500], [self.ticker().status for _ in range(2)])
        answer = self.ticker()
        self.assertEqual((200, "not json"), (answer.status, answer.text))
        self.assertEqual("success", self.ticker().json()["result"])
        self.assertEqual(503, self.client.site("/orders?currency=USD").status)
        self.assertEqual("", self.client.short("bob").text)
        self.assertEqual(self.client.ready["shortNames"]["bob"], self.client.short("bob").text)
        self.assertEqual([], self.client.control("/faults")["faults"])

    def test_delay_and_dropped_connection(self):
        self.client.fault("/api/1/BTCUSD/public/ticker", delay=0.6)
        started = time.monotonic()
        self.assertEqual("success", self.ticker().json()["result"])
        self.assertGreaterEqual(time.monotonic() - started, 0.6)
        self.client.fault("/api/1/BTCUSD/public/ticker", drop=True)
        with self.assertRaises((ConnectionError, OSError)):
            self.ticker()
        self.assertEqual("success", self.ticker().json()["result"])

    def test_performed_request_whose_answer_is_lost(self):
        session = self.client.activate("trader")
        before = Decimal(self.client.account("bob")["wallets"]["USD"])
        self.client.fault("/api/0/buyBTC.php", drop=True, perform=True)
        with self.assertRaises((ConnectionError, OSError)):
            session.call(
                "/api/0/buyBTC.php", ("price", "100"), ("Currency", "USD"), ("amount", "0.1")
            )
        self.assertEqual(before - 10, Decimal(self.client.account("bob")["wallets"]["USD"]))

    def test_request_log_and_reset(self):
        session = self.client.activate("full")
        session.call("/api/0/info.php")
        logged = self.client.control("/requests?path=/api/0/info.php")["requests"]
        self.assertEqual(1, len(logged))
        self.assertEqual(
            ("exchange", "POST", "nonce=1", session.key),
            (
                logged[0]["service"],
                logged[0]["method"],
                logged[0]["body"],
                logged[0]["headers"]["Rest-Key"],
            ),
        )
        self.assertEqual(88, len(logged[0]["headers"]["Rest-Sign"]))
        self.client.fault("/api/0/info.php", status=500)
        self.client.control("/reset", {})
        self.assertEqual(
            ([], []),
            (
                self.client.control("/requests")["requests"],
                self.client.control("/faults")["faults"],
            ),
        )
        self.assertNotIn("error", session.call("/api/0/info.php"))
        self.client.control("/reset", {"state": True})
        self.assertIn(
            "error", session.call("/api/0/info.php")
        )  # issued keys are gone with the state

    def test_bad_fault_specs_are_refused(self):
        for spec in (
            {},
            {"path": "no-slash", "status": 500},
            {"path": "/x"},
            {"path": "/x", "status": 9},
            {"path": "/x", "status": 500, "service": "mail"},
            {"path": "/x", "delay": -1},
        ):
            with self.subTest(spec):
                self.assertIn("error", self.client.control("/faults", spec))


if __name__ == "__main__":
    unittest.main()
