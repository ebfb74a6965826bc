"""The seeded world: fixed accounts, keys, vouchers, invoices and names, so that tests and people
can rely on them. Random-looking values come from a fixed seed and are the same on every start;
dates follow the clock."""

from decimal import Decimal
import random
import time

from . import addresses
from .accounts import Account
from .book import make_books
from .money import CURRENCIES, cost, fmt
from .world import RIGHTS, ActivationKey, Invoice, Order, PrivateKey, Voucher, World

SEED = "quenlio-sandbox"
HISTORY_LINES = 22

# label -> (activation key, login, rights)
ACTIVATION_KEYS = {
    "full": ("QLA-FULL-7K2M-9XPT", "alice", RIGHTS),
    "full2": ("QLA-FULL-3H8D-5WQN", "frank", RIGHTS),
    "trader": ("QLA-TRAD-4B6R-2YVC", "bob", ("get_info", "trade")),
    "deposit": ("QLA-DEPO-8N3J-6TKS", "carol", ("deposit",)),
    "merchant": ("QLA-MERC-5F9L-1ZHG", "dave", ("merchant", "get_info", "deposit")),
    "none": ("QLA-NONE-2P7X-8MCE", "erin", ()),
}

# login -> (account index, trade fee, merchant name, balances)
ACCOUNTS = {
    "alice": (
        1001,
        "0.6",
        "",
        {"BTC": "12.5", "USD": "2500", "EUR": "1800", "JPY": "250000", "GBP": "900"},
    ),
    "frank": (1002, "0.6", "", {"BTC": "5", "USD": "800", "EUR": "400", "JPY": "90000"}),
    "bob": (1003, "0.55", "", {"BTC": "3.2", "USD": "1000", "EUR": "500", "CAD": "750"}),
    "carol": (1004, "0.65", "", {"BTC": "0.75", "USD": "120", "AUD": "300"}),
    "dave": (1005, "0.5", "Dave's Coffee", {"BTC": "1.2", "USD": "300", "EUR": "100"}),
    "erin": (1006, "0.65", "", {"BTC": "0.1", "USD": "10"}),
}

SHORT_NAMED_ACCOUNTS = ("alice", "bob", "carol", "dave")
EXTERNAL_NAMES = ("donate", "shop", "pizza")

# (code, currency, amount, issuer): redeemable once each.
VOUCHERS = (
    ("ZVX-BTC-8KQ2-MW4T-P7RA", "BTC", "0.25", "alice"),
    ("ZVX-USD-3JX9-HD6N-Q2LC", "USD", "15", "alice"),
    ("ZVX-EUR-6TV1-RB8Y-K5GE", "EUR", "20", "frank"),
)

PRIVATE_KEY_AMOUNTS = ("0.1", "0.25", "0.05")

# (id, merchant login, description, amount, currency, paid by)
INVOICES = (
    ("6f1c2a9e-3b4d-4c8e-9a71-0d2e5f8b7c10", "dave", "Coffee and cake", "0.05", "BTC", ""),
    ("b2e7d4c1-8a3f-4e6b-9d20-5c1f7a8e3b64", "dave", "Lunch for two", "25", "USD", ""),
    ("0d9a6b3e-1c5f-4a2d-8e7b-3f6c9d2a1e58", "dave", "Beans, 1 kg", "0.02", "BTC", "frank"),
)

# (login, type, currency, amount, price, status, hours ago)
ORDERS = (
    ("alice", 2, "USD", "0.5", "115.5", 1, 3),
    ("alice", 1, "EUR", "1.25", "95.1", 1, 20),
    ("alice", 2, "USD", "2", "100", 2, 50),
    ("bob", 1, "USD", "0.3", "125", 1, 6),
)


def build(now=None):
    now = int(time.time() if now is None else now)
    rng = random.Random(SEED)
    world = World(books=make_books(SEED))
    _seed_accounts(world, rng, now)
    _seed_market_items(world, rng, now)
    for login, (_, _, _, balances) in ACCOUNTS.items():
        for code in CURRENCIES:
            if code in balances:
                _seed_history(world.accounts[login], code, Decimal(balances[code]), world, rng, now)
    return world


