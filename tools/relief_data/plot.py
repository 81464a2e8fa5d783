"""`plot`: a folder's towns coloured by altitude and its border's rings as lines in a PNG
(Pillow); with a coast file, the coast's rings are the lines and the border's positions,
the sea sites, are dots."""

import io
import math

import numpy as np
from PIL import Image, ImageDraw

from .check import read_coast, read_folder
from .folder import write_file
from .measure import border_rings
from .report import Refused, say

PLOT_WIDTHS = (100, 10000)  # pixels
# Green lowlands, yellow and orange hills, red mountains, white peaks.
ALTITUDE_STOPS = ((0, (30, 110, 30)), (200, (110, 190, 60)), (500, (230, 220, 60)),
                  (1000, (240, 140, 40)), (1500, (220, 40, 40)), (2200, (255, 255, 255)))


def altitude_colours(alts):
    """An RGB colour per altitude, interpolated between the stops."""
    levels = [a for a, _ in ALTITUDE_STOPS]
    return np.column_stack([np.interp(alts, levels, [c[k] for _, c in ALTITUDE_STOPS])
                            for k in range(3)]).astype(np.uint8)


def plot(folder, png, width=1000):
    """Draws the folder's map into `png`, its longer side `width` pixels."""
    if not PLOT_WIDTHS[0] <= width <= PLOT_WIDTHS[1]:
        raise Refused("--width must be between {} and {}".format(*PLOT_WIDTHS))
    rows, border, _ = read_folder(folder)
    coast = read_coast(folder)
    lines, dots = (border, []) if coast is None else (coast, border)
    points = np.array([(r[1], r[2]) for r in rows] + list(lines) + list(dots)).reshape(-1, 2)
    if len(points) == 0:
        raise Refused("{}: no town and no border position to draw".format(folder))
    (x0, y0), (x1, y1) = points.min(axis=0), points.max(axis=0)
    k = math.cos((y0 + y1) / 2)  # equirectangular, true to scale at the middle latitude
    # The longer side takes `width` pixels; sites on one line get a span of one degree.
    span = max((x1 - x0) * k, y1 - y0) or math.radians(1)
    scale = (width - 20) / span
    size = (int((x1 - x0) * k * scale) + 20, int((y1 - y0) * scale) + 20)
    image = Image.new("RGB", size, (10, 20, 60))
    draw = ImageDraw.Draw(image)

    def to_px(p):
        return (10 + (p[0] - x0) * k * scale, size[1] - 10 - (p[1] - y0) * scale)

    dot = 1 if len(rows) < 50000 else 0
    for p in dots:
        x, y = to_px(p)
        draw.rectangle((x, y, x + dot, y + dot), fill=(200, 120, 255))
    order = sorted(range(len(rows)), key=lambda i: rows[i][0])  # high towns drawn last, on top
    colours = altitude_colours([rows[i][0] for i in order])
    for i, c in zip(order, colours):
        x, y = to_px((rows[i][1], rows[i][2]))
        draw.rectangle((x, y, x + dot, y + dot), fill=tuple(int(v) for v in c))
    for ring in border_rings(lines):
        draw.line([to_px(p) for p in ring], fill=(120, 200, 255))
    buffer = io.BytesIO()
    image.save(buffer, format="PNG")
    write_file(png, buffer.getvalue())
    say("wrote {} ({}x{}: {} towns, {} border positions{})".format(
        png, size[0], size[1], len(rows), len(border),
        "" if coast is None else " as dots, {} positions of the coast".format(len(coast))))
