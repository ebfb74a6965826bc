"""Public market data: ticker and depth of BTC in one currency."""

from ..book import depth_answer, ticker_answer
from ..money import FIAT


def ticker(call, code):
    book = call.world.books.get(code) if code in FIAT else None
    if book is None:
        return {"result": "error", "error": "Unknown currency pair"}
    return ticker_answer(book)


def depth(call):
    code = call.field("Currency")
    if code not in FIAT:
        return {"error": "Unknown currency"}
    return depth_answer(call.world.books[code])