def mint_account(world, label, now=None):
    """A fresh account like the seeded one of `label` (rights, fee, merchant name, balances and a
    history ending at them) with a login, address, short name and activation key of its own, so
    that a test can change it while no other test looks. Call under the world's lock."""
    if label not in ACTIVATION_KEYS:
        raise ValueError(f"no seeded account is labelled {label!r}")
    now = int(time.time() if now is None else now)
    rng = random.Random()
    _, like, rights = ACTIVATION_KEYS[label]
    index, fee, merchant, balances = ACCOUNTS[like]
    number = len(world.accounts) + 1
    login = f"{like}{number}"
    account = Account(
        login=login,
        index=index * 1000 + number,
        trade_fee=Decimal(fee),
        address=addresses.make_address(rng),
        created=now - 400 * 86400,
        merchant_name=merchant or login,
    )
    world.accounts[login] = account
    for code in CURRENCIES:
        if code in balances:
            _seed_history(account, code, Decimal(balances[code]), world, rng, now)
    if like in SHORT_NAMED_ACCOUNTS:
        world.short_names[login] = account.address
    key = f"QLA-MINT-{number:04d}-{rng.getrandbits(20):05X}"
    world.activation_keys[key] = ActivationKey(key, f"{label}-{number}", login, frozenset(rights))
    return {"key": key, "login": login, "address": account.address, "label": label}


def _seed_accounts(world, rng, now):
    for login, (index, fee, merchant, _) in ACCOUNTS.items():
        world.accounts[login] = Account(
            login=login,
            index=index,
            trade_fee=Decimal(fee),
            address=addresses.make_address(rng),
            created=now - 400 * 86400 + index * 3600,
            merchant_name=merchant or login,
        )
    for label, (key, login, rights) in ACTIVATION_KEYS.items():
        world.activation_keys[key] = ActivationKey(key, label, login, frozenset(rights))
    for login in SHORT_NAMED_ACCOUNTS:
        world.short_names[login] = world.accounts[login].address
    for name in EXTERNAL_NAMES:
        world.short_names[name] = addresses.make_address(rng)


def _seed_market_items(world, rng, now):
    """Vouchers, private keys, open orders and invoices."""
    for code, currency, amount, issuer in VOUCHERS:
        world.vouchers[code] = Voucher(code, currency, Decimal(amount), issuer, now - 7200)
    for amount in PRIVATE_KEY_AMOUNTS:
        key = addresses.make_private_key(rng)
        world.private_keys[key] = PrivateKey(key, addresses.make_address(rng), Decimal(amount))
    for n, (login, kind, currency, amount, price, status, hours) in enumerate(ORDERS):
        amount, price = Decimal(amount), Decimal(price)
        # Seeded balances are what is left after these reservations; an inactive order holds none.
        held = amount if kind == 1 else cost(amount, price, currency)
        order = Order(
            oid=f"{rng.getrandbits(128):032x}",
            login=login,
            type=kind,
            currency=currency,
            amount=amount,
            price=price,
            date=now - hours * 3600 - n * 97,
            status=status,
            reserved=held if status == 1 else Decimal(0),
        )
        world.orders[order.oid] = order
    for invoice_id, login, description, amount, currency, paid_by in INVOICES:
        world.invoices[invoice_id] = Invoice(
            id=invoice_id,
            login=login,
            merchant=world.accounts[login].merchant_name,
            description=description,
            amount=Decimal(amount),
            currency=currency,
            created=now - 86400,
            paid_by=paid_by,
            transaction_id=f"{rng.getrandbits(64):016x}" if paid_by else "",
        )


