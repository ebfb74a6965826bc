#!/usr/bin/python3
"""Draws every image of the app into img/ (or into the folder given as the argument).

The images are drawn at three pixels per layout unit so they stay sharp on displays that
render the 320-unit design at scale two or three. With `--scale 2` they are drawn at two pixels
per unit instead (into img/2x/ unless a folder is given): the set the window loads when it draws
at scale 2 or less, so it decodes a little more than a third of the pixels.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import canvas  # noqa: E402

SCALE = int(sys.argv[sys.argv.index("--scale") + 1]) if "--scale" in sys.argv else 3
canvas.OUTPUT_SCALE = SCALE  # before the drawing modules take it

import brand  # noqa: E402
import flags  # noqa: E402
import icons  # noqa: E402

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def main():
    folders = [a for i, a in enumerate(sys.argv[1:], 1) if a != "--scale" and sys.argv[i - 1] != "--scale"]
    default = os.path.join(REPO, "img") if SCALE == 3 else os.path.join(REPO, "img", f"{SCALE}x")
    target = folders[0] if folders else default
    written = 0
    for module in (brand, icons, flags):
        for name, image in module.images():
            path = os.path.join(target, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if name.endswith(".png"):
                # An opaque picture goes without an alpha channel: less to decode and to blend.
                if image.mode == "RGBA" and image.getextrema()[3] == (255, 255):
                    image = image.convert("RGB")
                image.save(path, optimize=True)
            else:
                image.save(path)
            written += 1
    print(f"drew {written} images into {target}")


if __name__ == "__main__":
    main()
