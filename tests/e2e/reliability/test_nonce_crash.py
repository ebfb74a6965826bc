"""The nonce survives crashes: the app is killed with SIGKILL at random moments while it logs in,
refreshes and places orders, and restarted on the same data folder each time. The exchange never
receives a nonce twice, and in the order it receives them they always grow; the counter stored at
each restart is never behind what the exchange has seen; the stored key and secret are never
damaged, so the PIN still logs in.

Actions wait for their requests to finish before the next one, so that no two signed requests are
in flight at once: two concurrent requests may legitimately reach the exchange in either order.

The kill moments come from a fixed seed, printed at the start; QUENLIO_KILL_SEED replays another."""

import os
import random
import threading
import time
import unittest

from driver import App, DriverError
from own_sandbox import PIN, OwnSandboxTest, stored

SEED = int(os.environ.get("QUENLIO_KILL_SEED", "20250611"))
ROUNDS = 14
MAX_KILL_DELAY = 1.4  # seconds after the login tap, for a login of TYPICAL_LOGIN
TYPICAL_LOGIN = 0.3  # seconds from the PIN to settled in a debug build on a quiet machine
ROUND_LIMIT = 20  # seconds: a round that outlives its kill this long has hung
ORDER_ALERTS = {"Buy Order", "Sell Order"}
REFRESH_CONTROLS = ("homeRefresh", "buyRefresh", "sellRefresh")


def shown(app, name):
    return app.view(name)["view"]["shown"]


class NonceCrashTest(OwnSandboxTest):
    def settle_quietly(self, app, allowed=()):
        """Waits for the requests; an alert other than an allowed one means the exchange or the
        app refused something (a reused nonce shows as an "Error" alert)."""
        app.settle()
        alert = app.alert()["alert"]
        if alert is None:
            return
        self.assertIn(alert["title"], allowed, alert)
        app.choose(0)

    def refresh(self, app, rng):
        app.tap(rng.choice(("homeLink", "buyLink", "sellLink")))
        control = next(name for name in REFRESH_CONTROLS if shown(app, name))
        app.tap(control)
        self.settle_quietly(app)

    def order(self, app, side):
        app.tap(f"{side}Link")
        app.type(f"{side}Amount", "0.01")
        app.tap(f"{side}Now")
        self.settle_quietly(app, ORDER_ALERTS)

    def work_until_killed(self, app, rng, delay):
        """Logs in and acts until the killer strikes; returns what was under way then."""
        doing = "login"
        killer = threading.Timer(delay, app.kill)
        killer.start()
        deadline = time.monotonic() + delay + ROUND_LIMIT
        try:
            app.log_in(PIN)
            self.settle_quietly(app)
            self.assertEqual(["mainWindow"], app.window_names())
            # The Orders view's first visit starts a refresh of its own; after it, an order's
            # answer starts exactly one refresh.
            doing = "orders visit"
            app.tap("homeLink")
            self.settle_quietly(app)
            while time.monotonic() < deadline:
                doing = rng.choice(("refresh", "refresh", "buy", "sell"))
                if doing == "refresh":
                    self.refresh(app, rng)
                else:
                    self.order(app, doing)
            self.fail(f"the app was not killed within {ROUND_LIMIT} s")
        except (DriverError, ValueError):  # ValueError: an answer cut off mid-line
            if not app.ends_soon():  # a refused command, not the kill
                raise
        finally:
            killer.cancel()
            code = app.kill()
        self.assertEqual(-9, code, f"the app ended by itself: {app.stderr()}")
        return doing

    def test_killed_at_random_moments_the_nonce_never_repeats_and_the_secret_survives(self):
        print(f"\nkill moments from seed {SEED} (QUENLIO_KILL_SEED replays another)", flush=True)
        # Delays from their own generator, so that the seed alone fixes them whatever the timing.
        delays, actions = random.Random(SEED), random.Random(SEED + 1)
        data_dir = self.profile_dir("trader")
        with App(self.ready, data_dir=data_dir) as app:
            first = stored(app)
            api, secret = first["api"], first["secret"]
            # A slower build (the sanitizers) or a busy machine stretches the kill moments alike,
            # so that as many kills still fall after the login's requests.
            before = len(self.signed_nonces().get(api, []))
            started = time.monotonic()
            app.log_in(PIN)
            slowdown = max(1.0, (time.monotonic() - started) / TYPICAL_LOGIN)
            timing_nonces = len(self.signed_nonces().get(api, [])) - before
        print(f"kill moments stretched {slowdown:.1f} times to this build's login", flush=True)

        for round_ in range(ROUNDS + 1):
            app = App(self.ready, data_dir=data_dir)
            try:
                now = stored(app)
                sent = self.signed_nonces().get(api, [])
                with self.subTest(round=round_):
                    self.assertEqual((api, secret), (now["api"], now["secret"]))
                    self.assertGreaterEqual(int(now["nonce"]), max(sent))
                if round_ == ROUNDS:  # the last start is not killed: the PIN still logs in
                    app.log_in(PIN)
                    self.assertIsNone(app.alert()["alert"])
                    self.assertEqual(["mainWindow"], app.window_names())
                    self.assertEqual("bob", app.text("balanceUser"))
                    break
                delay = delays.uniform(0, MAX_KILL_DELAY) * slowdown
                doing = self.work_until_killed(app, actions, delay)
                print(f"round {round_}: killed after {delay:.3f} s during {doing}", flush=True)
            finally:
                app.close()

        for key, nonces in self.signed_nonces().items():
            self.assertEqual(api, key, "the app signed with a key it was never given")
            self.assertGreater(len(nonces) - timing_nonces, ROUNDS)
            for earlier, later in zip(nonces, nonces[1:]):
                self.assertLess(earlier, later, f"nonces in the order received: {nonces}")


if __name__ == "__main__":
    unittest.main()
