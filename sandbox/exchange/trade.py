"""Open orders. Placing an order reserves what it trades away; cancelling gives it back. Orders
rest in the book of the account and are never filled, so tests find them where they left them."""

import secrets
import time

from ..money import FIAT, SYMBOLS, cost, fmt, parse_amount, parse_price, plain
from ..world import Order
from .call import ApiError

SELL, BUY = 1, 2
OPEN = 1


def order_json(order):
    return {
        "oid": order.oid,
        "currency": order.currency,
        "item": "BTC",
        "type": order.type,
        "amount": fmt(order.amount, "BTC"),
        "price": plain(order.price),
        "status": order.status,
        "date": order.date,
    }


def _orders(call):
    return [order_json(o) for o in call.world.open_orders(call.account.login)]


def get_orders(call):
    return {"orders": _orders(call)}


def buy(call):
    return _place(call, BUY)


def sell(call):
    return _place(call, SELL)


def _place(call, kind):
    code = call.field("Currency")
    if code not in FIAT:
        raise ApiError("Unknown currency")
    amount = parse_amount(call.field("amount"), "BTC")
    price = parse_price(call.field("price"))
    oid = secrets.token_hex(16)
    word = "buy" if kind == BUY else "sell"
    what = f"{word} {fmt(amount, 'BTC')} BTC at {plain(price)} {code}"
    wallet, reserved = (code, cost(amount, price, code)) if kind == BUY else ("BTC", amount)
    call.account.debit(wallet, reserved, "reserve", f"Reserved for order: [oid:{oid}] {what}")
    call.world.orders[oid] = Order(
        oid, call.account.login, kind, code, amount, price, int(time.time()), OPEN, reserved
    )
    price_text = SYMBOLS[code] + plain(price)
    return {
        "status": f"Your order to {word} {plain(amount)} BTC at {price_text} has been placed.",
        "oid": oid,
        "orders": _orders(call),
        **call.account.balance_members(),
    }


def cancel(call):
    order = call.world.orders.get(call.field("oid"))
    kind = call.field("type")
    if (
        order is None
        or order.login != call.account.login
        or not (kind.isascii() and kind.isdigit())
        or int(kind) != order.type
    ):
        raise ApiError("Order not found")
    del call.world.orders[order.oid]
    if order.reserved > 0:
        word = "buy" if order.type == BUY else "sell"
        call.account.credit(
            order.reserved_code,
            order.reserved,
            "release",
            f"Released from cancelled order: [oid:{order.oid}] {word} "
            f"{fmt(order.amount, 'BTC')} BTC at {plain(order.price)} {order.currency}",
        )
    return {
        "status": "Your order has been cancelled.",
        "orders": _orders(call),
        **call.account.balance_members(),
    }
