"""The viewer's number fields, as the readers of viewer_rules.py take them: a number
field is one decimal number rounded once to single precision (`float_field`), an integer
field a whole number within 32 bits (`int_field`); each field on its own, or a column of
fields at once (`float_column`, `int_column`), with the same values and faults."""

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


# A column of fields that hold digits, points and minus signs alone (as the generator
# writes them; "\x00" joins the fields) can be read in bulk.
_PLAIN_DECIMALS = re.compile(r"[-0-9.\x00]*\Z", re.ASCII)
_PLAIN_INTEGERS = re.compile(r"[-0-9\x00]*\Z", re.ASCII)
_HALF_WAY = (np.uint64(2 ** 29 - 1), np.uint64(2 ** 28))  # a double's bits past a float's


def _one_by_one(read, texts, dtype):
    """`read` of each text: the values (0 where it fails) and which of them it refuses."""
    values, refused = np.zeros(len(texts), dtype=dtype), np.zeros(len(texts), dtype=bool)
    for i, text in enumerate(texts):
        try:
            values[i] = read(text)
        except ValueError:
            refused[i] = True
    return values, refused


def float_column(texts, limit=math.inf):
    """`float_field` of each text, and within -limit..limit (as `bounded_field`): the
    values (floats, as doubles) and which texts are refused. Plain decimals are converted
    at once, each to its nearest double and that to a float, which rounds the exact value
    alike (see float_field) except where the double lies on a half-way point between two
    floats or outside the normal floats: those few are read one by one."""
    try:
        if not _PLAIN_DECIMALS.match("\x00".join(texts)):
            raise ValueError("not plain decimals")
        doubles = np.array(texts, dtype=np.float64)  # Python's float of each: one rounding
    except ValueError:  # "1e3", " 2", or no number: each read on its own
        values, refused = _one_by_one(float_field, texts, np.float64)
    else:
        magnitude = np.abs(doubles)
        with np.errstate(over="ignore"):  # past the floats: read one by one below
            values = doubles.astype(np.float32).astype(np.float64)
        exact = np.flatnonzero(((doubles.view(np.uint64) & _HALF_WAY[0]) == _HALF_WAY[1])
                               | (magnitude < FLOAT_MIN_NORMAL) | (magnitude >= FLOAT_MAX))
        refused = np.zeros(len(texts), dtype=bool)
        values[exact], refused[exact] = _one_by_one(float_field, [texts[i] for i in exact],
                                                    np.float64)
    return values, refused | (np.abs(values) > limit)


def int_column(texts):
    """`int_field` of each text: the values (int64) and which texts are refused. Plain
    integers are converted at once and compared with the 32-bit bounds."""
    try:
        if not _PLAIN_INTEGERS.match("\x00".join(texts)):
            raise ValueError("not plain integers")
        values = np.array(texts, dtype=np.int64)
    except (ValueError, OverflowError):  # "1e3", "3.0", no number, or past 64 bits
        return _one_by_one(int_field, texts, np.int64)
    return values, (values < -2 ** 31) | (values >= 2 ** 31)
