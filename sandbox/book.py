"""Order books and tickers of BTC against every currency, made once from a fixed seed."""

from dataclasses import dataclass
from decimal import ROUND_HALF_UP, Decimal
import random

from .money import FIAT, SYMBOLS, fmt, places

LEVELS = 24  # per side

# Rough price of one bitcoin in each currency; the book spreads around it.
_MID = {
    "USD": "120.5",
    "EUR": "92.4",
    "JPY": "11800",
    "CAD": "123.1",
    "GBP": "79.6",
    "CHF": "113.2",
    "RUB": "3750",
    "AUD": "116.4",
    "SEK": "780",
    "DKK": "690",
    "HKD": "935",
    "PLN": "385",
    "CNY": "750",
    "SGD": "150.2",
    "THB": "3600",
    "NZD": "145.3",
}

_FIVE = Decimal("0.00001")
_EIGHT = Decimal("0.00000001")


@dataclass
class Book:
    code: str
    bids: list  # [(price, amount)], ascending price
    asks: list  # [(price, amount)], ascending price
    ticker: dict  # figure -> Decimal


def make_books(seed):
    return {code: _make_book(code, random.Random(f"{seed}:{code}")) for code in FIAT}


def _make_book(code, rng):
    mid = Decimal(_MID[code])
    step = mid * Decimal("0.0015")
    half_spread = mid * Decimal("0.002")

    def level(price):
        # Jitter stays below one step, so the levels keep their order and never cross.
        jitter = step * Decimal(rng.randint(0, 900)) / 1000
        amount = Decimal(rng.randint(1_000_000, 2_500_000_000)) * _EIGHT
        return (price + jitter).quantize(_FIVE, rounding=ROUND_HALF_UP), amount

    bids = sorted(level(mid - half_spread - step * i) for i in range(LEVELS))
    asks = sorted(level(mid + half_spread + step * i) for i in range(LEVELS))
    best_bid, best_ask = bids[-1][0], asks[0][0]
    last = ((best_bid + best_ask) / 2).quantize(_FIVE)
    ticker = {
        "high": (last * Decimal("1.043")).quantize(_FIVE),
        "low": (last * Decimal("0.951")).quantize(_FIVE),
        "vol": Decimal(rng.randint(1_000_00000000, 30_000_00000000)) * _EIGHT,
        "buy": best_bid,
        "sell": best_ask,
        "last": last,
        "vwap": (last * Decimal("0.993")).quantize(_FIVE),
    }
    return Book(code, bids, asks, ticker)


def ticker_answer(book):
    """The public ticker: every figure as text, as the exchange writes it."""
    figures = {}
    for name, value in book.ticker.items():
        unit = "BTC" if name == "vol" else book.code
        text = fmt(value, unit)
        figures[name] = {
            "value": text,
            "value_int": str(int(value.scaleb(places(unit)))),
            "display": f"{SYMBOLS[unit]}{text}",
            "currency": unit,
        }
    return {"result": "success", "return": figures}


def depth_answer(book):
    return {
        "bids": [[float(p), float(a)] for p, a in book.bids],
        "asks": [[float(p), float(a)] for p, a in book.asks],
    }
