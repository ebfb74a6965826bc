"""Simplified national flags of the fiat currencies, 32 x 22 units, written as GIF."""

import math

from PIL import Image

from canvas import OUTPUT_SCALE, Canvas

W, H = 32, 22

RED = (200, 16, 46)
WHITE = (255, 255, 255)
BLUE = (1, 33, 105)
YELLOW = (255, 204, 0)


def field(c, colour):
    c.fill(c.rect_mask(0, 0, W, H), colour)


def stripes(c, colours, horizontal=True, weights=None):
    weights = weights or [1] * len(colours)
    total, at = sum(weights), 0.0
    for colour, weight in zip(colours, weights):
        span = (H if horizontal else W) * weight / total
        box = (0, at, W, at + span) if horizontal else (at, 0, at + span, H)
        c.fill(c.rect_mask(*box), colour)
        at += span


def star(c, cx, cy, r, colour, rotation=-90, points=5, inner=0.382):
    c.fill(c.polygon_mask(c.star_points(cx, cy, r, points, inner, rotation)), colour)


def nordic_cross(c, ground, cross, x, width):
    """A cross whose upright stands toward the hoist, at x with the given width."""
    field(c, ground)
    c.fill(c.rect_mask(x, 0, x + width, H), cross)
    c.fill(c.rect_mask(0, (H - width) / 2, W, (H + width) / 2), cross)


def union_jack(c, x0, y0, x1, y1):
    """The Union Flag in a box: blue, white saltire, red saltire, white and red cross."""
    w, h = x1 - x0, y1 - y0
    box = c.rect_mask(x0, y0, x1, y1)
    c.fill(box, BLUE)
    diag = max(w, h) / 5
    for a, b in (((x0, y0), (x1, y1)), ((x0, y1), (x1, y0))):
        c.fill(c.intersect(box, c.stroke_mask([a, b], diag)), WHITE)
    # The red saltire is counterchanged like a pinwheel: broad white uppermost at the hoist.
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    red_w = diag / 3
    length = (w * w + h * h) ** 0.5
    nx, ny = h / length * red_w / 2, w / length * red_w / 2
    arms = [((x0, y0), (-1, 1)), ((x1, y0), (-1, -1)), ((x1, y1), (1, -1)), ((x0, y1), (1, 1))]
    for (ex, ey), (sx, sy) in arms:
        ox, oy = sx * nx, sy * ny
        arm = c.polygon_mask([(cx, cy), (ex, ey), (ex + 2 * ox, ey + 2 * oy),
                              (cx + 2 * ox, cy + 2 * oy)])
        c.fill(c.intersect(box, arm), RED)
    white_cross = h / 3
    c.fill(c.rect_mask(x0, cy - white_cross / 2, x1, cy + white_cross / 2), WHITE)
    c.fill(c.rect_mask(cx - white_cross / 2, y0, cx + white_cross / 2, y1), WHITE)
    red_cross = h / 5
    c.fill(c.rect_mask(x0, cy - red_cross / 2, x1, cy + red_cross / 2), RED)
    c.fill(c.rect_mask(cx - red_cross / 2, y0, cx + red_cross / 2, y1), RED)


def usd(c):
    stripes(c, [(178, 34, 52), WHITE] * 6 + [(178, 34, 52)])
    canton_h = H * 7 / 13
    c.fill(c.rect_mask(0, 0, 13.6, canton_h), (60, 59, 110))
    for row in range(5):
        for col in range(6 if row % 2 == 0 else 5):
            x = 1.35 + col * 2.2 + (1.1 if row % 2 else 0)
            y = 1.25 + row * 2.3
            star(c, x, y, 0.75, WHITE)


def eur(c):
    field(c, (0, 51, 153))
    for i in range(12):
        x, y = Canvas.polar(W / 2, H / 2, 6.6, i * 30)
        star(c, x, y, 1.25, YELLOW)


def jpy(c):
    field(c, WHITE)
    c.fill(c.ellipse_mask(W / 2, H / 2, 6.6), (188, 0, 45))


MAPLE_LEAF = [(0.0, -1.0), (0.16, -0.68), (0.33, -0.76), (0.26, -0.28), (0.55, -0.56),
              (0.62, -0.42), (0.9, -0.48), (0.8, -0.2), (0.94, -0.12), (0.5, 0.2),
              (0.58, 0.36), (0.06, 0.3), (0.05, 0.72)]


def cad(c):
    red = (216, 6, 33)
    stripes(c, [red, WHITE, red], horizontal=False, weights=[1, 2, 1])
    right = MAPLE_LEAF
    left = [(-x, y) for x, y in reversed(right)]
    leaf = [(W / 2 + x * 6.2, H / 2 + 0.6 + y * 6.8) for x, y in right + left]
    c.fill(c.polygon_mask(leaf), red)


