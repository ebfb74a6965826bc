"""Wires the sandbox together: certificates, the seeded world, the three servers and the control."""

import contextlib
import json
import os
import random
import tempfile
import threading

from . import addresses, seed
from .certs import make_certificates, server_context
from .control import Control, ControlApi
from .exchange.handler import ExchangeHandler
from .exchange.merchant import INVOICE_PATH
from .exchange.trade import order_json
from .httpbase import SandboxServer
from .money import fmt, parse_amount
from .shortaddr import ShortAddressHandler
from .site import SiteHandler
from .world import PrivateKey

DEFAULT_PORTS = {"exchange": 8443, "short": 8444, "site": 8445}
POLL_SECONDS = 0.1  # how soon a stop request is noticed
FREE_PORTS = {"exchange": 0, "short": 0, "site": 0}


class Sandbox:
    def __init__(self, state_dir, ports=None):
        self.state_dir = os.path.abspath(state_dir)
        self.ports = {**DEFAULT_PORTS, **(ports or {})}
        self._world = seed.build()
        self._world_lock = threading.Lock()
        self.control = Control()
        self.servers = {}
        self._threads = []

    @property
    def world(self):
        with self._world_lock:
            return self._world

    def reseed(self):
        """Back to the seeded state: issued API keys, orders and balances are forgotten."""
        fresh = seed.build()
        with self._world_lock:
            self._world = fresh

    def start(self):
        os.makedirs(self.state_dir, exist_ok=True)
        self.certs = make_certificates(os.path.join(self.state_dir, "tls"))
        tls = server_context(self.certs)
        context = {"sandbox": self, "control_api": ControlApi(self.control, self)}
        self.servers = {
            "exchange": SandboxServer(
                self.ports["exchange"], ExchangeHandler, "exchange", self.control, tls, **context
            ),
            "short": SandboxServer(
                self.ports["short"], ShortAddressHandler, "short", self.control, tls, **context
            ),
            "site": SandboxServer(
                self.ports["site"], SiteHandler, "site", self.control, None, **context
            ),
        }
        for name, server in self.servers.items():
            thread = threading.Thread(
                target=server.serve_forever,
                args=(POLL_SECONDS,),
                name=f"sandbox-{name}",
                daemon=True,
            )
            thread.start()
            self._threads.append(thread)
        self._write_json(os.path.join(self.state_dir, "sandbox.json"), self.info())

    def stop(self):
        for server in self.servers.values():
            server.shutdown()
            server.server_close()
        for thread in self._threads:
            thread.join(timeout=5)

    def info(self):
        """Addresses, CA file and seeded data: what the ready file and GET /_control hold."""
        exchange, short, site = (self.servers[n] for n in ("exchange", "short", "site"))
        seeded = seed.describe(self.world)
        for invoice in seeded["invoices"]:
            invoice["url"] = f"{exchange.base_url}{INVOICE_PATH}{invoice['id']}"
        return {
            "exchange": exchange.base_url,
            "shortAddress": short.base_url,
            "shortAddressHost": f"127.0.0.1:{short.port}",
            "site": site.base_url,
            "live": site.base_url + "/orders",
            "control": exchange.base_url + "/_control",
            "caFile": self.certs.ca,
            "stateDir": self.state_dir,
            "pid": os.getpid(),
            **seeded,
        }

    def account_report(self, login):
        world = self.world
        with world.lock:
            account = world.accounts.get(login)
            if account is None:
                return None
            return {
                "login": login,
                "address": account.address,
                "wallets": {c: fmt(v, c) for c, v in account.wallets.items()},
                "orders": [order_json(o) for o in world.open_orders(login)],
                "historyLines": {c: len(h) for c, h in account.history.items()},
            }

    def add_private_key(self, amount):
        """A further sweepable key, so tests need not use up the seeded ones."""
        value = parse_amount(amount, "BTC")
        world = self.world
        with world.lock:
            rng = random.Random()
            found = PrivateKey(addresses.make_private_key(rng), addresses.make_address(rng), value)
            world.private_keys[found.key] = found
        return {"key": found.key, "address": found.address, "amount": fmt(value, "BTC")}

    def mint_account(self, label):
        """A fresh account like a seeded one, with its activation key (see seed.mint_account)."""
        world = self.world
        with world.lock:
            return seed.mint_account(world, label)

    def write_ready_file(self, path):
        self._write_json(path, self.info())

    @staticmethod
    def _write_json(path, data):
        """Written whole under a temporary name first, so a reader never sees half a file."""
        folder = os.path.dirname(os.path.abspath(path))
        os.makedirs(folder, exist_ok=True)
        temporary = f"{path}.{os.getpid()}.tmp"
        with open(temporary, "w", encoding="utf-8") as out:
            json.dump(data, out, indent=2, ensure_ascii=False)
            out.write("\n")
        os.replace(temporary, path)


@contextlib.contextmanager
def own_sandbox(prefix="quenlio-sandbox-"):
    """A sandbox of the caller's own, on free ports in a fresh folder, for the length of a `with`."""
    with tempfile.TemporaryDirectory(prefix=prefix) as state:
        box = Sandbox(state, FREE_PORTS)
        box.start()
        try:
            yield box
        finally:
            box.stop()