def _seed_history(account, code, final, world, rng, now):
    """Writes HISTORY_LINES past movements that end exactly at the wallet's seeded balance."""
    unit = Decimal(1).scaleb(-8 if code == "BTC" else -5)
    recent = [
        ("withdraw", f"Generate redeem code: {v.code}", -v.amount)
        for v in world.vouchers.values()
        if v.issuer == account.login and v.currency == code
    ]
    events = []  # newest first: (kind, info, signed value)
    balance = final
    for kind, info, signed in recent:
        events.append((kind, info, signed))
        balance -= signed
    while len(events) < HISTORY_LINES - 1:
        if balance > 0 and rng.random() < 0.55:
            value = (balance * Decimal(rng.randint(5, 30)) / 100).quantize(unit)
            kind, info = _inflow(code, value, rng)
            signed = value
        else:
            value = (max(balance, Decimal(1)) * Decimal(rng.randint(3, 20)) / 100).quantize(unit)
            kind, info = _outflow(code, value, rng)
            if kind == "fee":
                value = max(unit, (value / 40).quantize(unit))
            signed = -value
        if value <= 0:
            continue
        events.append((kind, info, signed))
        balance -= signed
    events.append(("deposit", "Initial deposit", balance))
    account.open_wallet(code)
    span = 60 * 86400
    for n, (kind, info, signed) in enumerate(reversed(events)):
        when = now - span + n * span // (len(events) + 1)
        if signed >= 0:
            account.credit(code, signed, kind, info, when)
        else:
            account.debit(code, -signed, kind, info, when)


def _trade_id(rng):
    return f"[tid:{rng.randint(10**15, 10**16 - 1)}]"


def _inflow(code, value, rng):
    if code == "BTC":
        return rng.choice(
            [
                ("in", f"BTC bought: {_trade_id(rng)} {fmt(value, 'BTC')} BTC at $119.90000"),
                ("deposit", "Bitcoin deposit"),
            ]
        )
    return rng.choice(
        [
            (
                "earned",
                f"BTC sold: {_trade_id(rng)} 0.50000000 BTC at {code} {fmt(value * 2, code)}",
            ),
            ("deposit", f"{code} deposit by bank transfer"),
        ]
    )


def _outflow(code, value, rng):
    if code == "BTC":
        return rng.choice(
            [
                ("out", f"BTC sold: {_trade_id(rng)} {fmt(value, 'BTC')} BTC at $120.10000"),
                ("withdraw", "Bitcoin withdraw to " + addresses.make_address(rng)),
                ("fee", f"BTC bought: {_trade_id(rng)} fee"),
            ]
        )
    return rng.choice(
        [
            (
                "spent",
                f"BTC bought: {_trade_id(rng)} 0.25000000 BTC at {code} {fmt(value * 4, code)}",
            ),
            ("withdraw", f"{code} withdraw to bank account"),
        ]
    )


def describe(world):
    """The seeded names, keys and codes that a tester needs, as plain JSON data."""
    with world.lock:
        return {
            "activationKeys": {
                k.label: {
                    "key": k.key,
                    "login": k.login,
                    "rights": [r for r in RIGHTS if r in k.rights],
                }
                for k in world.activation_keys.values()
            },
            "accounts": {
                a.login: {
                    "index": a.index,
                    "address": a.address,
                    "wallets": {c: fmt(v, c) for c, v in a.wallets.items()},
                }
                for a in world.accounts.values()
            },
            "shortNames": dict(world.short_names),
            "vouchers": [
                {"code": v.code, "currency": v.currency, "amount": fmt(v.amount, v.currency)}
                for v in world.vouchers.values()
                if not v.redeemed_by
            ],
            "privateKeys": [
                {"key": p.key, "address": p.address, "amount": fmt(p.amount, "BTC")}
                for p in world.private_keys.values()
                if not p.swept_by
            ],
            "invoices": [
                {
                    "id": i.id,
                    "merchant": i.merchant,
                    "description": i.description,
                    "amount": fmt(i.amount, i.currency),
                    "currency": i.currency,
                    "paid": bool(i.paid_by),
                }
                for i in world.invoices.values()
            ],
            "currencies": list(CURRENCIES),
        }
