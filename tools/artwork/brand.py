"""The brand pieces: background, logos, bars, buttons and the bitcoin coin."""

import palette as p
from canvas import FONT_BOLD, Canvas, mix

WORDMARK = "ZOLVEX"
TAGLINE = "BITCOIN EXCHANGE"


# Background --------------------------------------------------------------------------------


def background():
    """A quiet light backdrop, 320 x 480, with two soft sweeps of the brand colours."""
    c = Canvas(320, 480, oversample=2)
    c.fill(c.rect_mask(0, 0, 320, 480), c.vertical_gradient((250, 252, 253), (233, 239, 243)))
    c.fill(c.blur(c.ellipse_mask(330, 520, 260, 170), 18), p.TEAL, alpha=0.10)
    c.fill(c.blur(c.ellipse_mask(-40, 560, 230, 150), 18), p.NAVY, alpha=0.06)
    c.fill(c.blur(c.ellipse_mask(300, -40, 150, 110), 20), p.TEAL, alpha=0.05)
    # A faint hairline curve gives the sweeps an edge without drawing attention.
    c.fill(c.arc_mask(330, 820, 470, 196, 290, 1.2, caps=False), p.TEAL, alpha=0.16)
    c.fill(c.arc_mask(300, 860, 480, 198, 292, 0.8, caps=False), p.NAVY, alpha=0.08)
    return c.result()


# Logos -------------------------------------------------------------------------------------


def mark(c, x, y, size):
    """The brand mark: a navy tile with a Z whose ends are opposite arrows (an exchange)."""
    u = size / 48
    c.fill(c.blur(c.rect_mask(x + 1 * u, y + 2.5 * u, x + size - 1 * u, y + size + 0.5 * u,
                              11 * u), 1.4 * u), p.NAVY, alpha=0.30)
    tile = c.rect_mask(x, y, x + size, y + size, 11 * u)
    c.fill(tile, c.vertical_gradient(p.NAVY_MID, p.NAVY, y, y + size))
    # The lower half of the tile catches a teal glow.
    c.fill(c.intersect(tile, c.blur(c.ellipse_mask(x + 34 * u, y + 52 * u, 30 * u, 18 * u),
                                     6 * u)), p.TEAL, alpha=0.45)

    def at(px, py):
        return x + px * u, y + py * u

    # The Z runs on into the shafts of two opposite arrows; only the heads are teal.
    c.fill(c.stroke_mask([at(11.5, 14.5), at(33, 14.5), at(15, 33.5), at(36.5, 33.5)], 4.6 * u),
           p.WHITE)
    c.fill(c.polygon_mask([at(5.5, 14.5), at(12.5, 8.2), at(12.5, 20.8)]), p.TEAL_BRIGHT)
    c.fill(c.polygon_mask([at(42.5, 33.5), at(35.5, 27.2), at(35.5, 39.8)]), p.TEAL_BRIGHT)


def wordmark(c, x, y_mid, width, tracking=0.08):
    """ZOLVEX in navy, left edge at x, sized to fill the width; tracking is a share of the
    font size. Returns the font size used."""
    unit = c.text_width(WORDMARK, 100, tracking=100 * tracking) / 100
    size = width / unit
    c.fill(c.text_mask(x, y_mid, WORDMARK, size, anchor="lm", tracking=size * tracking), p.NAVY)
    return size


def spaced_line(c, x, y_mid, text, size, width, colour):
    """A small capital line spread to an exact width."""
    tracking = (width - c.text_width(text, size)) / (len(text) - 1)
    c.fill(c.text_mask(x, y_mid, text, size, anchor="lm", tracking=tracking), colour)


def logo():
    """The start window's logo, 180 x 85. Its lower right stays free: the app prints the
    version line there."""
    c = Canvas(180, 85)
    mark(c, 4, 4, 46)
    left, width = 59, 116
    wordmark(c, left, 21, width)
    spaced_line(c, left + 0.6, 40.5, TAGLINE, 7.0, width - 1.2, p.TEAL_DARK)
    c.fill(c.rect_mask(left + 0.6, 46.6, left + width - 0.6, 47.6, 0.5), p.TEAL, alpha=0.55)
    return c.result()


def small_logo():
    """The logo of the top bar, 100 x 44."""
    c = Canvas(100, 44)
    mark(c, 3, 5, 34)
    left, width = 42.5, 54
    wordmark(c, left, 19.5, width)
    spaced_line(c, left + 0.4, 30.2, "EXCHANGE", 5.6, width - 0.8, p.TEAL_DARK)
    return c.result()


