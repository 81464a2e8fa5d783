"""The viewer's readers, as rules the generator runs on what it writes and `check` on
what it reads: the town table and the border file read field by field as the viewer
reads them, each number field one decimal number rounded once to single precision, the
same ranges and messages; the scaling of the sites into the viewer's square; the sites
the viewer drops as duplicates."""

import decimal
import math
import re
import struct

import numpy as np

# A number field is one decimal number: a sign, digits with a point, an exponent, and
# blanks around it (C's white space). An integer field holds a whole number.
_SPACE = " \t\n\v\f\r"
_DECIMAL = re.compile(r"[ \t\n\v\f\r]*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?[ \t\n\v\f\r]*\Z",
                      re.ASCII)
_DIGITS = re.compile(r"\d*", re.ASCII)
QUOTED_LIMIT = 40            # characters of a field that the viewer quotes in a message

# Single precision: the least normal float, and the place past which a number rounds to
# infinity (half-way between the largest float and 2^128).
FLOAT_MIN_NORMAL = 2.0 ** -126
_FLOAT_OVERFLOW = decimal.Decimal(2 ** 128 - 2 ** 103)
_EXACT = decimal.Context(prec=400)  # holds any float's decimal expansion and a midpoint
_FLOAT = struct.Struct("f")
FLOAT_MAX = 3.4028234663852886e38

# The viewer's bounds of a position on Earth, compared as floats with a float value.
LONGITUDE_RADIANS = float(np.float32(2 * math.pi))
LATITUDE_RADIANS = float(np.float32(math.pi / 2))
LONGITUDE_DEGREES, LATITUDE_DEGREES = 360.0, 90.0
ALTITUDE_METRES = 100000.0  # within 100 km of sea level, where space begins
RADIANS_PER_DEGREE = 0.017453292519943295
MAP_SIDE = 1000.0  # the side w of the viewer's square, in its units


