"""The publisher's site, plain HTTP: the live page of a currency and the app's information page."""

import html

from .httpbase import Handler, html_reply
from .money import FIAT, display, fmt

_STYLE = (
    "body{font-family:Arial,sans-serif;margin:8px;color:#333}table{border-collapse:collapse;"
    "width:100%}td,th{padding:2px 4px;text-align:right;font-size:12px}.bid{background:#ffe6c8}"
)
LIVE_ROWS = 10
REFRESH_SECONDS = 15


class SiteHandler(Handler):
    def route(self, request):
        if request.method != "GET":
            return html_reply(_page("Not allowed", "<p>GET only.</p>"), 405)
        if request.path == "/orders":
            return self._live(request.query.get("currency", "USD"))
        if request.path == "/mobile":
            return html_reply(_page("Quenlio", _MOBILE))
        if request.path == "/":
            links = "".join(f'<a href="/orders?currency={c}">{c}</a> ' for c in FIAT)
            return html_reply(
                _page(
                    "Zolvex sandbox", f"<p>Live pages: {links}</p><p><a href=/mobile>Mobile</a></p>"
                )
            )
        return html_reply(_page("Not found", "<p>No such page.</p>"), 404)

    def _live(self, code):
        world = self.server.context["sandbox"].world
        book = world.books.get(code)
        if book is None:
            return html_reply(
                _page("Unknown currency", f"<p>No market for {html.escape(code)}.</p>"), 404
            )
        ticker = "".join(
            _row(f"<th>{name}</th>", fmt(value, "BTC") if name == "vol" else display(value, code))
            for name, value in book.ticker.items()
        )
        # Highest ask on top, down to the highest bid: the way a trading floor shows a book.
        rows = "".join(
            _row("Ask", display(p, code), fmt(a, "BTC")) for p, a in reversed(book.asks[:LIVE_ROWS])
        )
        rows += "".join(
            _row("Bid", display(p, code), fmt(a, "BTC"), css="bid")
            for p, a in reversed(book.bids[-LIVE_ROWS:])
        )
        body = (
            f"<h1 id=pair>BTC / {code}</h1><table id=ticker>{ticker}</table>"
            f"<table id=book><tr><th></th><th>Price</th><th>Amount</th></tr>{rows}</table>"
        )
        return html_reply(_page(f"BTC/{code} live", body, REFRESH_SECONDS))


_MOBILE = (
    "<h1>Quenlio</h1><p>Quenlio brings your Zolvex account to your phone: the market, your "
    "balances and orders, transfers, vouchers and merchant invoices.</p>"
    "<p>To pair the app, log in to Zolvex, open your settings and grant access to a new "
    "application; then scan the QR code or paste the activation key.</p>"
)


def _row(*cells, css=""):
    inner = "".join(cell if cell.startswith("<th>") else f"<td>{cell}</td>" for cell in cells)
    return f"<tr class={css}>{inner}</tr>" if css else f"<tr>{inner}</tr>"


def _page(title, body, refresh=0):
    meta = f'<meta http-equiv="refresh" content="{refresh}">' if refresh else ""
    return (
        f"<!doctype html><html><head><meta charset=utf-8>{meta}"
        f'<meta name="viewport" content="width=device-width"><title>{html.escape(title)}</title>'
        f"<style>{_STYLE}</style></head><body>{body}</body></html>"
    )
