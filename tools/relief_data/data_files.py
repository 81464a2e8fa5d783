"""The text of the viewer's two files: the town table villes.csv (a header, then eight
fields per row separated by ';') and the border file fra.geo.json (one FeatureCollection
of one MultiPolygon on one line, whose positions the viewer takes from the fifth '[' on).
Numbers are written in fixed point, rounded once."""

import collections
import json
import math
import re

import numpy as np

TOWNS_FILE = "villes.csv"
BORDER_FILE = "fra.geo.json"
COAST_FILE = "coast.geo.json"  # the land's real coast, beside a border of sea sites
TOWNS_HEADER = "geonameid;name;altitude_m;department;lon_rad;lat_rad;population;pop_divisor"

BORDER_DECIMALS = 4      # 1e-4 degree is about 11 m, finer than the 1:50m quantization
SITE_DECIMALS = 6        # sea sites: 1e-6 degree, finer than a float holds a longitude
RADIAN_DECIMALS = 7      # 1e-7 radian is about 0.6 m, finer than GeoNames' 1e-5 degree
MID_GREY_RATIO = 100.0   # the viewer's grey is (n / d) / 200, so n / d = 100 is grey 0.5


def clean_field(text):
    """A text field for the town table: no field separator, no line break, no tab."""
    return " ".join(text.replace(";", ",").split())


# Trailing zeros of a fraction, and its point when nothing is left after it (each number
# of a block is followed by a line break).
_TRAILING_ZEROS = re.compile(r"\.?0+(?=\n)")


def format_numbers(values, decimals):
    """Fixed-point texts of the values without trailing zeros and without a minus sign on
    zero, formatted together: "%.{d}f" rounds each value once, correctly."""
    block = ("%.{}f\n".format(decimals) * len(values)) % tuple(values)
    return ["0" if t == "-0" else t for t in _TRAILING_ZEROS.sub("", block).split("\n")[:-1]]


def format_number(value, decimals):
    return format_numbers((value,), decimals)[0]


def colour_divisor(populations):
    """The denominator d of every town: the viewer's grey is (n / d) / 200, so with
    d = median / 100 the median town is grey 0.5 at colour scale 1, smaller towns darker,
    towns above twice the median saturate to white. Three significant digits."""
    pops = sorted(populations)
    median = pops[(len(pops) - 1) // 2] if pops else 0
    return float("{:.3g}".format(median / MID_GREY_RATIO)) if median > 0 else 1.0


def town_row(t, divisor_text, lon_text=None, lat_text=None):
    """A town's row of the table, without its line break: eight fields, ';' between them;
    its position's texts formatted already, or here."""
    if lon_text is None:
        lon_text, lat_text = format_numbers((math.radians(t["lon"]), math.radians(t["lat"])),
                                            RADIAN_DECIMALS)
    return ";".join((clean_field(str(t["id"])), clean_field(t["name"]), str(int(t["alt"])),
                     clean_field(t["dept"]), lon_text, lat_text, str(int(t["pop"])), divisor_text))


def towns_table(towns, divisor):
    """The town table's text: one header line, then one row per town, '\\n' after each."""
    d = format_number(divisor, 6)
    lons = format_numbers([math.radians(t["lon"]) for t in towns], RADIAN_DECIMALS)
    lats = format_numbers([math.radians(t["lat"]) for t in towns], RADIAN_DECIMALS)
    return "\n".join([TOWNS_HEADER] + [town_row(t, d, x, y) for t, x, y in zip(towns, lons, lats)]) + "\n"


def ring_texts(ring, decimals=BORDER_DECIMALS):
    """A ring's positions as the texts written, (lon, lat) pairs: a position equal to the one
    before it (which rounding can make) is dropped, and the ring closed (its first position
    repeated at its end). A reader takes a ring to end where its first position comes
    back, so a ring that rounding makes pass its first position again starts instead at
    the first position it passes once."""
    points = np.asarray(ring, dtype=np.float64).reshape(-1, 2)
    lons, lats = format_numbers(points[:, 0].tolist(), decimals), format_numbers(points[:, 1].tolist(), decimals)
    out = []
    for p in zip(lons, lats):
        if not out or p != out[-1]:
            out.append(p)
    if len(out) < 2:
        return out
    if out[0] == out[-1]:
        out.pop()
    if out[0] in out[1:]:
        once = [p for p, n in collections.Counter(out).items() if n == 1]
        if once:
            k = out.index(once[0])
            out = out[k:] + out[:k]
    return out + out[:1]


def border_json(polygons, properties, decimals=BORDER_DECIMALS):
    """A FeatureCollection of one Feature holding one MultiPolygon, on one line with no
    white space. The viewer takes the positions from the fifth '[' on, so nothing before
    the coordinates may hold a '[' and nothing after them either."""
    # A space inside a name is written as its JSON escape, which keeps the line free of
    # white space and is the same text to a JSON reader.
    props = json.dumps(properties, ensure_ascii=False, separators=(",", ":"),
                       sort_keys=True).replace(" ", "\\u0020")
    if re.search(r"[\[\]\s]", props):
        raise ValueError("the border's properties may hold no bracket and no white space")
    coords = "[" + ",".join(
        "[" + ",".join("[" + ",".join("[{},{}]".format(*p) for p in ring_texts(ring, decimals)) + "]"
                       for ring in polygon) + "]"
        for polygon in polygons) + "]"
    return ('{"type":"FeatureCollection","features":[{"type":"Feature","properties":' + props
            + ',"geometry":{"type":"MultiPolygon","coordinates":' + coords + "}}]}")


def border_position_count(polygons, decimals=BORDER_DECIMALS):
    return sum(len(ring_texts(ring, decimals)) for polygon in polygons for ring in polygon)
