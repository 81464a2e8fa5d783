"""A user's own town list: a CSV whose header names at least the name, latitude and
longitude columns, in any order and any case, with ';' or ',' between fields and '.' or
',' as the decimal mark. Every bad row is named by its line, one that the viewer would
refuse once written too, and then nothing is written."""

import csv
import io
import math
import re

from .country import NO_POPULATION
from .data_files import town_row
from .report import Refused, say
from .viewer_rules import ViewerFault, read_towns

# Header names, in lower case, of the columns a user's town list may hold.
USER_COLUMNS = {"name": ("name",), "latitude": ("latitude", "lat"),
                "longitude": ("longitude", "lon", "lng"),
                "altitude": ("altitude", "elevation"), "population": ("population",)}
REQUIRED_COLUMNS = ("name", "latitude", "longitude")


LINE_BREAK = re.compile(r"\r\n|\r|\n")  # the line ends of a user's file, old Macs' included
USER_NUMBER = re.compile(r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?", re.ASCII)
# The fields of the town table that hold a user's values, by the viewer's field number.
USER_FIELDS = {3: "altitude", 5: "longitude", 6: "latitude", 7: "population"}


def csv_rows(text, sep, source):
    """The rows of a user's CSV text, each with the line it starts on. A quote that is
    not closed before the end of the file, or text right after a closing quote, is
    refused with its line."""
    csv.field_size_limit(max(csv.field_size_limit(), len(text) + 1))  # a row may be the file
    reader = csv.reader(io.StringIO(text, newline=""), delimiter=sep, strict=True)
    rows, start = [], 1
    try:
        for row in reader:
            rows.append((start, row))
            start = reader.line_num + 1
    except csv.Error as e:
        if str(e) != "unexpected end of data":
            raise Refused("{}: line {}: {}".format(source, reader.line_num, {
                "',' expected after '\"'": "text after the closing quote of a field",
                "';' expected after '\"'": "text after the closing quote of a field",
            }.get(str(e), str(e))))
        # Read without strictness, the open quoted field runs on to the end of the file:
        # the line breaks it holds tell the line on which its quote opens.
        last = list(csv.reader(io.StringIO(text, newline=""), delimiter=sep))[-1]
        line = 1 + len(LINE_BREAK.findall(text)) - len(LINE_BREAK.findall(last[-1]))
        raise Refused("{}: line {}: the quote that opens a field here is never closed".format(
            source, line))
    return rows


def user_towns(text, source):
    """The towns of a user's CSV list as town dicts. The separator is the one of ';' and
    ',' that the header holds more often; the decimal mark is '.', or ',' when the
    separator is ';' and a number field holds a ','. Every bad row is named by its line,
    a row that the viewer would refuse once written too; a list with any bad row, a
    missing column or no row is refused (Refused)."""
    text = text.lstrip("\ufeff")
    header_line = LINE_BREAK.split(text, 1)[0]
    sep = ";" if header_line.count(";") > header_line.count(",") else ","
    rows = csv_rows(text, sep, source)
    header = [h.strip().lower() for h in rows[0][1]] if rows else []
    columns = {}
    for key, names in USER_COLUMNS.items():
        found = [i for i, h in enumerate(header) if h in names]
        if len(found) > 1:
            raise Refused("{}: line 1: {} columns name the {}".format(source, len(found), key))
        if found:
            columns[key] = found[0]
    missing = [k for k in REQUIRED_COLUMNS if k not in columns]
    if missing:
        raise Refused("{}: line 1: no {} column in the header (it names: {})".format(
            source, " and no ".join(missing), ", ".join(header) or "nothing"))
    rows = [(line, row) for line, row in rows[1:] if any(f.strip() for f in row)]
    numbers = [k for k in ("latitude", "longitude", "altitude", "population") if k in columns]
    comma = any("," in row[columns[k]] for _, row in rows for k in numbers if columns[k] < len(row))
    mark = "," if sep == ";" and comma else "."

    def number(row, key):
        field = row[columns[key]].strip()
        if not field:
            raise ValueError("no {}".format(key))
        if mark == "," and "." in field:
            raise ValueError("{} {!r}: the decimal mark of this file is ','".format(key, field))
        plain = field.replace(",", ".") if mark == "," else field
        if not USER_NUMBER.fullmatch(plain):
            raise ValueError("{} {!r} is not a number".format(key, field))
        value = float(plain)
        if math.isinf(value):
            raise ValueError("{} {!r} is out of range".format(key, field))
        return value

    towns, errors = [], []
    for line, row in rows:
        try:
            if len(row) < len(header):
                raise ValueError("{} fields where the header names {}".format(
                    len(row), len(header)))
            name = row[columns["name"]].strip()
            if not name:
                raise ValueError("no name")
            lat, lon = number(row, "latitude"), number(row, "longitude")
            if not -90 <= lat <= 90:
                raise ValueError("latitude {} is outside -90..90".format(lat))
            if not -180 <= lon <= 180:
                raise ValueError("longitude {} is outside -180..180".format(lon))
            alt = 0  # an empty altitude is sea level
            if "altitude" in columns and row[columns["altitude"]].strip():
                alt = number(row, "altitude")
            pop = NO_POPULATION
            if "population" in columns:
                pop = number(row, "population")
                if pop < 0 or pop != int(pop) or pop >= 2 ** 31:
                    raise ValueError("population {} is not a whole number from 0 to 2147483647"
                                     .format(row[columns["population"]].strip()))
            town = {"id": str(len(towns) + 1), "name": name, "dept": "", "alt": round(alt),
                    "lon": lon, "lat": lat, "pop": int(pop)}
            refusal = viewer_refusal(town)
            if refusal:
                key = USER_FIELDS[refusal.field]
                raise ValueError("{} {}: the viewer would refuse it ({})".format(
                    key, row[columns[key]].strip() if key in columns else "", refusal.problem))
            towns.append(town)
        except ValueError as e:
            errors.append("{}: line {}: {}".format(source, line, e))
    if errors:
        raise Refused(*errors, "{}: {} bad row(s): nothing written".format(source, len(errors)))
    if not towns:
        raise Refused("{}: no town after the header".format(source))
    say("  {} towns; separator {!r}, decimal mark {!r}".format(len(towns), sep, mark))
    return towns


def viewer_refusal(town):
    """The viewer's fault (a ViewerFault) with the town's row as the table holds it, or
    None. The row is read with a divisor of 1: the real one is the generator's own, a
    hundredth of the median population and so 0.01 or more, which keeps n / d finite
    for every population below 2^31."""
    try:
        read_towns("h\n" + town_row(town, "1") + "\n")
    except ViewerFault as fault:
        return fault
    return None


def decode_user_text(data, source):
    """The text of a user's file: UTF-8, or else Windows-1252; a byte that is neither
    (0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in Windows-1252) is refused with
    its line."""
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        pass
    try:
        text = data.decode("cp1252")
    except UnicodeDecodeError as e:
        raise Refused("{}: line {}: byte 0x{:02X} is a character neither in UTF-8 nor in "
                      "Windows-1252".format(source, data.count(b"\n", 0, e.start) + 1,
                                            data[e.start]))
    say("  not UTF-8: read as Windows-1252")
    return text
