"""Money in and out: sends, vouchers, the deposit address and private-key sweeps."""

import secrets
import time

from .. import addresses
from ..money import CURRENCIES, SYMBOLS, fmt, parse_amount, plain
from ..world import Voucher
from .call import ApiError

_CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"


def withdraw(call):
    """One endpoint, two jobs: group1 "BTC" sends coins, "<CODE>2CODE" makes a voucher."""
    group = call.field("group1")
    if group == "BTC":
        return _send(call)
    if group.endswith("2CODE") and group[:-5] in CURRENCIES:
        return _make_voucher(call, group[:-5])
    raise ApiError("Unknown withdrawal type")


def _send(call):
    address = call.field("btca").strip()
    if not addresses.is_valid(address):
        raise ApiError("Invalid bitcoin address")
    amount = parse_amount(call.field("amount"), "BTC")
    account = call.account
    account.debit("BTC", amount, "withdraw", f"Bitcoin withdraw to {address}")
    receiver = call.world.account_by_address(address)
    if receiver is not None:  # an address of this exchange: the coins arrive at once
        receiver.credit("BTC", amount, "deposit", f"Bitcoin deposit from {account.address}")
    return {
        "status": f"Your withdrawal of {plain(amount)} BTC to {address} has been sent.",
        "trx": secrets.token_hex(32),
        **account.balance_members(),
    }


def _make_voucher(call, code):
    amount = parse_amount(call.field("amount"), code)
    voucher_code = _new_voucher_code(call.world, code)
    call.account.debit(code, amount, "withdraw", f"Generate redeem code: {voucher_code}")
    call.world.vouchers[voucher_code] = Voucher(
        voucher_code, code, amount, call.account.login, int(time.time())
    )
    return {
        "status": f"Your voucher for {SYMBOLS[code]}{plain(amount)} has been created.",
        "code": voucher_code,
        **call.account.balance_members(),
    }


def _new_voucher_code(world, code):
    while True:
        groups = ("".join(secrets.choice(_CODE_ALPHABET) for _ in range(4)) for _ in range(4))
        text = f"ZVX-{code}-" + "-".join(groups)
        if text not in world.vouchers:
            return text


def redeem_code(call):
    code = call.field("code").strip()
    voucher = call.world.vouchers.get(code)
    if voucher is None:
        raise ApiError("Invalid voucher code")
    if voucher.redeemed_by:
        raise ApiError("This voucher has already been redeemed")
    voucher.redeemed_by = call.account.login
    call.account.credit(voucher.currency, voucher.amount, "deposit", f"Redeem code: {code}")
    return {
        "status": "Voucher redeemed",
        "amount": plain(voucher.amount),
        "currency": voucher.currency,
        **call.account.balance_members(),
    }


def btc_address(call):
    return {"addr": call.account.address}


def redeem_private_key(call):
    if call.field("keytype") not in ("auto", ""):
        raise ApiError("Unknown key type")
    found = call.world.private_keys.get(call.field("key").strip())
    if found is None:
        raise ApiError("Invalid private key")
    if found.swept_by:
        raise ApiError("This private key holds no bitcoins")
    found.swept_by = call.account.login
    description = call.field("description").strip()
    info = f"Bitcoin private key redeemed from {found.address}" + (
        f" ({description})" if description else ""
    )
    call.account.credit("BTC", found.amount, "deposit", info)
    total = fmt(found.amount, "BTC")
    return {
        "status": "The coins of your private key have been added to your account.",
        "total": {"value": total, "display": f"{total} BTC", "currency": "BTC"},
        "address": found.address,
        **call.account.balance_members(),
    }
