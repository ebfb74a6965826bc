"""Merchant invoices: public lookup, payment from one account to another, creation, and the
invoice's own web page that the invoice address points at."""

import html
import time
import uuid

from ..httpbase import html_reply
from ..money import display, fmt, parse_amount
from ..world import Invoice
from .call import ApiError

INVOICE_PATH = "/users/invoice/"


def _invoice(call, invoice_id):
    found = call.world.invoices.get(invoice_id)
    if found is None:
        raise ApiError("Invalid invoice")
    return found


def lookup(call):
    invoice = _invoice(call, call.field("uuid"))
    value = fmt(invoice.amount, invoice.currency)
    return {
        "id": invoice.id,
        "merchant": invoice.merchant,
        "description": invoice.description,
        "amount": {
            "value": value,
            "currency": invoice.currency,
            "display": display(invoice.amount, invoice.currency),
        },
        "status": "paid" if invoice.paid_by else "pending",
        "url": call.base_url + INVOICE_PATH + invoice.id,
    }


def pay(call):
    invoice = _invoice(call, call.field("uuid"))
    if invoice.paid_by:
        raise ApiError("This invoice has already been paid")
    if invoice.login == call.account.login:
        raise ApiError("You cannot pay your own invoice")
    if parse_amount(call.field("amount"), invoice.currency) != invoice.amount:
        raise ApiError("The amount does not match the invoice")
    code = invoice.currency
    call.account.debit(
        code,
        invoice.amount,
        "out",
        f"Invoice payment: [inv:{invoice.id}] {invoice.merchant}, {invoice.description}",
    )
    merchant = call.world.accounts[invoice.login]
    merchant.credit(
        code, invoice.amount, "in", f"Invoice paid: [inv:{invoice.id}] {invoice.description}"
    )
    invoice.paid_by = call.account.login
    invoice.transaction_id = uuid.uuid4().hex
    return {
        "status": f"You have paid {display(invoice.amount, code)} to {invoice.merchant}.",
        "transaction_id": invoice.transaction_id,
        **call.account.balance_members(),
    }


def make(call):
    amount = parse_amount(call.field("amount"), "BTC")
    description = call.field("description")
    if not description.strip():
        raise ApiError("An invoice needs a description")
    invoice = Invoice(
        str(uuid.uuid4()),
        call.account.login,
        call.account.merchant_name,
        description,
        amount,
        "BTC",
        int(time.time()),
    )
    call.world.invoices[invoice.id] = invoice
    return {
        "status": "Your invoice has been created.",
        "id": invoice.id,
        "url": call.base_url + INVOICE_PATH + invoice.id,
    }


def page(call, invoice_id):
    invoice = call.world.invoices.get(invoice_id)
    if invoice is None:
        return html_reply("<!doctype html><title>Invoice</title><p>No such invoice.</p>", 404)
    amount = display(invoice.amount, invoice.currency)
    state = "Paid" if invoice.paid_by else "Awaiting payment"
    return html_reply(
        "<!doctype html><meta charset=utf-8><title>Invoice</title>"
        f"<h1>Invoice from {html.escape(invoice.merchant)}</h1>"
        f"<p>{html.escape(invoice.description)}</p><p>Total: {html.escape(amount)}</p>"
        f"<p>{state}</p><p><code>{html.escape(invoice.id)}</code></p>"
    )
