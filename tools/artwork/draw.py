#!/usr/bin/python3
"""Draws every image of the app into img/ (or into the folder given as the argument).

The images are drawn at three pixels per layout unit so they stay sharp on displays that
render the 320-unit design at scale two or three.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import brand  # noqa: E402
import flags  # noqa: E402
import icons  # noqa: E402

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "img")
    written = 0
    for module in (brand, icons, flags):
        for name, image in module.images():
            path = os.path.join(target, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if name.endswith(".png"):
                image.save(path, optimize=True)
            else:
                image.save(path)
            written += 1
    print(f"drew {written} images into {target}")


if __name__ == "__main__":
    main()