def app_icon():
    """The window and task bar icon, 64 x 64: the brand mark alone on a clear ground."""
    c = Canvas(64, 64)
    mark(c, 3, 2, 58)
    return c.result()


# Bars --------------------------------------------------------------------------------------


def menu_bar():
    """The bar behind the top bar, the bottom menu and unchosen tabs; it is stretched."""
    c = Canvas(320, 48)
    c.fill(c.rect_mask(0, 0, 320, 48), c.vertical_gradient(p.BAR_TOP, p.BAR_BOTTOM))
    c.fill(c.rect_mask(0, 0, 320, 0.7), p.WHITE)
    c.fill(c.rect_mask(0, 47, 320, 48), p.BAR_RULE)
    return c.result()


def selected_bar():
    """The highlight of the chosen tab or link: a teal tint with an underline; stretched."""
    c = Canvas(80, 48)
    c.fill(c.rect_mask(0, 0, 80, 48), c.vertical_gradient(p.SELECTED_TOP, p.SELECTED_BOTTOM))
    c.fill(c.rect_mask(0, 45, 80, 48), p.TEAL)
    return c.result()


# Buttons -----------------------------------------------------------------------------------


def plain_button(pressed):
    """The neutral 144 x 39 button; the app prints its dark caption over it."""
    c = Canvas(144, 39)
    drop = 0.8 if pressed else 1.8
    top = 1.6 if pressed else 0.8
    c.fill(c.blur(c.rect_mask(1.5, top + drop, 142.5, 36.4 + drop, 8), 1.0), p.NAVY,
           alpha=0.18 if pressed else 0.22)
    body = c.rect_mask(1, top, 143, top + 35.6, 8)
    edge, face = ((p.BUTTON_DOWN_EDGE, (p.BUTTON_DOWN_TOP, p.BUTTON_DOWN_BOTTOM)) if pressed
                  else (p.BUTTON_EDGE, (p.BUTTON_TOP, p.BUTTON_BOTTOM)))
    c.fill(body, edge)
    inner = c.rect_mask(2, top + 1, 142, top + 34.6, 7)
    c.fill(inner, c.vertical_gradient(*face, top, top + 35.6))
    # A teal rule along the lower edge ties the neutral button to the brand.
    c.fill(c.intersect(inner, c.rect_mask(0, top + 32.4, 144, 39)), p.TEAL,
           alpha=0.85 if pressed else 0.7)
    return c.result()


def _login_glyph(c, cx, cy, ink):
    c.fill(c.stroke_mask([(cx + 1, cy - 7.5), (cx + 6.5, cy - 7.5), (cx + 6.5, cy + 7.5),
                          (cx + 1, cy + 7.5)], 2.2), ink)
    c.fill(c.stroke_mask([(cx - 7, cy), (cx + 1.5, cy)], 2.2), ink)
    c.fill(c.stroke_mask([(cx - 2.5, cy - 4.5), (cx + 2, cy), (cx - 2.5, cy + 4.5)], 2.2), ink)


def _pair_glyph(c, cx, cy, ink):
    for dx, dy in ((-3.3, 3.3), (3.3, -3.3)):
        link = c.rect_mask(cx + dx - 7, cy + dy - 3.8, cx + dx + 7, cy + dy + 3.8, 3.8)
        hole = c.rect_mask(cx + dx - 4.8, cy + dy - 1.6, cx + dx + 4.8, cy + dy + 1.6, 1.6)
        ring = c.minus(link, hole)
        c.fill(c.rotated(ring, -45, cx + dx, cy + dy), ink)


def _save_glyph(c, cx, cy, ink):
    c.fill(c.stroke_mask([(cx - 6.5, cy + 0.5), (cx - 2, cy + 5), (cx + 7, cy - 5)], 2.6), ink)


def action_button(word, glyph, pressed):
    """A 140 x 51 teal button with its word and a small glyph drawn in, white on teal."""
    c = Canvas(140, 51)
    top = 3 if pressed else 1.2
    c.fill(c.blur(c.rect_mask(2, top + 2.2, 138, top + 47, 10), 1.4 if pressed else 2.0),
           p.NAVY, alpha=0.30 if pressed else 0.36)
    body = c.rect_mask(1, top, 139, top + 45.6, 10)
    face = (p.TEAL_DARK, p.TEAL_DEEP) if pressed else (p.TEAL, p.TEAL_DARK)
    c.fill(body, c.vertical_gradient(*face, top, top + 45.6))
    if not pressed:
        shine = c.minus(body, c.shifted(body, 0, 1.0))
        c.fill(shine, p.WHITE, alpha=0.35)
    size = 19
    text_w = c.text_width(word, size)
    gap, glyph_w = 8, 15
    left = 70 - (glyph_w + gap + text_w) / 2
    mid = top + 22.8
    glyph(c, left + glyph_w / 2, mid, p.WHITE)
    c.fill(c.text_mask(left + glyph_w + gap, mid, word, size, anchor="lm"), p.WHITE)
    return c.result()


