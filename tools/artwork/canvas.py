"""Supersampled drawing in design units.

Pillow draws shapes without anti-aliasing, so every image is drawn OVERSAMPLE times larger
than its output and box-filtered down at the end. Each shape is rasterised into a coverage
mask and composited with its colour or gradient, so translucent paint blends correctly.
"""

import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

OUTPUT_SCALE = 3  # pixels per design unit in the written files
OVERSAMPLE = 4

FONT_DIR = "/usr/share/fonts/truetype/liberation2"
FONT_BOLD = f"{FONT_DIR}/LiberationSans-Bold.ttf"
FONT_REGULAR = f"{FONT_DIR}/LiberationSans-Regular.ttf"


def rgba(colour, alpha=1.0):
    r, g, b = colour[:3]
    base = colour[3] / 255 if len(colour) == 4 else 1.0
    return (r, g, b, round(255 * base * alpha))


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


class Canvas:
    def __init__(self, width, height, oversample=OVERSAMPLE):
        self.width = width
        self.height = height
        self.k = OUTPUT_SCALE * oversample
        self.size = (round(width * self.k), round(height * self.k))
        self.image = Image.new("RGBA", self.size, (0, 0, 0, 0))

    # Coordinates -------------------------------------------------------------------------

    def px(self, value):
        return value * self.k

    def pts(self, points):
        return [(x * self.k, y * self.k) for x, y in points]

    def box(self, x0, y0, x1, y1):
        return [x0 * self.k, y0 * self.k, x1 * self.k - 1, y1 * self.k - 1]

    # Masks: 'L' images of the shape's coverage -------------------------------------------

    def mask(self):
        return Image.new("L", self.size, 0)

    def _draw_mask(self, paint):
        m = self.mask()
        paint(ImageDraw.Draw(m))
        return m

    def rect_mask(self, x0, y0, x1, y1, radius=0):
        return self._draw_mask(
            lambda d: d.rounded_rectangle(self.box(x0, y0, x1, y1), radius * self.k, fill=255)
        )

    def ellipse_mask(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        return self._draw_mask(
            lambda d: d.ellipse(self.box(cx - rx, cy - ry, cx + rx, cy + ry), fill=255)
        )

    def polygon_mask(self, points):
        return self._draw_mask(lambda d: d.polygon(self.pts(points), fill=255))

    def stroke_mask(self, points, width, closed=False):
        """A polyline with round caps and joins."""
        pts = self.pts(points)
        if closed:
            pts = pts + [pts[0]]
        w = width * self.k
        m = self.mask()
        d = ImageDraw.Draw(m)
        d.line(pts, fill=255, width=round(w), joint="curve")
        for x, y in pts:
            d.ellipse([x - w / 2, y - w / 2, x + w / 2, y + w / 2], fill=255)
        return m

    def arc_mask(self, cx, cy, r, start, end, width, caps=True):
        """An arc of a circle, angles in degrees clockwise from 3 o'clock."""
        w = width * self.k
        m = self.mask()
        d = ImageDraw.Draw(m)
        outer = r + width / 2
        d.arc(self.box(cx - outer, cy - outer, cx + outer, cy + outer), start, end, fill=255,
              width=round(w))
        if caps:
            for a in (start, end):
                x, y = self.polar(cx, cy, r, a)
                x, y = x * self.k, y * self.k
                d.ellipse([x - w / 2, y - w / 2, x + w / 2, y + w / 2], fill=255)
        return m

    def text_mask(self, x, y, text, size, font=FONT_BOLD, anchor="mm", tracking=0.0):
        """Text placed by its anchor; tracking adds space between letters, in units."""
        f = ImageFont.truetype(font, round(size * self.k))
        m = self.mask()
        d = ImageDraw.Draw(m)
        if not tracking:
            d.text((x * self.k, y * self.k), text, font=f, fill=255, anchor=anchor)
            return m
        total = self.text_width(text, size, font, tracking)
        left = x - {"l": 0, "m": total / 2, "r": total}[anchor[0]]
        for ch in text:
            d.text((left * self.k, y * self.k), ch, font=f, fill=255, anchor="l" + anchor[1])
            left += f.getlength(ch) / self.k + tracking
        return m

    def text_width(self, text, size, font=FONT_BOLD, tracking=0.0):
        f = ImageFont.truetype(font, round(size * self.k))
        return f.getlength(text) / self.k + tracking * (len(text) - 1)

    def star_points(self, cx, cy, r, points=5, inner=0.382, rotation=-90):
        out = []
        for i in range(points * 2):
            radius = r if i % 2 == 0 else r * inner
            out.append(self.polar(cx, cy, radius, rotation + i * 180 / points))
        return out

    @staticmethod
    def polar(cx, cy, r, degrees):
        a = math.radians(degrees)
        return cx + r * math.cos(a), cy + r * math.sin(a)

    # Mask algebra ------------------------------------------------------------------------

    @staticmethod
    def union(*masks):
        out = masks[0]
        for m in masks[1:]:
            out = ImageChops.lighter(out, m)
        return out

    @staticmethod
    def minus(a, b):
        return ImageChops.subtract(a, b)

    @staticmethod
    def intersect(a, b):
        return ImageChops.multiply(a, b)

    def blur(self, m, radius):
        return m.filter(ImageFilter.GaussianBlur(radius * self.k))

    def shifted(self, m, dx, dy):
        return ImageChops.offset(m, round(dx * self.k), round(dy * self.k))

    def rotated(self, m, degrees, cx, cy):
        """Turns a mask clockwise about a point."""
        return m.rotate(-degrees, resample=Image.BICUBIC, center=(cx * self.k, cy * self.k))

    # Paint -------------------------------------------------------------------------------

    def vertical_gradient(self, top, bottom, y0=0.0, y1=None):
        """An image as large as the canvas, shading from top at y0 to bottom at y1 (units)."""
        y1 = self.height if y1 is None else y1
        column = Image.new("RGBA", (1, self.size[1]))
        for row in range(self.size[1]):
            t = min(max((row / self.k - y0) / max(y1 - y0, 1e-6), 0.0), 1.0)
            column.putpixel((0, row), rgba(mix(rgba(top), rgba(bottom), t)))
        return column.resize(self.size, Image.NEAREST)

    def fill(self, m, paint, alpha=1.0):
        """Composites a colour, or an RGBA image as large as the canvas, through a mask."""
        if isinstance(paint, Image.Image):
            layer = paint.copy()
            coverage = ImageChops.multiply(layer.getchannel("A"), m)
        else:
            colour = rgba(paint)
            layer = Image.new("RGBA", self.size, colour[:3] + (0,))
            coverage = m.point(lambda v: round(v * colour[3] / 255))
        if alpha != 1.0:
            coverage = coverage.point(lambda v: round(v * alpha))
        layer.putalpha(coverage)
        self.image.alpha_composite(layer)

    def erase(self, m):
        """Cuts a shape out of what is drawn so far."""
        alpha = ImageChops.subtract(self.image.getchannel("A"), m)
        self.image.putalpha(alpha)

    def clip(self, m):
        """Keeps only what lies inside a shape."""
        alpha = ImageChops.multiply(self.image.getchannel("A"), m)
        self.image.putalpha(alpha)

    # Output ------------------------------------------------------------------------------

    def result(self, within=None):
        """The drawing at OUTPUT_SCALE pixels per unit, box-filtered with premultiplied alpha.

        `within` (x0, y0, x1, y1 in units) shrinks the whole drawing into that part of an
        otherwise empty image of the same size."""
        w = round(self.width * OUTPUT_SCALE)
        h = round(self.height * OUTPUT_SCALE)
        premultiplied = self.image.convert("RGBa")
        if within is None:
            return premultiplied.resize((w, h), Image.BOX).convert("RGBA")
        x0, y0, x1, y1 = (round(v * OUTPUT_SCALE) for v in within)
        out = Image.new("RGBa", (w, h), (0, 0, 0, 0))
        out.paste(premultiplied.resize((x1 - x0, y1 - y0), Image.BOX), (x0, y0))
        return out.convert("RGBA")
