"""The viewer's readers, as rules the generator runs on what it writes and `check` on
what it reads: the town table and the border file read field by field as the viewer
reads them, each number field one decimal number rounded once to single precision
(viewer_numbers.py), the same ranges and messages; the scaling of the sites into the viewer's square; the sites
the viewer drops as duplicates."""

import math
import re

import numpy as np

from .viewer_numbers import bounded_field, float_column, float_field, int_column, int_field

# The viewer's bounds of a position on Earth, compared as floats with a float value.
LONGITUDE_RADIANS = float(np.float32(2 * math.pi))
LATITUDE_RADIANS = float(np.float32(math.pi / 2))
LONGITUDE_DEGREES, LATITUDE_DEGREES = 360.0, 90.0
ALTITUDE_METRES = 100000.0  # within 100 km of sea level, where space begins
RADIANS_PER_DEGREE = 0.017453292519943295
MAP_SIDE = 1000.0  # the side w of the viewer's square, in its units



class ViewerFault(ValueError):
    """A fault that the viewer would stop at: its place in the file ("row 3, field 5" or
    "position 12"), the town table's field number (0 for none) and what is wrong, in
    the viewer's words."""

    def __init__(self, place, field, problem):
        super().__init__("{}: {}".format(place, problem))
        self.field, self.problem = field, problem


# A row as the viewer reads it, after the white space in front of it (blank lines
# included): seven fields each up to the next ';' (a line break is an ordinary character
# there), the eighth up to the next line break or the end, and up to a ';' before it
# (further fields are ignored).
_ROW = re.compile(r"[ \t\n\v\f\r]*+([^;]*);([^;]*);([^;]*);([^;]*);([^;]*);([^;]*);([^;]*);"
                  r"([^;\n]*)[^\n]*\n?")
_SPACE = " \t\n\v\f\r"
_ALTITUDE = "not an altitude from -100000 to 100000 m"


def _row_values(fields):
    """The values of a row's fields, converted in the viewer's order: each field is read
    and then converted in turn, so the first fault is the one the viewer meets. Raises
    ViewerFault with the field's number in `fields` order."""
    converters = {3: lambda t: bounded_field(t, "", ALTITUDE_METRES, _ALTITUDE),
                  5: lambda t: bounded_field(t, "", LONGITUDE_RADIANS, "not a longitude in radians"),
                  6: lambda t: bounded_field(t, "", LATITUDE_RADIANS, "not a latitude in radians"),
                  7: int_field, 8: float_field}
    values = {}
    for number, text in enumerate(fields, 1):
        if number in converters:
            try:
                values[number] = converters[number](text)
            except ValueError as e:
                raise ViewerFault("", number, str(e))
    return values


def _row_fault(row, fields, cut_short=False):
    """Raises the viewer's fault of row number `row` (its fields as read): the first field
    that fails, else a colour value that is not finite, else (a row that the end of the
    file cuts short) that."""
    try:
        values = _row_values(fields)
        if cut_short:
            raise ViewerFault("", len(fields), "row cut short by the end of the file")
    except ViewerFault as fault:
        raise ViewerFault("row {}, field {}".format(row, fault.field), fault.field, fault.problem)
    raise ViewerFault("row {}".format(row), 0, "colour value {} / {:g} is not a finite number"
                      .format(values[7], values[8]))


def read_towns(text):
    """Rows of a town table as the viewer reads them: [(A, x, y, n, d)], with x, y, A and
    d single-precision floats. A fault raises ViewerFault with the viewer's message,
    "row R, field F: what is wrong". The rows are cut apart first, their numbers then
    converted a column at a time; the first row that holds a fault raises it."""
    end = text.find("\n")
    pos = len(text) if end < 0 else end + 1  # past the header line
    rows, match = [], _ROW.match(text, pos)
    while match:
        rows.append(match.groups())
        pos = match.end()
        match = _ROW.match(text, pos)
    columns = list(zip(*rows)) or [()] * 8
    altitude, refused = float_column(columns[2], ALTITUDE_METRES)
    x, refused_x = float_column(columns[4], LONGITUDE_RADIANS)
    y, refused_y = float_column(columns[5], LATITUDE_RADIANS)
    n, refused_n = int_column(columns[6])
    d, refused_d = float_column(columns[7])
    with np.errstate(over="ignore", divide="ignore", invalid="ignore"):
        colour = n.astype(np.float32) / d.astype(np.float32)  # a float division
    refused |= refused_x | refused_y | refused_n | refused_d | (d == 0) | ~np.isfinite(colour)
    if refused.any():
        first = int(refused.argmax())
        _row_fault(first + 1, rows[first])
    rest = text[pos:].lstrip(_SPACE)
    if rest:  # the end of the file comes before the seventh ';'
        _row_fault(len(rows) + 1, rest.split(";"), cut_short=True)
    return list(zip(altitude.tolist(), x.tolist(), y.tolist(), n.tolist(), d.tolist()))


