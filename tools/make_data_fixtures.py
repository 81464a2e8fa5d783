"""What the data generator's tests share: rows and files as the sources and the viewer
lay them out, runs of the command line in this process or in a child, small country
extracts laid out as the two npm packages are, and a disk that fills up."""

import contextlib
import hashlib
import io
import json
import math
import os
import stat
import subprocess
import tarfile
import tempfile
import unittest
from unittest import mock

from relief_data import cli, folder, measure, sources
from relief_data.data_files import BORDER_FILE, COAST_FILE, TOWNS_FILE, TOWNS_HEADER
from relief_data.viewer_rules import read_border, read_towns


HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
SCRIPT = os.path.join(HERE, "make_data.py")
PYTHON = "/usr/bin/python3"  # the Python of Debian's numpy, scipy and shapely


def geonames_row(**values):
    """A cities500 line with plausible defaults, overridden by keyword."""
    cols = ["0"] * sources.GEONAMES_COLUMNS
    defaults = {sources.COL_ID: "1", sources.COL_NAME: "Bourg", sources.COL_LAT: "46.0",
                sources.COL_LON: "2.0", sources.COL_COUNTRY: "FR", sources.COL_ADMIN1: "84",
                sources.COL_ADMIN2: "69", sources.COL_POPULATION: "800",
                sources.COL_ELEVATION: "", sources.COL_DEM: "250"}
    names = {"id": sources.COL_ID, "name": sources.COL_NAME, "lat": sources.COL_LAT,
             "lon": sources.COL_LON, "cc": sources.COL_COUNTRY, "admin1": sources.COL_ADMIN1,
             "admin2": sources.COL_ADMIN2, "pop": sources.COL_POPULATION,
             "elevation": sources.COL_ELEVATION, "dem": sources.COL_DEM}
    for k, v in defaults.items():
        cols[k] = v
    for k, v in values.items():
        cols[names[k]] = v
    return "\t".join(cols)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def run_main(argv):
    """The command line run in this process: (exit status, standard output, standard
    error). argparse's usage errors end in SystemExit, whose code is the status."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        try:
            status = cli.main(argv)
        except SystemExit as e:
            status = e.code
    return status, out.getvalue(), err.getvalue()


def run_script(args, prelude="", **options):
    """make_data.py run as a program, after `prelude` (Python code) has run in it."""
    code = ("import os, runpy, signal, sys\n" + prelude
            + "\nsys.argv = [{!r}] + {!r}\nrunpy.run_path({!r}, run_name='__main__')\n"
            .format(SCRIPT, list(args), SCRIPT))
    return subprocess.run([PYTHON, "-c", code], capture_output=True, text=True, **options)


def square_ring(west, south, east, north):
    return [[west, south], [east, south], [east, north], [west, north], [west, south]]


def package_tarballs(folder_, cities_lines, topology):
    """Stand-in tarballs of the two packages in `folder_`, and patches of the pinned SHA-1s
    to theirs; returns the patchers, started."""
    contents = {"CITIES_PACKAGE": {sources.CITIES_MEMBER: ("\n".join(cities_lines) + "\n").encode()},
                "ATLAS_PACKAGE": {sources.ATLAS_MEMBER.format("10m"): json.dumps(topology).encode()}}
    patchers = []
    for const, members in contents.items():
        name, version, _ = getattr(sources, const)
        path = os.path.join(folder_, "{}-{}.tgz".format(name, version))
        with tarfile.open(path, "w:gz") as tar:
            for member, data in members.items():
                info = tarfile.TarInfo(member)
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
        with open(path, "rb") as f:
            sha1 = hashlib.sha1(f.read()).hexdigest()
        patcher = mock.patch.object(sources, const, (name, version, sha1))
        patcher.start()
        patchers.append(patcher)
    return patchers


def inside(point, ring):
    """Even-odd ray casting, independent of the generator's shapely tests."""
    x, y = point
    hit = False
    for (x0, y0), (x1, y1) in zip(ring, ring[1:]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


# Small country extracts: each country a few squares (degrees), as absolute TopoJSON arcs.
EXTRACTS = {
    # code: (numeric id, [polygons as (west, south, east, north)])
    "XW": ("901", [(-100, 30, -96, 34)]),                      # wholly west of 0
    "XS": ("902", [(20, -34, 24, -30)]),                       # wholly south of the equator
    "XZ": ("903", [(-2, 50, 2, 53)]),                          # across 0 of longitude
    "XO": ("904", [(10, 40, 14, 44), (14.5, 40, 15, 40.5),     # main land, a near island,
                   (-61, 14, -60, 15)]),                       # and a far overseas part
    "XA": ("905", [(176, -20, 180, -16), (-180, -20, -178, -17)]),  # across 180
    "XG": ("908", [(-45, 60, -40, 64)]),                       # in the latitudes of XR
    "XB": ("909", [(0, 0, 2, 2)]),                             # XB and XC share a border
    "XC": ("910", [(2, 0, 4, 2)]),
    "XI": ("911", [(29.99991, 10.00001, 29.99993, 10.00003),      # an islet within the rounding,
                   (30, 10, 34, 14)]),                            # then the main land
}

# One ring that runs on from 180 as -180, as Natural Earth draws Russia's Chukotka.
ACROSS_180_RING = [[170, 60], [180, 60], [-180, 60], [-175, 60], [-175, 65], [-180, 65],
                   [180, 65], [170, 65], [170, 60]]
# A country inside XO's main land whose ring has no area, as Vatican City's at 1:10m.
ENCLAVE_RING = [[12.5, 42.5], [12.5, 42.501], [12.5, 42.5]]


def extract_topology():
    arcs = [ACROSS_180_RING, ENCLAVE_RING]
    geometries = [{"type": "Polygon", "id": "906", "arcs": [[0]], "properties": {"name": "Land XR"}},
                  {"type": "Polygon", "id": "907", "arcs": [[1]], "properties": {"name": "Land XV"}}]
    for code, (iso_n3, boxes) in EXTRACTS.items():
        polygons = []
        for b in boxes:
            polygons.append([[len(arcs)]])
            arcs.append(square_ring(*b))
        geometries.append({"type": "MultiPolygon", "id": iso_n3, "arcs": polygons,
                           "properties": {"name": "Land " + code}})
    return {"type": "Topology", "arcs": arcs,
            "objects": {"countries": {"type": "GeometryCollection", "geometries": geometries}}}


def extract_places():
    """Per country: a town inside each square, a second inside the first one, and a place
    in the sea beside the first one."""
    lines, n = [], 0
    for code, (_, boxes) in EXTRACTS.items():
        spots = [((west + east) / 2, (south + north) / 2) for west, south, east, north in boxes]
        west, south, east, north = boxes[0]
        spots += [(west + (east - west) / 4, south + (north - south) / 4),
                  (east + 0.3 if east < 180 else west - 0.3, south + 0.5)]
        for k, (lon, lat) in enumerate(spots):
            n += 1
            lines.append(geonames_row(id=str(n), name="{}{}".format(code, k), cc=code,
                                      lon=str(lon), lat=str(lat), pop=str(1000 * (k + 1)),
                                      dem=str(100 * k)))
    for k, lon in enumerate((175, -177, -160)):  # west of 180, east of it, in the sea
        lines.append(geonames_row(id=str(n + k + 1), name="XR{}".format(k), cc="XR",
                                  lon=str(lon), lat="62"))
    lines.append(geonames_row(id=str(n + 4), name="XV0", cc="XV", lon="12.5", lat="42.5005"))
    # A town 300 m off XW's east coast, moved onto it; one 30 km off, dropped.
    lines.append(geonames_row(id=str(n + 5), name="Offshore", cc="XW", lon="-95.9967", lat="32",
                              pop="4000"))
    lines.append(geonames_row(id=str(n + 6), name="Faraway", cc="XW", lon="-95.68", lat="32.5",
                              pop="7000"))
    return lines


class ExtractTestCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        for patcher in package_tarballs(self.tmp.name, extract_places(), extract_topology()):
            self.addCleanup(patcher.stop)

    def run_mode(self, *args):
        """The folder's rows, sea sites and real coast, as read back, its figures as check
        measures them, and the run's log."""
        out = os.path.join(self.tmp.name, "out-" + "-".join(a.strip("-") for a in args if "/" not in a))
        status, log, err = run_main(list(args) + ["--out", out, "--tarballs", self.tmp.name])
        self.assertEqual((status, err), (0, ""))
        texts = [read(os.path.join(out, name)) for name in (TOWNS_FILE, BORDER_FILE, COAST_FILE)]
        for text in texts[1:]:
            json.loads(text)
        rows, sites, coast = read_towns(texts[0]), read_border(texts[1]), read_border(texts[2])
        figures = measure.measure(rows, sites, coast)
        return rows, sites, coast, figures, log, out


def degrees(points):
    return [(math.degrees(x), math.degrees(y)) for x, y in points]


def failing_write(name, error):
    """A stand-in for os.write that fails with `error` (as a full disk fails: part of the
    data written, then the error) on a file of that name."""
    real_write = os.write

    def write(fd, data):
        if os.path.basename(os.readlink("/proc/self/fd/{}".format(fd))) == name:
            real_write(fd, data[:len(data) // 2])
            raise OSError(error, os.strerror(error))
        return real_write(fd, data)

    return mock.patch.object(folder.os, "write", write)


def folder_state(path):
    """Every entry of a folder with its kind and bytes, to compare before and after."""
    state = {}
    for name in sorted(os.listdir(path)):
        entry = os.path.join(path, name)
        if os.path.islink(entry):
            state[name] = ("link", os.readlink(entry))
        elif os.path.isdir(entry):
            state[name] = ("folder",)
        elif not os.path.isfile(entry):
            state[name] = ("special",)
        else:
            with open(entry, "rb") as f:
                state[name] = ("file", f.read(), stat.S_IMODE(os.stat(entry).st_mode))
    return state


OLD_TOWNS = TOWNS_HEADER + "\n1;Old;100;;0.1;0.8;500;5\n"
OLD_BORDER = ('{"type":"FeatureCollection","features":[{"geometry":{"coordinates":'
              '[[[[1,2],[3,4],[1,2]]]]}}]}\n')
# A stand-in npm that fails as npm does without a network.
FAILING_NPM = ("#!/bin/sh\necho 'npm error code ECONNREFUSED' >&2\n"
               "echo 'npm error syscall connect' >&2\nexit 1\n")
