"""Exchange accounts: wallets, their movements and the CSV history each movement leaves."""

from dataclasses import dataclass, field
from decimal import Decimal
import time

from .money import AmountError, fmt

CSV_HEADER = "Index,Date,Type,Info,Value,Balance"


@dataclass
class Entry:
    index: int
    when: int  # Unix seconds
    kind: str  # in, out, fee, spent, earned, withdraw, deposit, reserve, release
    info: str
    value: Decimal
    balance: Decimal


@dataclass
class Account:
    login: str
    index: int
    trade_fee: Decimal
    address: str
    created: int
    merchant_name: str = ""
    wallets: dict = field(default_factory=dict)  # code -> Decimal
    history: dict = field(default_factory=dict)  # code -> [Entry]

    def open_wallet(self, code, balance=Decimal(0)):
        self.wallets.setdefault(code, Decimal(balance))
        self.history.setdefault(code, [])

    def balance(self, code):
        return self.wallets.get(code, Decimal(0))

    def credit(self, code, value, kind, info, when=None):
        self.open_wallet(code)
        self.wallets[code] += value
        return self._log(code, kind, info, value, when)

    def debit(self, code, value, kind, info, when=None):
        """Takes value from the wallet, or refuses the whole operation when it holds less."""
        if code not in self.wallets or self.wallets[code] < value:
            raise AmountError(f"Insufficient funds in your {code} wallet")
        self.wallets[code] -= value
        return self._log(code, kind, info, value, when)

    def _log(self, code, kind, info, value, when):
        lines = self.history[code]
        entry = Entry(
            len(lines) + 1,
            int(when if when is not None else time.time()),
            kind,
            info,
            value,
            self.wallets[code],
        )
        lines.append(entry)
        return entry

    def history_csv(self, code):
        """The wallet's history, oldest line first, one line per movement, ending in a line feed."""
        lines = [CSV_HEADER]
        for e in self.history.get(code, []):
            date = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(e.when))
            lines.append(
                ",".join(
                    [
                        str(e.index),
                        f'"{date}"',
                        e.kind,
                        _csv_field(e.info),
                        fmt(e.value, code),
                        fmt(e.balance, code),
                    ]
                )
            )
        return "\n".join(lines) + "\n"

    def balance_members(self):
        """The lower-case code + "s" members that trade and transfer answers carry."""
        return {code.lower() + "s": fmt(value, code) for code, value in self.wallets.items()}


def _csv_field(text):
    if any(c in text for c in ',"\n\r'):
        return '"' + text.replace('"', '""') + '"'
    return text
