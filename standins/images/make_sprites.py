#!/usr/bin/python3
"""Writes the sprite pictures of arrows and wind barbs as binary grey maps:
arrows/pgm/0.pgm and windBarbs/pgm/0.pgm, 5.pgm, ..., 100.pgm.

Each file is "P5", one comment line, "128 128", "255", then 128 x 128 bytes.
Grey 255 is drawn and 0 is transparent; the top row of a picture is its tip:
the sprite is turned so that its top points where the wind blows to.

Wind barbs follow the meteorological convention, so that the speed is read off
the screen: a circle for calm (0), a half barb for 5, a full barb for 10 and a
pennant for 50, on a staff whose top end points downwind. The barbs sit at the
staff's upwind end and lean away from the downwind end, on the side that is
left of the wind (towards low pressure in the northern hemisphere; the
program mirrors them in the southern one)."""
import os
import sys

from PIL import Image, ImageDraw

SIZE = 128
SCALE = 4  # drawn larger, then reduced: smooth edges
STROKE = 6  # pixels of the final picture


def canvas():
    image = Image.new("L", (SIZE * SCALE, SIZE * SCALE), 0)
    return image, ImageDraw.Draw(image)


def line(draw, a, b, width=STROKE):
    draw.line([(a[0] * SCALE, a[1] * SCALE), (b[0] * SCALE, b[1] * SCALE)], fill=255, width=width * SCALE)
    # Round the ends so that joined strokes leave no notch.
    for x, y in (a, b):
        r = width * SCALE / 2
        draw.ellipse([x * SCALE - r, y * SCALE - r, x * SCALE + r, y * SCALE + r], fill=255)


def polygon(draw, points):
    draw.polygon([(x * SCALE, y * SCALE) for x, y in points], fill=255)


def finish(image):
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def arrow():
    image, draw = canvas()
    centre = SIZE / 2
    line(draw, (centre, 40), (centre, 122), width=8)
    polygon(draw, [(centre, 4), (centre - 26, 48), (centre + 26, 48)])
    return finish(image)


STAFF_TOP = 6
STAFF_END = 108  # upwind end of the staff
STEP = 13  # between two barbs along the staff
BARB_WIDTH = 40  # how far a full barb reaches to the side
BARB_LEAN = 16  # how far it leans towards the upwind end
PENNANT = 18  # length of a pennant's base along the staff


def barb(value):
    image, draw = canvas()
    centre = SIZE / 2
    if value == 0:
        r = 20 * SCALE
        draw.ellipse([centre * SCALE - r, centre * SCALE - r, centre * SCALE + r, centre * SCALE + r],
                     outline=255, width=STROKE * SCALE)
        return finish(image)
    pennants, rest = divmod(value, 50)
    full, rest = divmod(rest, 10)
    half = rest // 5
    line(draw, (centre, STAFF_TOP), (centre, STAFF_END))
    position = STAFF_END
    for _ in range(pennants):
        polygon(draw, [(centre, position - PENNANT), (centre, position + STROKE / 2),
                       (centre - BARB_WIDTH, position + BARB_LEAN / 2)])
        position -= PENNANT + STEP / 2
    for _ in range(full):
        line(draw, (centre, position), (centre - BARB_WIDTH, position + BARB_LEAN))
        position -= STEP
    if half:
        if pennants == 0 and full == 0:
            position -= STEP  # alone, a half barb stands back from the end
        line(draw, (centre, position), (centre - BARB_WIDTH / 2, position + BARB_LEAN / 2))
    return finish(image)


def write_pgm(image, path, comment):
    data = image.tobytes()
    assert len(data) == SIZE * SIZE
    with open(path, "wb") as out:
        out.write(b"P5\n# " + comment.encode("ascii") + b"\n")
        out.write(b"%d %d\n255\n" % (SIZE, SIZE))
        out.write(data)


def main(directory):
    arrows = os.path.join(directory, "arrows", "pgm")
    barbs = os.path.join(directory, "windBarbs", "pgm")
    os.makedirs(arrows, exist_ok=True)
    os.makedirs(barbs, exist_ok=True)
    write_pgm(arrow(), os.path.join(arrows, "0.pgm"), "Vorlanex arrow, tip on top")
    for k in range(21):
        value = 5 * k
        write_pgm(barb(value), os.path.join(barbs, "%d.pgm" % value), "Vorlanex wind barb %d" % value)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_sprites.py IMAGES_DIR")
    main(sys.argv[1])
