"""Currencies and exact amounts. Every balance is a Decimal held at its wallet's precision."""

from decimal import ROUND_CEILING, ROUND_DOWN, Decimal, InvalidOperation
import re

# The codes the app knows, in its own order.
CURRENCIES = tuple("BTC USD EUR JPY CAD GBP CHF RUB AUD SEK DKK HKD PLN CNY SGD THB NZD".split())
FIAT = CURRENCIES[1:]

SYMBOLS = {
    "BTC": "\u0e3f",
    "USD": "$",
    "EUR": "\u20ac",
    "JPY": "\u00a5",
    "CAD": "$",
    "GBP": "\u00a3",
    "CHF": "CHF",
    "RUB": "\u0440\u0443\u0431",
    "AUD": "$",
    "SEK": "kr",
    "DKK": "kr",
    "HKD": "$",
    "PLN": "z\u0142",
    "CNY": "\u5143",
    "SGD": "$",
    "THB": "\u0e3f",
    "NZD": "$",
}

BTC_PLACES = 8
FIAT_PLACES = 5
PRICE_PLACES = 8

# Plain decimal numerals only: no sign, exponent, blanks, "nan" or "inf".
_NUMERAL = re.compile(r"^(?:\d+(?:\.\d*)?|\.\d+)$")


class AmountError(ValueError):
    """A number from a request that the exchange does not accept; the message is the answer."""


def places(code):
    return BTC_PLACES if code == "BTC" else FIAT_PLACES


def quantum(code):
    return Decimal(1).scaleb(-places(code))


def parse_positive(text, max_places, what="amount"):
    """A positive decimal with at most max_places decimals, or AmountError."""
    text = text if isinstance(text, str) else ""
    if not _NUMERAL.match(text):
        raise AmountError(f"Invalid {what}")
    try:
        value = Decimal(text)
    except InvalidOperation:
        raise AmountError(f"Invalid {what}") from None
    if value <= 0:
        raise AmountError(f"The {what} must be greater than zero")
    if value != value.quantize(Decimal(1).scaleb(-max_places), rounding=ROUND_DOWN):
        raise AmountError(f"Too many decimals in the {what}")
    return value


def parse_amount(text, code):
    return parse_positive(text, places(code))


def parse_price(text):
    return parse_positive(text, PRICE_PLACES, "price")


def cost(amount, price, code):
    """What a buy reserves: rounded up, so the exchange never lends a fraction of a cent."""
    return (amount * price).quantize(quantum(code), rounding=ROUND_CEILING)


def fmt(value, code):
    """Fixed-point text at the wallet's precision, the way balances go over the wire."""
    return f"{Decimal(value).quantize(quantum(code)):f}"


def plain(value):
    """Shortest fixed-point text: 120.50000 -> 120.5, 100 -> 100."""
    return f"{Decimal(value).normalize():f}"


def display(value, code):
    return f"{SYMBOLS[code]}{fmt(value, code)}"
