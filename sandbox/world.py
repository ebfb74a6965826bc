"""Everything the exchange keeps in memory, behind one lock."""

from dataclasses import dataclass, field
from decimal import Decimal
import base64
import os
import threading
import uuid

RIGHTS = ("get_info", "trade", "withdraw", "deposit", "merchant")


@dataclass
class ActivationKey:
    key: str
    label: str
    login: str
    rights: frozenset


@dataclass
class ApiKey:
    key: str
    secret: bytes
    login: str
    rights: frozenset
    device: str
    last_nonce: int = 0

    @property
    def secret_text(self):
        return base64.b64encode(self.secret).decode("ascii")


@dataclass
class Order:
    oid: str
    login: str
    type: int  # 1 sell, 2 buy
    currency: str
    amount: Decimal
    price: Decimal
    date: int
    status: int  # 1 open; 2 inactive (not enough funds when it was due to run)
    reserved: Decimal  # what placing it took from the wallet it trades from

    @property
    def reserved_code(self):
        return "BTC" if self.type == 1 else self.currency


@dataclass
class Voucher:
    code: str
    currency: str
    amount: Decimal
    issuer: str
    created: int
    redeemed_by: str = ""


@dataclass
class PrivateKey:
    key: str
    address: str
    amount: Decimal
    swept_by: str = ""


@dataclass
class Invoice:
    id: str
    login: str  # the merchant's account
    merchant: str  # the name the payer sees
    description: str
    amount: Decimal
    currency: str
    created: int
    paid_by: str = ""
    transaction_id: str = ""


@dataclass
class World:
    accounts: dict = field(default_factory=dict)  # login -> Account
    activation_keys: dict = field(default_factory=dict)  # key text -> ActivationKey
    api_keys: dict = field(default_factory=dict)  # key text -> ApiKey
    orders: dict = field(default_factory=dict)  # oid -> Order, in placing order
    vouchers: dict = field(default_factory=dict)  # code -> Voucher
    private_keys: dict = field(default_factory=dict)  # key text -> PrivateKey
    invoices: dict = field(default_factory=dict)  # id -> Invoice
    short_names: dict = field(default_factory=dict)  # name -> address
    books: dict = field(default_factory=dict)  # code -> Book
    lock: threading.RLock = field(default_factory=threading.RLock)

    def issue_api_key(self, activation, device):
        api = ApiKey(str(uuid.uuid4()), os.urandom(64), activation.login, activation.rights, device)
        self.api_keys[api.key] = api
        return api

    def account_by_address(self, address):
        return next((a for a in self.accounts.values() if a.address == address), None)

    def open_orders(self, login):
        return [o for o in self.orders.values() if o.login == login]
