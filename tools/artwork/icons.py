"""Flat line icons of the bottom menu and the header links, 32 x 32 units each.

Every icon is drawn from one routine with two inks, so that the grey twin shown for a
forbidden entry has exactly the same shape as the coloured icon.
"""

from dataclasses import dataclass, replace

import palette as p
from canvas import Canvas

SIZE = 32


@dataclass(frozen=True)
class Ink:
    line: tuple
    accent: tuple
    soft: tuple
    stroke: float = 2.4  # outlines
    thin: float = 2.0  # details inside a shape


ACTIVE = Ink(p.NAVY, p.TEAL, p.TEAL_SOFT)
DISABLED = Ink(p.DISABLED_LINE, p.DISABLED_ACCENT, p.DISABLED_SOFT)
REFRESH = Ink(p.NAVY, p.TEAL_DARK, p.TEAL_SOFT, stroke=2.5)


def outline(c, outer, inner):
    """The ring between a shape and the same shape inset by one stroke."""
    return c.minus(outer, inner)


def orders(c, ink):
    """A clipboard with a list: the open orders."""
    w = ink.stroke
    board = c.rect_mask(6, 5.5, 26, 29.5, 3.4)
    inside = c.rect_mask(6 + w, 5.5 + w, 26 - w, 29.5 - w, max(3.4 - w * 0.6, 0.8))
    c.fill(inside, ink.soft)
    c.fill(outline(c, board, inside), ink.line)
    c.fill(c.rect_mask(11.5, 3, 20.5, 8.6, 1.8), ink.accent)
    for y in (14, 19, 24):
        c.fill(c.ellipse_mask(12.2, y, 1.35), ink.accent)
        c.fill(c.stroke_mask([(16, y), (19.8, y)], ink.thin), ink.line)


def buy(c, ink):
    """A shopping cart."""
    basket = [(8.6, 10.5), (27.5, 10.5), (25.2, 19.5), (10.8, 19.5)]
    c.fill(c.polygon_mask(basket), ink.soft)
    c.fill(c.stroke_mask([(3.5, 6), (7.2, 6), (10.8, 19.5), (25.2, 19.5), (27.5, 10.5),
                          (8.6, 10.5)], ink.stroke), ink.line)
    c.fill(c.stroke_mask([(10.8, 19.5), (9.6, 23), (25, 23)], ink.stroke), ink.line)
    c.fill(c.stroke_mask([(18, 12.6), (18, 17.4)], ink.thin), ink.accent)
    c.fill(c.stroke_mask([(15.6, 15), (20.4, 15)], ink.thin), ink.accent)
    for x in (12, 22.5):
        c.fill(c.ellipse_mask(x, 27, 2.3), ink.line)


def sell(c, ink):
    """A price tag."""
    tag = [(16.5, 3.5), (28.5, 3.5), (28.5, 15.5), (15.5, 28.5), (3.5, 16.5)]
    outer = c.stroke_mask(tag, ink.stroke, closed=True)
    c.fill(c.polygon_mask(tag), ink.soft)
    c.fill(outer, ink.line)
    c.fill(c.ellipse_mask(22.6, 9.4, 2.4), ink.accent)
    c.fill(c.stroke_mask([(10.5, 16.5), (15.5, 21.5)], ink.thin), ink.accent)
    c.fill(c.stroke_mask([(13.5, 13.5), (18.5, 18.5)], ink.thin), ink.accent)


def transfer(c, ink):
    """Two opposite arrows: money going out and coming in."""
    c.fill(c.stroke_mask([(4.5, 10.5), (26.5, 10.5)], ink.stroke), ink.line)
    c.fill(c.stroke_mask([(21, 5), (26.5, 10.5), (21, 16)], ink.stroke), ink.line)
    c.fill(c.stroke_mask([(27.5, 21.5), (5.5, 21.5)], ink.stroke), ink.accent)
    c.fill(c.stroke_mask([(11, 16), (5.5, 21.5), (11, 27)], ink.stroke), ink.accent)


def voucher(c, ink):
    """A ticket with side notches and a tear line."""
    w = ink.stroke

    def ticket(inset):
        body = c.rect_mask(2.5 + inset, 7.5 + inset, 29.5 - inset, 24.5 - inset, 3 - inset * 0.5)
        notch = 3.0 + inset
        notches = c.union(c.ellipse_mask(2.5, 16, notch), c.ellipse_mask(29.5, 16, notch))
        return c.minus(body, notches)

    outer, inner = ticket(0), ticket(w)
    c.fill(inner, ink.soft)
    c.fill(outline(c, outer, inner), ink.line)
    for y in (11.6, 15, 18.4):
        c.fill(c.rect_mask(11.2, y - 0.1, 12.8, y + 1.9, 0.5), ink.accent)
    c.fill(c.stroke_mask([(16.5, 12.8), (21.8, 12.8)], ink.thin), ink.line)
    c.fill(c.stroke_mask([(16.5, 19.2), (20, 19.2)], ink.thin), ink.accent)


