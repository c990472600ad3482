#!/usr/bin/python3
"""Writes the demo globe images as PNG: earth_highres.png from xplanet's
NASA Visible Earth picture, earth_lowres.png from Natural Earth (cartopy's
data), and an all-black black.png.

The globe shader expects an equirectangular image with its first row at the
north pole and longitude -180 at its left edge. Both sources are laid out so;
a few landmarks are checked so that a changed source fails the build instead
of giving a globe turned the wrong way."""
import os
import sys

from PIL import Image

# (longitude, latitude, True for sea): deep ocean is blue, desert is not.
LANDMARKS = [(-150, 0, True), (80, -20, True), (10, 23, False), (133, -25, False)]


def check_orientation(image, name):
    width, height = image.size
    for lon, lat, sea in LANDMARKS:
        x = min(width - 1, int((lon + 180) / 360 * width))
        y = min(height - 1, int((90 - lat) / 180 * height))
        r, g, b = image.getpixel((x, y))
        if (b > r and b > g) != sea:
            sys.exit("%s: (%d, %d) should be %s but is %s" % (name, lon, lat, "sea" if sea else "land", (r, g, b)))


def convert(source, target):
    image = Image.open(source).convert("RGB")
    width, height = image.size
    if width != 2 * height:
        sys.exit("%s: %dx%d is not an equirectangular 2:1 image" % (source, width, height))
    check_orientation(image, source)
    image.save(target)


def main(highres, lowres, directory):
    os.makedirs(directory, exist_ok=True)
    convert(highres, os.path.join(directory, "earth_highres.png"))
    convert(lowres, os.path.join(directory, "earth_lowres.png"))
    Image.new("RGB", (360, 180), (0, 0, 0)).save(os.path.join(directory, "black.png"))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: make_images.py EARTH.jpg NATURAL_EARTH.png OUTPUT_DIR")
    main(*sys.argv[1:])