def scan_button(pressed):
    """A square navy button with a QR viewfinder and a teal scan line; 51 x 51."""
    c = Canvas(51, 51)
    top = 2.6 if pressed else 1.0
    c.fill(c.blur(c.rect_mask(2, top + 2, 49, top + 47, 11), 1.2 if pressed else 1.8), p.NAVY,
           alpha=0.32)
    body = c.rect_mask(1, top, 50, top + 47, 11)
    face = (p.NAVY, p.NAVY_DEEP) if pressed else (p.NAVY_MID, p.NAVY)
    c.fill(body, c.vertical_gradient(*face, top, top + 47))
    cx, cy = 25.5, top + 23.5
    arm, half, w = 6.5, 13.5, 2.6
    for sx in (-1, 1):
        for sy in (-1, 1):
            corner = (cx + sx * half, cy + sy * half)
            c.fill(c.stroke_mask([(corner[0] - sx * arm, corner[1]), corner,
                                  (corner[0], corner[1] - sy * arm)], w), p.WHITE)
    # A tiny QR code: three finder squares and a few modules.
    for fx, fy in ((-8, -8), (3, -8), (-8, 3)):
        x0, y0 = cx + fx, cy + fy
        ring = c.minus(c.rect_mask(x0, y0, x0 + 5, y0 + 5, 0.8),
                       c.rect_mask(x0 + 1.2, y0 + 1.2, x0 + 3.8, y0 + 3.8, 0.3))
        c.fill(ring, p.WHITE, alpha=0.85)
        c.fill(c.rect_mask(x0 + 1.9, y0 + 1.9, x0 + 3.1, y0 + 3.1), p.WHITE, alpha=0.85)
    for mx, my in ((3, 3), (5.6, 5.6), (3, 5.6), (5.6, 3.4)):
        c.fill(c.rect_mask(cx + mx, cy + my, cx + mx + 1.8, cy + my + 1.8, 0.3), p.WHITE,
               alpha=0.85)
    glow = c.blur(c.rect_mask(cx - 14, cy - 1.2, cx + 14, cy + 1.2), 1.6)
    c.fill(glow, p.TEAL_BRIGHT, alpha=0.8)
    c.fill(c.stroke_mask([(cx - 15.5, cy), (cx + 15.5, cy)], 1.8), p.TEAL_BRIGHT)
    return c.result()


# Coin --------------------------------------------------------------------------------------


def bitcoin():
    """The bitcoin coin, 32 x 32: orange disc, white tilted B with its two strokes."""
    c = Canvas(32, 32)
    disc = c.ellipse_mask(16, 16, 15)
    c.fill(disc, c.vertical_gradient(p.BITCOIN_LIGHT, p.BITCOIN_DARK, 1, 31))
    c.fill(c.minus(disc, c.ellipse_mask(16, 16, 14.1)), mix(p.BITCOIN_DARK, (0, 0, 0), 0.12),
           alpha=0.6)
    glyph = c.union(
        c.text_mask(16.6, 16.4, "B", 18.5, font=FONT_BOLD, anchor="mm"),
        c.rect_mask(13.9, 5.4, 15.9, 9.0),
        c.rect_mask(17.3, 5.4, 19.3, 9.0),
        c.rect_mask(13.9, 23.6, 15.9, 27.2),
        c.rect_mask(17.3, 23.6, 19.3, 27.2),
    )
    c.fill(c.rotated(glyph, 14, 16, 16), p.WHITE)
    return c.result()


def images():
    """Yields (file name, image) for every brand piece."""
    yield "backgroundImage.png", background()
    yield "zolvex.png", logo()
    yield "zolvex2.png", small_logo()
    yield "appIcon.png", app_icon()
    yield "menuBar.png", menu_bar()
    yield "selectedBar.png", selected_bar()
    yield "button.png", plain_button(pressed=False)
    yield "buttons.png", plain_button(pressed=True)
    for stem, word, glyph in (("loginButton", "Login", _login_glyph),
                              ("pairButton", "Pair", _pair_glyph),
                              ("saveButton", "Save", _save_glyph)):
        yield f"{stem}.png", action_button(word, glyph, pressed=False)
        yield f"{stem}s.png", action_button(word, glyph, pressed=True)
    yield "scanButton.png", scan_button(pressed=False)
    yield "scanButtons.png", scan_button(pressed=True)
    yield "btc.png", bitcoin()