def invoice(c, ink):
    """A receipt with a torn lower edge: the merchant's invoices."""
    teeth = [(25.5, 28.5), (22.5, 26.2), (19.5, 28.5), (16.5, 26.2), (13.5, 28.5), (10.5, 26.2),
             (7.5, 28.5)]
    paper = [(7.5, 3.5), (25.5, 3.5)] + teeth
    c.fill(c.polygon_mask(paper), ink.soft)
    c.fill(c.stroke_mask(paper, ink.stroke, closed=True), ink.line)
    c.fill(c.stroke_mask([(12, 10), (21, 10)], ink.thin), ink.line)
    c.fill(c.stroke_mask([(12, 15), (21, 15)], ink.thin), ink.line)
    c.fill(c.stroke_mask([(16.5, 20.2), (21, 20.2)], ink.thin), ink.accent)
    c.fill(c.ellipse_mask(12.6, 20.2, 1.5), ink.accent)


def history(c, ink):
    """A clock with an arrow turning back."""
    c.fill(c.ellipse_mask(16.5, 16.5, 10.5), ink.soft)
    c.fill(c.arc_mask(16.5, 16.5, 11, 200, 500, ink.stroke), ink.line)
    tip = Canvas.polar(16.5, 16.5, 11, 200)
    c.fill(c.polygon_mask([(tip[0] - 4.6, tip[1] - 1.2), (tip[0] + 3.2, tip[1] - 1.4),
                           (tip[0] - 0.2, tip[1] + 5.6)]), ink.line)
    c.fill(c.stroke_mask([(16.5, 9.5), (16.5, 16.5), (21.5, 19.8)], ink.stroke), ink.accent)
    c.fill(c.ellipse_mask(16.5, 16.5, 1.8), ink.line)


def depth(c, ink):
    """A market depth chart: bids stepping down to the spread, asks stepping up from it."""
    bids = [(3.5, 8), (8, 8), (8, 13), (11.5, 13), (11.5, 18), (14.5, 18), (14.5, 26.5)]
    asks = [(17.5, 26.5), (17.5, 20), (20.5, 20), (20.5, 15), (24, 15), (24, 9.5), (28.5, 9.5)]
    c.fill(c.polygon_mask(bids + [(3.5, 26.5)]), ink.soft)
    c.fill(c.polygon_mask(asks + [(28.5, 26.5)]), ink.soft)
    c.fill(c.stroke_mask(bids, ink.stroke), ink.accent)
    c.fill(c.stroke_mask(asks, ink.stroke), ink.line)
    c.fill(c.stroke_mask([(2.5, 27.5), (29.5, 27.5)], ink.stroke), ink.line)


def live(c, ink):
    """A pulse line with a live dot: the live trade page."""
    c.fill(c.stroke_mask([(3, 19), (8.5, 19), (11.5, 12), (15.5, 26), (19, 15), (21.5, 19),
                          (27, 19)], ink.stroke), ink.line)
    c.fill(c.ellipse_mask(25.5, 7.5, 4.2), ink.soft)
    c.fill(c.ellipse_mask(25.5, 7.5, 2.4), ink.accent)


def refresh(c, ink):
    """Two arrows chasing each other round a circle, 25 x 25 units."""
    cx = cy = 12.5
    r, w = 8.2, ink.stroke
    for start, end in ((205, 330), (25, 150)):
        c.fill(c.arc_mask(cx, cy, r, start, end, w), ink.accent)
        tip = Canvas.polar(cx, cy, r, end + 14)
        back = Canvas.polar(cx, cy, r - 3.6, end - 6)
        out = Canvas.polar(cx, cy, r + 3.6, end - 6)
        c.fill(c.polygon_mask([tip, back, out]), ink.accent)


# In a bottom-menu tab the caption overlaps the lower part of the 32-unit icon box, so the
# menu icons keep their drawing in the upper 23 units; header icons use the whole box.
# Their strokes are drawn heavier so that, shrunk, they match the header icons' weight.
MENU_AREA = (4.5, 0.5, 27.5, 23.5)
MENU_WEIGHT = {"stroke": 3.0, "thin": 2.5}

# File name stem -> (drawing, area inside the box, has a grey twin for a forbidden entry).
ICONS = {
    "homeButton": (orders, MENU_AREA, True),
    "buyButton": (buy, MENU_AREA, True),
    "sellButton": (sell, MENU_AREA, True),
    "sendButton": (transfer, MENU_AREA, True),
    "voucherButton": (voucher, MENU_AREA, True),
    "orderButton": (invoice, None, True),
    "historyButton": (history, None, True),
    "depthButton": (depth, None, False),
    "liveButton": (live, None, False),
}


def draw_icon(routine, ink, size=SIZE, within=None):
    if within is not None:
        ink = replace(ink, **MENU_WEIGHT)
    c = Canvas(size, size)
    routine(c, ink)
    return c.result(within)


def images():
    """Yields (file name, image) for every icon."""
    for stem, (routine, area, has_twin) in ICONS.items():
        yield f"{stem}.png", draw_icon(routine, ACTIVE, within=area)
        if has_twin:
            yield f"{stem}s.png", draw_icon(routine, DISABLED, within=area)
    yield "refreshButton.png", draw_icon(refresh, REFRESH, size=25)
