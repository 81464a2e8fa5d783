"""End-to-end tests of `relief-export stl`: the files it writes go through two
mesh checkers that know nothing of this program, Debian's admesh (its figures
before any repair must all be 0) and the exact solid check of the test support
on CGAL (stl_check: manifold, closed, free of self-intersections by exact
predicates, every part facing outwards, its volume and parts); then a table of
edge cases with their status, message and file, and bad invocations that leave
no file. The solid's volume against the viewer's own triangles is checked in
process (tests/mesh/land_solid_test.cpp)."""

import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np

EXPORT = os.environ["RELIEF_EXPORT"]
STL_CHECK = os.environ["RELIEF_STL_CHECK"]
FIXTURES = os.environ["RELIEF_FIXTURES"]
DATA = os.environ["RELIEF_DATA"]
TOOLS = os.environ["RELIEF_TOOLS"]

HEADER = "id;name;altitude;dept;lon;lat;population;scale\n"
# A square border around the alps fixture's towns: 4.5 to 7.5 E, 44 to 46.5 N.
SQUARE_BORDER = ('{"type":"FeatureCollection","features":[{"type":"Feature","properties":{},'
                 '"geometry":{"type":"MultiPolygon","coordinates":[[[[4.5,44.0],[7.5,44.0],'
                 '[7.5,46.5],[4.5,46.5],[4.5,44.0]]]]}}]}\n')


def town(name, altitude, lon, lat):
    return f"1;{name};{altitude};01;{lon};{lat};100;1\n"


def folder_with(towns=None, border=None):
    """A fresh data folder holding the given file contents (None: no such file)."""
    folder = tempfile.mkdtemp(prefix="relief-stl-")
    if towns is not None:
        with open(os.path.join(folder, "villes.csv"), "w") as f:
            f.write(HEADER + "".join(towns))
    if border is not None:
        with open(os.path.join(folder, "fra.geo.json"), "w") as f:
            f.write(border)
    return folder


def run_export(data, out, *options):
    return subprocess.run([EXPORT, "stl", out, "--data", data, *options], capture_output=True,
                          text=True, timeout=600)


def read_stl(path):
    """(corners, normals) of a binary STL file, after checking its layout."""
    with open(path, "rb") as f:
        raw = f.read()
    (count,) = struct.unpack_from("<I", raw, 80)
    assert len(raw) == 84 + 50 * count, "file size does not match its facet count"
    facets = np.frombuffer(raw, dtype=np.dtype([("n", "<f4", 3), ("v", "<f4", (3, 3)),
                                                ("a", "<u2")]), count=count, offset=84)
    return facets["v"].astype(np.float64), facets["n"].astype(np.float64)


