"""`check`: a folder's two files read as the viewer reads them, with the viewer's message
and status 1 where it would stop, then what the viewer will draw of them (measure.py)."""

import json
import math
import os
import stat

import numpy as np

from .data_files import BORDER_FILE, COAST_FILE, TOWNS_FILE
from .measure import measure
from .report import Refused, say
from .viewer_rules import ViewerFault, box_fault, read_border, read_towns, warned_duplicates


def read_input(path):
    """The bytes of a file the user named: refused when it is not a regular file (a FIFO
    or a device would block or never end), without blocking on one."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError as e:
        raise Refused("{}: cannot be read: {}".format(path, e.strerror))
    try:
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            raise Refused("{}: not a regular file".format(path))
        with os.fdopen(fd, "rb", closefd=False) as f:
            return f.read()
    except OSError as e:
        raise Refused("{}: cannot be read: {}".format(path, e.strerror))
    finally:
        os.close(fd)


def read_text(path):
    """A data file's text, byte for byte (Latin-1 maps each byte to one character), as
    the viewer takes it."""
    return read_input(path).decode("latin-1")


def read_folder(folder):
    """A folder's town rows, border positions and border text, read as the viewer reads
    them; refused with the viewer's message where it would stop."""
    towns_path, border_path = os.path.join(folder, TOWNS_FILE), os.path.join(folder, BORDER_FILE)
    towns_text, border_text = read_text(towns_path), read_text(border_path)
    try:
        rows = read_towns(towns_text)
    except ViewerFault as e:
        raise Refused("{}: {}".format(towns_path, e))
    try:
        border = read_border(border_text)
    except ViewerFault as e:
        raise Refused("{}: {}".format(border_path, e))
    return rows, border, border_text


def read_coast(folder):
    """The positions of a folder's coast file, read as a border, or None without one."""
    path = os.path.join(folder, COAST_FILE)
    if not os.path.lexists(path):
        return None
    try:
        return read_border(read_text(path))
    except ViewerFault as e:
        raise Refused("{}: {}".format(path, e))


def check(folder):
    """Reads both files as the viewer does and says counts, ranges, duplicates and what
    the viewer will draw; returns (towns, border positions)."""
    rows, border, border_text = read_folder(folder)
    say("{}: {} rows".format(TOWNS_FILE, len(rows)))
    if rows:
        for label, k in (("lon (rad)", 1), ("lat (rad)", 2), ("altitude (m)", 0), ("population", 3)):
            values = [r[k] for r in rows]
            say("  {:13s} {:.7g} .. {:.7g}".format(label, min(values), max(values)))
        greys = sorted((r[3] / r[4]) / 200 for r in rows)
        say("  grey at colour scale 1: median {:.3f}, {:.1f}% of rows above 1".format(
            greys[len(greys) // 2], 100 * sum(g > 1 for g in greys) / len(greys)))
    say("{}: {} positions".format(BORDER_FILE, len(border)))
    if border:
        say("  lon (rad)     {:.7g} .. {:.7g}".format(min(p[0] for p in border), max(p[0] for p in border)))
        say("  lat (rad)     {:.7g} .. {:.7g}".format(min(p[1] for p in border), max(p[1] for p in border)))
    try:
        json.loads(border_text.encode("latin-1"))  # it is also valid JSON
    except RecursionError:
        raise Refused("{}: not valid JSON: nested too deeply".format(os.path.join(folder, BORDER_FILE)))
    except ValueError as e:
        raise Refused("{}: not valid JSON: {}".format(os.path.join(folder, BORDER_FILE), e))
    positions = [(r[1], r[2]) for r in rows]
    counts = {}
    for p in positions:
        counts[p] = counts.get(p, 0) + 1
    say("rows sharing their position with another row: {}".format(
        sum(c for c in counts.values() if c > 1)))
    say("row positions that are also border positions: {}".format(len(set(positions) & set(border))))
    sites = np.array(positions + border, dtype=np.float64).reshape(-1, 2)
    fault = box_fault(sites)
    if fault:
        raise Refused(fault)  # the viewer cannot scale such a box into its square and stops
    say("sites the viewer will drop as duplicates: {}".format(warned_duplicates(sites)))
    if len(sites) < 3 or not rows:
        return len(rows), len(border)
    coast = read_coast(folder)
    figures = measure(rows, border, coast)
    where = "border" if coast is None else "coast of " + COAST_FILE
    if figures["samples"]:
        say("land drawn: {:.3f} of the area inside the {} stands above the sea ({} samples {:g} "
            "unit apart in the viewer's square)".format(figures["land_drawn"], where,
                                                        figures["samples"], 1.0))
        say("land shown: {:.3f} of that area is nearest to a town or land site".format(
            figures["land_shown"]))
        say("sea drawn as land: {:.3f} of that area".format(figures["sea_drawn"]))
    if coast is not None:
        small = [share for _, _, share in figures["islands"] if share < 0.5]
        say("islands that hold a town: {}, drawn with less than half their area: {}".format(
            len(figures["islands"]), len(small)))
    say("towns whose cell reaches outside the map: {}".format(len(figures["beyond"])))
    for i in figures["beyond"][:10]:
        say("  row {} at {:.4f}, {:.4f} (degrees)".format(
            i + 1, math.degrees(rows[i][1]), math.degrees(rows[i][2])))
    return len(rows), len(border)