def f32(x):
    """A double rounded to the nearest single-precision float, as a C cast does: past the
    largest float it is infinite."""
    try:
        return _FLOAT.unpack(_FLOAT.pack(x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def shortened(text):
    """A field's text as the viewer shows it in a message: control characters escaped,
    the first 40 characters of a longer text and "..."."""
    out = []
    for c in text[:QUOTED_LIMIT]:
        if c in "\n\r\t":
            out.append({"\n": "\\n", "\r": "\\r", "\t": "\\t"}[c])
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\x{:02x}".format(ord(c)))
        else:
            out.append(c)
    return "".join(out) + ("..." if len(text) > QUOTED_LIMIT else "")


def quoted(text):
    return '"' + shortened(text) + '"'


def _no_number(text, label):
    """The fault of a field that is not one number. One that is a number ending in a digit,
    a comma and digits ("0,8", "1,5,7") meant a decimal point at its first comma."""
    number = text.strip(_SPACE)
    comma = number.find(",")
    if 0 < comma < len(number) - 1 and number[comma - 1].isdigit() and \
            number[comma + 1].isdigit() and _DECIMAL.match(number[:comma]):
        digits = _DIGITS.match(number, comma + 1).group(0)
        return ValueError("decimal comma in {}{}: write {}".format(
            label, quoted(text), shortened(number[:comma] + "." + digits)))
    return ValueError("no number in {}{}".format(label, quoted(text)))


def _rounded(value):
    """A positive exact Decimal rounded once to single precision, half to even (None when
    it rounds to an infinity or to zero). The double that
    Python reads may lie on a float's half-way point that the exact value does not: the
    float is then moved by the one step that the exact comparison asks."""
    if value >= _FLOAT_OVERFLOW:
        return None
    with np.errstate(over="ignore"):
        f = np.float32(float(value))
        up, down = np.nextafter(f, np.float32(np.inf)), np.nextafter(f, np.float32(0))
    odd = int(f.view(np.uint32)) & 1
    above = _EXACT.compare(value, _EXACT.divide(_EXACT.add(decimal.Decimal(float(f)),
                                                           decimal.Decimal(float(up))), 2))
    below = _EXACT.compare(value, _EXACT.divide(_EXACT.add(decimal.Decimal(float(f)),
                                                           decimal.Decimal(float(down))), 2))
    if above > 0 or (above == 0 and odd):
        f = up
    elif f > 0 and (below < 0 or (below == 0 and odd)):
        f = down
    if not np.isfinite(f) or f == 0:
        return None  # rounds to an infinity, or to zero though it is not zero
    return float(f)


def float_field(text, label=""):
    """A number field read as the viewer reads it: ValueError "no number in ..." unless
    the whole field is one decimal number, "number out of range in ..." past the floats."""
    if not _DECIMAL.match(text):
        raise _no_number(text, label)
    number = text.strip(_SPACE)
    double = float(number)  # the nearest double, one rounding
    magnitude = abs(double)
    if FLOAT_MIN_NORMAL <= magnitude < FLOAT_MAX:
        # Rounding that double to a float rounds the exact value alike, unless it lies
        # on a half-way point between two floats (24 bits of mantissa, then a one).
        mantissa = math.frexp(magnitude)[0]
        if not (mantissa * 2 ** 25).is_integer() or (mantissa * 2 ** 24).is_integer():
            return f32(double)
    exact = decimal.Decimal(number)
    if exact == 0:
        return math.copysign(0.0, exact)
    value = _rounded(exact.copy_abs())  # abs() would round to the context's 28 digits
    if value is None:
        raise ValueError("number out of range in {}{}".format(label, quoted(text)))
    return -value if exact < 0 else value


def bounded_field(text, label, limit, what):
    """A number field within -limit..limit; past it ValueError "<the number> is <what>"."""
    value = float_field(text, label)
    if abs(value) > limit:
        raise ValueError("{} is {}".format(shortened(text.strip(_SPACE)), what))
    return value


def int_field(text, label=""):
    """An integer field: a decimal number that is whole, however written ("1e3" is 1000,
    "+0.1" and "1e-400" are no whole numbers), within a 32-bit signed integer."""
    if not _DECIMAL.match(text):
        raise _no_number(text, label)
    exact = decimal.Decimal(text.strip(_SPACE))
    sign, digits, exponent = exact.as_tuple()
    if exact != 0 and exponent < 0 and any(digits[exponent:]):
        raise ValueError("not a whole number in {}{}".format(label, quoted(text)))
    if exact.adjusted() > 10 or not -2 ** 31 <= int(exact) < 2 ** 31:
        raise ValueError("number out of range in {}{}".format(label, quoted(text)))
    return int(exact)


class ViewerFault(ValueError):
    """A fault that the viewer would stop at: its place in the file ("row 3, field 5" or
    "position 12"), the town table's field number (0 for none) and what is wrong, in
    the viewer's words."""

    def __init__(self, place, field, problem):
        super().__init__("{}: {}".format(place, problem))
        self.field, self.problem = field, problem


def _read_to(text, pos, delim):
    """std::getline from pos: the text up to the next delim (consumed) or the end, and
    the new pos; None when the end was reached before any character (the stream fails)."""
    if pos >= len(text):
        return None, pos
    end = text.find(delim, pos)
    if end < 0:
        return text[pos:], len(text)
    return text[pos:end], end + 1


# A row as the viewer reads it: seven fields each up to the next ';' (a line break is
# an ordinary character there), the eighth up to the next line break or the end, and
# up to a ';' before it (further fields are ignored).
_ROW = re.compile(r"([^;]*);([^;]*);([^;]*);([^;]*);([^;]*);([^;]*);([^;]*);([^;\n]*)[^\n]*\n?")


def _row_values(fields):
    """The values of a row's fields, converted in the viewer's order: each field is read
    and then converted in turn, so the first fault is the one the viewer meets. Raises
    ValueError with the field's number in `fields` order."""
    converters = {3: lambda t: bounded_field(t, "", ALTITUDE_METRES,
                                             "not an altitude from -100000 to 100000 m"),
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


def read_towns(text):
    """Rows of a town table as the viewer reads them: [(A, x, y, n, d)], with x, y, A and
    d single-precision floats. A fault raises ViewerFault with the viewer's message,
    "row R, field F: what is wrong"."""
    rows = []
    end = text.find("\n")
    pos = len(text) if end < 0 else end + 1  # past the header line
    row = 0
    while True:
        while pos < len(text) and text[pos] in _SPACE:
            pos += 1  # white space in front of a row, blank lines included
        if pos == len(text):
            return rows
        row += 1
        match = _ROW.match(text, pos)
        try:
            if match is None:
                # The end of the file comes before the seventh ';': the fields read so far
                # are converted first, as the viewer converts them.
                fields = text[pos:].split(";")
                _row_values(fields)
                raise ViewerFault("", len(fields), "row cut short by the end of the file")
            values = _row_values(match.groups())
        except ViewerFault as fault:
            raise ViewerFault("row {}, field {}".format(row, fault.field), fault.field, fault.problem)
        pos = match.end()
        n, d = values[7], values[8]
        if d == 0 or not math.isfinite(f32(f32(n) / d)):  # a float division
            raise ViewerFault("row {}".format(row), 0,
                              "colour value {} / {:g} is not a finite number".format(n, d))
        rows.append((values[3], values[5], values[6], n, d))


def read_border(text):
    """Border positions as the viewer reads them, in radians: [(x, y)] single precision.
    A fault raises ViewerFault with the viewer's message, "position N: what is wrong"."""
    pos = 0
    for _ in range(5):  # the preamble: past the fifth "["
        i = text.find("[", pos)
        if i < 0:
            return []
        pos = i + 1
    points = []
    try:
        while True:
            piece, pos = _read_to(text, pos, ",")
            lon_text = (piece or "").lstrip("[")
            if not lon_text:
                raise ValueError("no longitude after \"[\"" if not piece
                                 else "only \"[\" where a longitude should stand")
            end = text.find("]", pos)
            if end < 0:
                raise ValueError("position cut short by the end of the file")
            lat_text, pos = text[pos:end], end + 1
            lon = bounded_field(lon_text, "longitude ", LONGITUDE_DEGREES, "not a longitude in degrees")
            lat = bounded_field(lat_text, "latitude ", LATITUDE_DEGREES, "not a latitude in degrees")
            points.append((f32(lon * RADIANS_PER_DEGREE), f32(lat * RADIANS_PER_DEGREE)))
            i = text.find("[", pos)  # the next position, past the brackets of a new ring
            if i < 0:
                return points
            pos = i + 1
    except ValueError as e:
        raise ViewerFault("position {}".format(len(points) + 1), 0, str(e))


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