def gbp(c):
    union_jack(c, 0, 0, W, H)


def chf(c):
    field(c, (218, 41, 28))
    arm, reach = 3.4, 7.2
    c.fill(c.rect_mask(W / 2 - arm / 2, H / 2 - reach, W / 2 + arm / 2, H / 2 + reach), WHITE)
    c.fill(c.rect_mask(W / 2 - reach, H / 2 - arm / 2, W / 2 + reach, H / 2 + arm / 2), WHITE)


def rub(c):
    stripes(c, [WHITE, (0, 57, 166), (213, 43, 30)])


def aud(c):
    field(c, BLUE)
    union_jack(c, 0, 0, W / 2, H / 2)
    star(c, 8, 16.6, 2.9, WHITE, points=7, inner=0.45)
    for x, y, r in ((24, 4.2, 1.6), (19.6, 10, 1.6), (28, 8.6, 1.6), (24, 18.2, 1.8),
                    (26, 12.4, 0.9)):
        star(c, x, y, r, WHITE, points=7 if r > 1 else 5, inner=0.45)


def sek(c):
    nordic_cross(c, (0, 106, 167), (254, 204, 0), 10, 3.6)


def dkk(c):
    nordic_cross(c, (200, 16, 46), WHITE, 10, 3.2)


def hkd(c):
    red = (222, 41, 16)
    field(c, red)
    cx, cy = W / 2, H / 2
    for i in range(5):
        angle = -90 + i * 72
        px, py = Canvas.polar(cx, cy, 3.7, angle)
        petal = c.rotated(c.ellipse_mask(px, py, 3.6, 1.75), angle + 28, px, py)
        c.fill(petal, WHITE)
        sx, sy = Canvas.polar(cx, cy, 4.1, angle + 9)
        star(c, sx, sy, 0.6, red, rotation=angle)
        c.fill(c.stroke_mask([Canvas.polar(cx, cy, 1.4, angle - 4),
                              Canvas.polar(cx, cy, 3.2, angle + 2)], 0.3), red)


def pln(c):
    stripes(c, [WHITE, (220, 20, 60)])


def cny(c):
    field(c, (222, 41, 16))
    gold = (255, 222, 0)
    star(c, 5.4, 5.5, 3.4, gold)
    # Each small star points at the large one.
    for x, y in ((10.6, 2.2), (12.8, 4.4), (12.8, 7.5), (10.6, 9.6)):
        towards = math.degrees(math.atan2(5.5 - y, 5.4 - x))
        star(c, x, y, 1.15, gold, rotation=towards)


def sgd(c):
    stripes(c, [(239, 51, 64), WHITE])
    crescent = c.minus(c.ellipse_mask(6.4, 5.6, 3.9), c.ellipse_mask(8.0, 5.6, 3.6))
    c.fill(crescent, WHITE)
    for i in range(5):
        x, y = Canvas.polar(10.2, 5.8, 2.3, -90 + i * 72)
        star(c, x, y, 0.8, WHITE)


def thb(c):
    red, white, blue = (165, 25, 49), (244, 245, 248), (45, 42, 74)
    stripes(c, [red, white, blue, white, red], weights=[1, 1, 2, 1, 1])


def nzd(c):
    field(c, BLUE)
    union_jack(c, 0, 0, W / 2, H / 2)
    red = (200, 16, 46)
    for x, y, r in ((24.4, 4.2, 1.9), (20.4, 10.4, 1.8), (27.8, 9.0, 1.6), (24.4, 17.6, 2.1)):
        star(c, x, y, r + 0.5, WHITE)
        star(c, x, y, r, red)


FLAGS = {
    "USD": usd, "EUR": eur, "JPY": jpy, "CAD": cad, "GBP": gbp, "CHF": chf, "RUB": rub,
    "AUD": aud, "SEK": sek, "DKK": dkk, "HKD": hkd, "PLN": pln, "CNY": cny, "SGD": sgd,
    "THB": thb, "NZD": nzd,
}


def flag(draw):
    c = Canvas(W, H)
    draw(c)
    # A faint edge keeps white flags apart from a white row.
    c.fill(c.minus(c.rect_mask(0, 0, W, H), c.rect_mask(0.34, 0.34, W - 0.34, H - 0.34)),
           (0, 0, 0), alpha=0.22)
    # GIF holds no partial transparency: flatten and reduce to an adaptive palette.
    opaque = Image.new("RGB", (W * OUTPUT_SCALE, H * OUTPUT_SCALE), WHITE)
    art = c.result()
    opaque.paste(art, mask=art.getchannel("A"))
    return opaque.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)


def images():
    """Yields (file name, image) for every currency flag."""
    for code, draw in FLAGS.items():
        yield f"Flags/{code}.gif", flag(draw)