# A position from just past a "[": the longitude up to the next ",", the "[" in front of
# it left out; the latitude up to the next "]"; then the text up to the next "[", which
# opens the next position (none: the positions end).
_POSITION = re.compile(r"\[*+([^,]*),([^\]]*)\][^\[]*(\[?)")


def _position_fault(text, pos):
    """What is wrong with the position that starts at pos, where none can be read."""
    comma = text.find(",", pos)
    piece = text[pos:] if comma < 0 else text[pos:comma]
    if not piece.lstrip("["):
        return "no longitude after \"[\"" if not piece else "only \"[\" where a longitude should stand"
    return "position cut short by the end of the file"


def read_border(text):
    """Border positions as the viewer reads them, in radians: [(x, y)] single precision.
    A fault raises ViewerFault with the viewer's message, "position N: what is wrong".
    The positions are cut apart first, their numbers then converted at once."""
    pos = 0
    for _ in range(5):  # the preamble: past the fifth "["
        i = text.find("[", pos)
        if i < 0:
            return []
        pos = i + 1
    lons, lats, fault = [], [], None
    while True:
        match = _POSITION.match(text, pos)
        if match is None or not match.group(1):
            fault = _position_fault(text, pos)
            break
        lon, lat, more = match.groups()
        lons.append(lon)
        lats.append(lat)
        if not more:
            break
        pos = match.end()
    lon, refused = float_column(lons, LONGITUDE_DEGREES)
    lat, refused_lat = float_column(lats, LATITUDE_DEGREES)
    refused |= refused_lat
    if refused.any():
        first = int(refused.argmax())
        try:
            bounded_field(lons[first], "longitude ", LONGITUDE_DEGREES, "not a longitude in degrees")
            bounded_field(lats[first], "latitude ", LATITUDE_DEGREES, "not a latitude in degrees")
        except ValueError as e:
            raise ViewerFault("position {}".format(first + 1), 0, str(e))
    if fault:
        raise ViewerFault("position {}".format(len(lons) + 1), 0, fault)
    x = (lon * RADIANS_PER_DEGREE).astype(np.float32).astype(np.float64)
    y = (lat * RADIANS_PER_DEGREE).astype(np.float32).astype(np.float64)
    return list(zip(x.tolist(), y.tolist()))


def box_fault(sites):
    """The viewer's refusal of the box of all sites (radians, n x 2), or None: it scales
    each axis of the box into its square and stops at one of zero or overflowing span."""
    if len(sites) == 0:
        return "no site: the files give no position"
    for axis, extent, k in (("lons", "width", 0), ("lats", "height", 1)):
        low, high = np.float32(sites[:, k].min()), np.float32(sites[:, k].max())
        with np.errstate(over="ignore"):
            span = np.float32(high - low)
        if not (span > 0 and np.isfinite(span)):
            return "the bounding box of the sites has {}{}: {} {:g}...{:g}".format(
                "too large a " if span > 0 else "zero ", extent, axis, low, high)
    return None


def viewer_square(sites):
    """The sites (radians, n x 2, single precision values) scaled into the viewer's
    square as its site normalisation scales them: float quotients within the box of all
    sites, then (0.1 + 0.8 t) w in double precision, rounded to float."""
    s = np.asarray(sites, dtype=np.float32)
    low = s.min(axis=0)
    span = s.max(axis=0) - low  # float differences, as the viewer's
    with np.errstate(invalid="ignore", divide="ignore"):  # a box of no span: box_fault says it
        t = (s - low) / span
    return ((0.1 + 0.8 * t.astype(np.float64)) * MAP_SIDE).astype(np.float32).astype(np.float64)


def warned_duplicates(sites):
    """How many sites the viewer drops as duplicates: sorted by (y, x), scaled into the
    square, a site equal there to the one kept before it is dropped."""
    s = np.asarray(sites, dtype=np.float32)
    if len(s) == 0:
        return 0
    order = np.lexsort((s[:, 0], s[:, 1]))
    p = viewer_square(s[order])
    # A run of equal scaled positions keeps its first: a site is dropped when it equals
    # the one before it in this order.
    return int(np.count_nonzero(np.all(p[1:] == p[:-1], axis=1)))