ADMESH_FIGURES = ["Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                  "Facets reversed", "Backwards edges", "Normals fixed"]


def admesh_figures(path):
    out = subprocess.run(["admesh", path], capture_output=True, text=True, timeout=600,
                         check=True).stdout
    figures = {name: int(re.search(name + r"\s*:\s*(\d+)", out).group(1))
               for name in ADMESH_FIGURES + ["Number of parts"]}
    disconnected = int(re.search(r"Total disconnected facets\s*:\s*(\d+)", out).group(1))
    return figures, disconnected, out


def exact_check(path):
    """stl_check's figures of the file: name -> text."""
    out = subprocess.run([STL_CHECK, path], capture_output=True, text=True, timeout=600,
                         check=True).stdout
    return dict(line.split(": ", 1) for line in out.splitlines())


class StlTestCase(unittest.TestCase):
    def setUp(self):
        self.out_folder = tempfile.mkdtemp(prefix="relief-stl-out-")
        self.addCleanup(shutil.rmtree, self.out_folder, ignore_errors=True)

    def export(self, data, *options):
        """Runs the command, expects success, and checks the file with both checkers.
        Returns (corners, parts said on standard error)."""
        out = os.path.join(self.out_folder, "model.stl")
        run = run_export(data, out, *options)
        self.assertEqual(run.returncode, 0, run.stderr)
        said = re.search(r"solid built: (\d+) facets, (\d+) parts?", run.stderr)
        self.assertIsNotNone(said, run.stderr)
        facets, parts = int(said.group(1)), int(said.group(2))
        corners, normals = read_stl(out)
        self.assertEqual(len(corners), facets)
        self.check_admesh(out, parts)
        self.figures = self.check_exact(out, parts, corners)
        self.check_normals(corners, normals)
        return corners, parts

    def check_admesh(self, path, parts):
        figures, disconnected, out = admesh_figures(path)
        for name in ADMESH_FIGURES:
            self.assertEqual(figures[name], 0, f"admesh: {name}\n{out}")
        self.assertEqual(disconnected, 0, out)
        self.assertEqual(figures["Number of parts"], parts, out)

    def check_exact(self, path, parts, corners):
        figures = exact_check(path)
        self.assertEqual(figures["problem"], "none", figures)
        self.assertEqual(int(figures["parts"]), parts, figures)
        self.assertEqual(int(figures["facets"]), len(corners), figures)
        return figures

    def check_normals(self, corners, normals):
        # Outward facets enclose a positive volume (divergence theorem), as the
        # exact check finds it.
        volume = np.einsum("ij,ij->i", corners[:, 0],
                           np.cross(corners[:, 1], corners[:, 2])).sum() / 6
        self.assertGreater(volume, 0)
        self.assertAlmostEqual(volume / float(self.figures["volume"]), 1.0, delta=1e-6)
        cross = np.cross(corners[:, 1] - corners[:, 0], corners[:, 2] - corners[:, 0])
        lengths = np.linalg.norm(cross, axis=1)
        self.assertTrue(np.all(lengths > 0), "facets of zero area")
        np.testing.assert_allclose(np.linalg.norm(normals, axis=1), 1.0, atol=1e-6)
        np.testing.assert_allclose(normals, cross / lengths[:, None], atol=1e-5)
        # No edge shorter than a hundredth of a millimetre, as a slicer sees it.
        edges = np.linalg.norm(corners - np.roll(corners, 1, axis=1), axis=2)
        self.assertGreaterEqual(edges.min(), 0.01 * (1 - 1e-6))


class RealData(StlTestCase):
    def test_shipped_data_mainland_corsica_and_islands(self):
        corners, parts = self.export(DATA)
        self.assertGreaterEqual(parts, 2)  # the mainland and Corsica at least
        extent = corners.reshape(-1, 3).max(axis=0) - corners.reshape(-1, 3).min(axis=0)
        self.assertAlmostEqual(max(extent[0], extent[1]), 150.0, delta=0.01)
        self.assertEqual(corners[:, :, 2].min(), 0.0)

    def test_fixtures_and_a_synthetic_set(self):
        synthetic = tempfile.mkdtemp(prefix="relief-stl-synthetic-")
        self.addCleanup(shutil.rmtree, synthetic, ignore_errors=True)
        subprocess.run([sys.executable, os.path.join(TOOLS, "make_data.py"), "synthetic",
                        "--towns", "5000", "--seed", "16", "--out", synthetic], check=True,
                       capture_output=True)
        for name, data in [("alps", os.path.join(FIXTURES, "alps")),
                           ("towns-2000", os.path.join(FIXTURES, "towns-2000")),
                           ("synthetic 5000", synthetic)]:
            for options in [[], ["--plate"], ["--sea-level", "0.02", "--up", "2"]]:
                with self.subTest(data=name, options=options):
                    _, parts = self.export(data, *options)
                    if "--plate" in options:
                        self.assertEqual(parts, 1)

    def test_width_and_base(self):
        corners, _ = self.export(os.path.join(FIXTURES, "towns-2000"), "--width-mm", "80",
                                 "--base-mm", "5")
        points = corners.reshape(-1, 3)
        extent = points.max(axis=0) - points.min(axis=0)
        # To 0.1 mm: rounding to the grid and the opening may take that much off the
        # coast at the extent.
        self.assertLessEqual(max(extent[0], extent[1]), 80.0 + 0.01)
        self.assertGreaterEqual(max(extent[0], extent[1]), 80.0 - 0.1)
        # The coast stands at the sea plane, 5 mm above the bottom.
        self.assertIn(np.float32(5.0), set(points[:, 2].astype(np.float32).tolist()))


def strip_towns():
    """Towns filling a strip ten times as tall in latitude as wide in
    longitude, radians 0.10 to 0.12 east and 0.70 to 0.90 north, no border:
    on the ground cos(0.8) * 0.02 / 0.2 = 0.0697 as wide as tall."""
    return [town(f"S{i}_{j}", 200 + 50 * i + 30 * j, 0.10 + 0.005 * i, 0.70 + 0.02 * j)
            for i in range(5) for j in range(11)]


STRIP_RATIO = np.cos(0.8) * 0.02 / 0.2
# vertical exaggeration: a map unit spans 0.2 / 0.8 rad north-south, a unit of
# height 20000 m of altitude
STRIP_EXAGGERATION = 6371008.8 * 0.2 / 0.8 / 20000


class TrueRatio(StlTestCase):
    def test_a_tall_strip_comes_out_tall_and_says_its_exaggeration(self):
        data = folder_with(strip_towns())
        self.addCleanup(shutil.rmtree, data, ignore_errors=True)
        for options, ratio, said in [
                ([], STRIP_RATIO, r"vertical exaggeration ([\d.]+) \(true ratio\)"),
                (["--up", "2"], STRIP_RATIO, r"vertical exaggeration ([\d.]+) \(true ratio\)"),
                (["--square"], 1.0, r"vertical exaggeration [\d.]+ east-west, ([\d.]+) "
                                    r"north-south \(square\)")]:
            with self.subTest(options=options):
                corners, parts = self.export(data, *options)
                points = corners.reshape(-1, 3)
                extent = points.max(axis=0) - points.min(axis=0)
                # The land fills the square: the solid is the square as stretched.
                self.assertLessEqual(extent[1], 150.0 + 0.01)
                self.assertGreaterEqual(extent[1], 150.0 - 0.1)
                self.assertAlmostEqual(extent[0] / extent[1], ratio, delta=1e-3)
                run = run_export(data, os.path.join(self.out_folder, "again.stl"), *options)
                self.assertIn(f"{extent[0]:.6g} x {extent[1]:.6g} mm", run.stderr)
                factor = 2.25 if "--up" in options else 1.0
                self.assertAlmostEqual(float(re.search(said, run.stderr).group(1)),
                                       factor * STRIP_EXAGGERATION, delta=0.05)

    def test_square_writes_the_file_as_before(self):
        # The shipped map's file in the viewer's square, pinned: the true ratio
        # left it as it was, and a change of the solid renews it on purpose.
        out = os.path.join(self.out_folder, "square.stl")
        self.assertEqual(run_export(DATA, out, "--square").returncode, 0)
        with open(out, "rb") as f:
            self.assertEqual(hashlib.sha256(f.read()).hexdigest(),
                             "096f6cbd4e2b26b0ba27300f23984690df8c44c1954e218991e7d3a6250c08b3")


class ExactCheckOfDamagedFiles(StlTestCase):
    """stl_check reads the file as written: a facet turned or a corner moved in
    the bytes of a sound file is what it reports."""

    def test_each_damage_is_reported(self):
        out = os.path.join(self.out_folder, "model.stl")
        run = run_export(os.path.join(FIXTURES, "alps"), out)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(out, "rb") as f:
            sound = f.read()
        self.assertEqual(exact_check(out)["problem"], "none")
        corner = [84 + 12 + 12 * k for k in range(3)]  # facet 0's corners
        turned = bytearray(sound)
        turned[corner[1]:corner[1] + 12] = sound[corner[2]:corner[2] + 12]
        turned[corner[2]:corner[2] + 12] = sound[corner[1]:corner[1] + 12]
        moved = bytearray(sound)
        (x,) = struct.unpack_from("<f", sound, corner[0])
        struct.pack_into("<f", moved, corner[0], x + 0.5)
        for name, damaged, problem in [
                ("a facet turned", turned, "the facets do not form a manifold surface"),
                ("a corner moved", moved, "the surface is not closed")]:
            with self.subTest(name):
                path = os.path.join(self.out_folder, "damaged.stl")
                with open(path, "wb") as f:
                    f.write(damaged)
                self.assertEqual(exact_check(path)["problem"], problem)


def alps_towns():
    with open(os.path.join(FIXTURES, "alps", "villes.csv")) as f:
        return f.readlines()[1:]


class EdgeCases(StlTestCase):
    def test_cases_that_make_a_solid(self):
        # Towns at 1000 m on a grid, the middle one at -4000 m: its cell sinks.
        pit = [town(f"P{i}{j}", -4000 if i == j == 2 else 1000, 0.09 + 0.005 * i,
                    0.78 + 0.005 * j) for i in range(5) for j in range(5)]
        grid = [town(f"G{i}{j}", 300 + 100 * i, 0.09 + 0.01 * i, 0.78 + 0.01 * j)
                for i in range(4) for j in range(4)]
        cases = [
            # name, data folder, options, what the solid must show
            ("a town exactly at the sea plane",
             folder_with(alps_towns() + [town("Zero", 0, 0.095, 0.785)], SQUARE_BORDER), [],
             None),
            ("the sea plane at a town's height", os.path.join(FIXTURES, "alps"),
             ["--sea-level", repr(170 / 20000)], None),
            ("a site below the plane surrounded by land: a hole",
             folder_with(pit, SQUARE_BORDER), [], "hole"),
            ("land reaching the square's edge", folder_with(grid), ["--square"], "square"),
            ("a single town inside a border", folder_with([town("Solo", 800, 0.1, 0.79)],
                                                          SQUARE_BORDER), [], "one part"),
            ("heights scaled to nothing by Down: flat land",
             os.path.join(FIXTURES, "towns-2000"), ["--down", "1000", "--base-mm", "3"], "flat"),
        ]
        for name, data, options, shows in cases:
            with self.subTest(name):
                corners, parts = self.export(data, *options)
                points = corners.reshape(-1, 3)
                if shows == "hole":
                    # One part whose surface has a tunnel: Euler characteristic 0, not 2.
                    f = self.figures
                    euler = int(f["vertices"]) - int(f["edges"]) + int(f["facets"])
                    self.assertEqual(parts, 1)
                    self.assertEqual(euler, 0)
                if shows == "square":
                    extent = points.max(axis=0) - points.min(axis=0)
                    self.assertAlmostEqual(extent[0], 150.0, delta=0.01)
                    self.assertAlmostEqual(extent[1], 150.0, delta=0.01)
                if shows == "one part":
                    self.assertEqual(parts, 1)
                if shows == "flat":
                    heights = set(np.round(points[:, 2], 4).tolist())
                    self.assertEqual(heights, {0.0, 3.0})

    def test_cases_that_stop(self):
        alps = os.path.join(FIXTURES, "alps")
        cases = [
            # name, data folder, options, status, line on standard error
            ("all towns below the sea plane", alps, ["--sea-level", "1"], 1,
             "no land above the sea plane at height 1: every town is at or below it"),
            ("a single town and no border", folder_with([town("Solo", 800, 0.1, 0.79)]), [], 1,
             "the bounding box of the sites has zero width"),
            ("a width of 0", alps, ["--width-mm", "0"], 2, "not a width from 1 to 1000 mm"),
            ("a width past any printer", alps, ["--width-mm", "3.5e38"], 2,
             "--width-mm: not a width from 1 to 1000 mm: 3.5e38"),
            ("a width past a double", alps, ["--width-mm", "1e300"], 2,
             "not a width from 1 to 1000 mm"),
            ("a negative base", alps, ["--base-mm", "-1"], 2, "not a depth from 0.01 to 1000 mm"),
            ("a base below a float's smallest", alps, ["--base-mm", "1e-46"], 2,
             "not a depth from 0.01 to 1000 mm"),
            ("a sea level that is no number", alps, ["--sea-level", "nan"], 2,
             "not a height from -1000 to 1000"),
            ("a sea level far below", alps, ["--sea-level", "-3e38"], 2,
             "--sea-level: not a height from -1000 to 1000: -3e38"),
            ("a smallest feature below 0", alps, ["--min-feature-mm", "-1"], 2,
             "not a width from 0 to 10 mm"),
            ("land all thinner than the smallest feature", alps,
             ["--width-mm", "1", "--min-feature-mm", "1"], 1,
             "no land above the sea plane at height 0 thicker than 1 mm at 1 mm wide; try "
             "--plate, or --up to raise the land"),
            ("no data folder", "/nonexistent/folder", [], 1, "data folder /nonexistent/folder"),
            # A solid 3e36 mm tall, whose volume no float holds: refused as it is read.
            ("a town 3e38 m high",
             folder_with([town("A", 300, 0.1, 0.79), town("B", "3e38", 0.12, 0.8),
                          town("C", 200, 0.11, 0.81)]), [], 1,
             "villes.csv: row 2, field 3: 3e38 is not an altitude from -100000 to 100000 m"),
            ("a width written in hexadecimal", alps, ["--width-mm", "0x10"], 2,
             "--width-mm: not a width from 1 to 1000 mm: 0x10"),
        ]
        for name, data, options, status, message in cases:
            with self.subTest(name):
                out = os.path.join(self.out_folder, "model.stl")
                run = run_export(data, out, *options)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertIn(message, run.stderr)
                self.assertEqual(os.listdir(self.out_folder), [], "no file left behind")

    def test_output_folder_missing(self):
        out = os.path.join(self.out_folder, "missing", "model.stl")
        run = run_export(os.path.join(FIXTURES, "alps"), out)
        self.assertEqual(run.returncode, 1)
        self.assertIn(out + ": cannot be written: No such file or directory", run.stderr)
        self.assertEqual(os.listdir(self.out_folder), [])


if __name__ == "__main__":
    unittest.main()
