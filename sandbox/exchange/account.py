"""Activation, account information and the CSV histories."""

import re
import time

from ..httpbase import Reply
from ..money import CURRENCIES, SYMBOLS, fmt, places
from .call import ApiError

_APP_ID = re.compile(
    r"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"
)
_ACTIVATION_RIGHTS = ("withdraw", "trade", "get_info", "deposit")


def activate(call):
    """Trades an activation key for a fresh API key and secret. Keys may be used again here, each
    use giving a new API key of the same account, so that tests can activate as often as they like.
    """
    activation = call.world.activation_keys.get(call.field("key"))
    if activation is None:
        raise ApiError("Invalid activation key")
    if not _APP_ID.match(call.field("app")):
        raise ApiError("Unknown application")
    api = call.world.issue_api_key(activation, call.field("name"))
    return {
        "Rest-Key": api.key,
        "Secret": api.secret_text,
        "Rights": {right: right in api.rights for right in _ACTIVATION_RIGHTS},
    }


def info(call):
    """Answers every valid key; the wallets only to a key with get_info."""
    account = call.account
    answer = {
        "Login": account.login,
        "Index": str(account.index),
        "Created": time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(account.created)),
        "Language": "en_US",
        "Rights": [
            r
            for r in ("get_info", "trade", "withdraw", "deposit", "merchant")
            if r in call.key.rights
        ],
        "Trade_Fee": float(account.trade_fee),
    }
    if "get_info" in call.key.rights:
        answer["Wallets"] = {code: _wallet(account, code) for code in account.wallets}
    return answer


def _wallet(account, code):
    value = account.wallets[code]
    return {
        "Balance": {
            "value": fmt(value, code),
            "value_int": str(int(value.scaleb(places(code)))),
            "display": f"{SYMBOLS[code]}{fmt(value, code)}",
            "currency": code,
        },
        "Operations": len(account.history[code]),
    }


def history(call, code):
    if code not in CURRENCIES:
        raise ApiError("Unknown currency")
    return Reply(200, call.account.history_csv(code).encode("utf-8"), "text/csv; charset=utf-8")
