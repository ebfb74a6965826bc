"""The endpoint table: path, whether the call is signed, and the rights it needs (any one of)."""

from dataclasses import dataclass
import re

from . import account, market, merchant, trade, transfer


@dataclass(frozen=True)
class Endpoint:
    run: object  # function(call, *path_parts)
    signed: bool
    rights: tuple = ()


FIXED = {
    "/api/0/activate.php": Endpoint(account.activate, False),
    "/api/0/info.php": Endpoint(account.info, True),
    "/api/0/getOrders.php": Endpoint(trade.get_orders, True, ("get_info", "trade")),
    "/api/0/buyBTC.php": Endpoint(trade.buy, True, ("trade",)),
    "/api/0/sellBTC.php": Endpoint(trade.sell, True, ("trade",)),
    "/api/0/cancelOrder.php": Endpoint(trade.cancel, True, ("trade",)),
    "/api/0/data/getDepth.php": Endpoint(market.depth, False),
    "/api/0/withdraw.php": Endpoint(transfer.withdraw, True, ("withdraw",)),
    "/api/0/redeemCode.php": Endpoint(transfer.redeem_code, True, ("deposit",)),
    "/api/0/btcAddress.php": Endpoint(transfer.btc_address, True, ("deposit",)),
    "/api/0/redeemBtcPrivkey.php": Endpoint(transfer.redeem_private_key, True, ("deposit",)),
    "/api/0/merchantInvoice.php": Endpoint(merchant.lookup, False),
    "/api/0/merchantInvoicePay.php": Endpoint(merchant.pay, True, ("withdraw",)),
    "/api/0/merchant/makeInvoice.php": Endpoint(merchant.make, True, ("merchant",)),
}

PATTERNS = (
    (
        re.compile(r"^/api/0/history_([A-Z]{3})\.csv$"),
        Endpoint(account.history, True, ("get_info",)),
    ),
    (re.compile(r"^/api/1/BTC([A-Z]{3})/public/ticker$"), Endpoint(market.ticker, False)),
)


def find(path):
    """(endpoint, path parts) for an API path, or (None, ())."""
    if path in FIXED:
        return FIXED[path], ()
    for pattern, endpoint in PATTERNS:
        match = pattern.match(path)
        if match:
            return endpoint, match.groups()
    return None, ()
