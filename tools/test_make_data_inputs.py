#!/usr/bin/env python3
"""Tests of the data generator's other inputs: a user's town list, the synthetic land,
and the shipped files in data/.

  /usr/bin/python3 -m unittest discover -s tools -v
"""

import contextlib
import io
import json
import math
import os
import random
import statistics
import tempfile
import unittest

import numpy as np
from scipy.spatial import ConvexHull

from relief_data import cli, country, data_files, france, measure, synthetic, user_towns
from relief_data.data_files import BORDER_FILE, TOWNS_FILE
from relief_data.report import Refused
from relief_data.viewer_numbers import f32
from relief_data.viewer_rules import read_border, read_towns

from make_data_fixtures import DATA, inside, read, run_main


class UserTownsTest(unittest.TestCase):
    """A user's own town list: separators, decimal marks, column order, bad rows."""

    def test_separators_decimal_marks_and_column_order(self):
        expected = [("Aa", 45.5, -1.25, 120, 800), ("Bb", -33.5, 10.0, 0, 1500)]
        cases = [
            ("comma, point", "name,latitude,longitude,altitude,population\n"
                             "Aa,45.5,-1.25,120,800\nBb,-33.5,10,0,1500\n"),
            ("semicolon, point", "name;latitude;longitude;altitude;population\n"
                                 "Aa;45.5;-1.25;120;800\nBb;-33.5;10;0;1500\n"),
            ("semicolon, comma", "name;latitude;longitude;altitude;population\n"
                                 "Aa;45,5;-1,25;120;800\nBb;-33,5;10;0;1500\n"),
            ("any order, aliases, a BOM, CRLF, quotes and a blank line",
             "\ufeffPOPULATION;Lon;elevation;Name;Lat\r\n800;-1,25;119,6;\"Aa\";45,5\r\n\r\n"
             "1500;10;0;Bb;-33,5\r\n"),
            ("line ends of an old Mac", "name,latitude,longitude,altitude,population\r"
                                        "Aa,45.5,-1.25,120,800\rBb,-33.5,10,0,1500\r"),
        ]
        for what, text in cases:
            with self.subTest(what), contextlib.redirect_stdout(io.StringIO()):
                towns = user_towns.user_towns(text, "mine.csv")
                self.assertEqual([(t["name"], t["lat"], t["lon"], t["alt"], t["pop"]) for t in towns],
                                 expected)

    def test_optional_columns(self):
        with contextlib.redirect_stdout(io.StringIO()):
            towns = user_towns.user_towns("latitude,name,longitude\n1,A,2\n", "mine.csv")
        self.assertEqual((towns[0]["alt"], towns[0]["pop"]), (0, country.NO_POPULATION))

    def test_unusable_lists_are_refused_with_their_lines(self):
        cases = [
            ("a missing column", "name;lat;altitude\nA;1;2\n",
             ["mine.csv: line 1: no longitude column in the header (it names: name, lat, altitude)"]),
            ("bad rows", "name,latitude,longitude,population\nA,1,2,3\nB,abc,2,3\n,1,2,3\n"
                         "D,95,2,3\nE,1,2,-4\nF,1,2\n",
             ["mine.csv: line 3: latitude 'abc' is not a number", "mine.csv: line 4: no name",
              "mine.csv: line 5: latitude 95.0 is outside -90..90",
              "mine.csv: line 6: population -4 is not a whole number from 0 to 2147483647",
              "mine.csv: line 7: 3 fields where the header names 4",
              "mine.csv: 5 bad row(s): nothing written"]),
            ("a point in a file of decimal commas", "name;latitude;longitude\nA;1,5;2\nB;1.5;2\n",
             ["mine.csv: line 3: latitude '1.5': the decimal mark of this file is ','",
              "mine.csv: 1 bad row(s): nothing written"]),
            ("no town", "name,latitude,longitude\n\n", ["mine.csv: no town after the header"]),
            ("numbers as Python reads them but not as written",
             "name,latitude,longitude,population\nA,1_0,2,3\nB,1,inf,3\nC,1,2,\u0661\n"
             "D,1,2,1e400\n",
             ["mine.csv: line 2: latitude '1_0' is not a number",
              "mine.csv: line 3: longitude 'inf' is not a number",
              "mine.csv: line 4: population '\u0661' is not a number",
              "mine.csv: line 5: population '1e400' is out of range",
              "mine.csv: 4 bad row(s): nothing written"]),
            ("values that the viewer would refuse once written",
             "name,latitude,longitude,altitude\nA,1,2,1e39\nB,1,2,-3.5e38\nC,1,2,3.4e38\n",
             ['mine.csv: line 2: altitude 1e39: the viewer would refuse it (number out of range '
              'in "999999999999999939709166371603178586112")',
              'mine.csv: line 3: altitude -3.5e38: the viewer would refuse it (number out of '
              'range in "-350000000000000001565567347835409530880")',
              "mine.csv: line 4: altitude 3.4e38: the viewer would refuse it "
              "(339999999999999996123846586046231871488 is not an altitude from -100000 to 100000 m)",
              "mine.csv: 3 bad row(s): nothing written"]),
            ("a quote never closed", 'name,latitude,longitude\nA,1,2\n"B,1,2\nC,1,2\n',
             ["mine.csv: line 3: the quote that opens a field here is never closed"]),
            ("a quote never closed after a name of two lines",
             'name,latitude,longitude\n"A\r\nA",1,2\nB,1,2\nC,"1,2\nD,1,2',
             ["mine.csv: line 5: the quote that opens a field here is never closed"]),
            ("text after a closing quote", 'name,latitude,longitude\nA,1,2\n"B"x,1,2\n',
             ["mine.csv: line 3: text after the closing quote of a field"]),
        ]
        for what, text, lines in cases:
            with self.subTest(what), contextlib.redirect_stdout(io.StringIO()):
                with self.assertRaises(Refused) as stop:
                    user_towns.user_towns(text, "mine.csv")
                self.assertEqual(str(stop.exception).splitlines(), lines)

    def test_writes_the_town_table_or_nothing(self):
        with tempfile.TemporaryDirectory() as tmp:
            good, bad = os.path.join(tmp, "good.csv"), os.path.join(tmp, "bad.csv")
            with open(good, "w", encoding="utf-8") as f:
                f.write("name;latitude;longitude;population\nA;-33,45;-70,66;200\nB;-33,5;-70,7;600\n")
            with open(bad, "w", encoding="utf-8") as f:
                f.write("name;latitude;longitude\nA;x;1\n")
            out = os.path.join(tmp, "out")
            self.assertEqual(run_main(["towns", bad, "--out", out])[0], 1)
            self.assertFalse(os.path.exists(out), "no folder made")
            self.assertEqual(run_main(["towns", good, "--out", out])[0], 0)
            rows = read_towns(read(os.path.join(out, TOWNS_FILE)))
            self.assertEqual([(r[1], r[2], r[3]) for r in rows],
                             [(f32(-1.2332496), f32(-0.5838126), 200),
                              (f32(-1.2339478), f32(-0.5846853), 600)])
            self.assertEqual({r[4] for r in rows}, {2.0}, "a hundredth of the lower median, 200")


class SyntheticTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.files = {}
        for name, count, seed in (("a", 3000, 5), ("b", 3000, 5), ("c", 3000, 6), ("d", 1000, 5)):
            out = os.path.join(cls.tmp.name, name)
            with contextlib.redirect_stdout(io.StringIO()) as log:
                cli.main(["synthetic", "--towns", str(count), "--seed", str(seed), "--out", out])
            cls.files[name] = {f: read(os.path.join(out, f)) for f in (TOWNS_FILE, BORDER_FILE)}
            cls.files[name]["log"] = log.getvalue()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_reproducible_from_the_seed(self):
        a, b, c, d = (self.files[k] for k in "abcd")
        self.assertEqual(a[TOWNS_FILE], b[TOWNS_FILE])
        self.assertEqual(a[BORDER_FILE], b[BORDER_FILE])
        self.assertNotEqual(a[TOWNS_FILE], c[TOWNS_FILE])
        self.assertNotEqual(a[BORDER_FILE], c[BORDER_FILE])

    def test_land_shape_depends_on_the_seed_alone(self):
        corners = synthetic.SyntheticLand(random.Random(5)).border_degrees(spacing=1e9)[0][0]
        for name in "ad":
            with self.subTest(name):
                border = set(read_border(self.files[name][BORDER_FILE]))
                for lon, lat in corners:
                    rounded = (round(lon, data_files.BORDER_DECIMALS), round(lat, data_files.BORDER_DECIMALS))
                    self.assertIn(read_border("[[[[[{},{}]".format(*rounded))[0], border)

    def test_border_positions_are_about_as_close_as_the_towns(self):
        for name, count in (("a", 3000), ("d", 1000)):
            with self.subTest(name):
                f = self.files[name]
                ring = read_border(f[BORDER_FILE])
                towns = [(x, y) for _, x, y, _, _ in read_towns(f[TOWNS_FILE])]
                steps = [math.dist(p, q) for p, q in zip(ring, ring[1:])]
                xs, ys = zip(*towns)
                spacing = math.sqrt((max(xs) - min(xs)) * (max(ys) - min(ys)) / count)
                self.assertLess(max(steps), 1.5 * spacing)
                points = np.array(towns + ring)
                hull = {tuple(p) for p in points[ConvexHull(points).vertices]}
                self.assertEqual([t for t in towns if t in hull], [])

    def test_last_line_reports_what_was_written(self):
        for name, count in (("a", 3000), ("d", 1000)):
            f = self.files[name]
            towns, border = read_towns(f[TOWNS_FILE]), read_border(f[BORDER_FILE])
            self.assertEqual(len(towns), count)
            self.assertEqual(f["log"].strip().splitlines()[-1],
                             "wrote {} towns and {} border positions".format(len(towns), len(border)))

    def test_towns_lie_inside_the_border_in_radians(self):
        f = self.files["a"]
        ring = read_border(f[BORDER_FILE])
        self.assertEqual(ring[0], ring[-1])
        towns = read_towns(f[TOWNS_FILE])
        outside = [(x, y) for _, x, y, _, _ in towns if not inside((x, y), ring)]
        self.assertEqual(outside, [])
        # A region about the size of France: some 0.2 rad wide, around 46 degrees north.
        xs, ys = [t[1] for t in towns], [t[2] for t in towns]
        self.assertTrue(0.1 < max(xs) - min(xs) < 0.4)
        self.assertTrue(0.75 < statistics.mean(ys) < 0.86)

    def test_terrain_and_populations_are_plausible(self):
        towns = read_towns(self.files["a"][TOWNS_FILE])
        alts = [t[0] for t in towns]
        self.assertGreaterEqual(min(alts), 0)
        self.assertTrue(1500 < max(alts) < 5000)
        self.assertLess(statistics.median(alts), 800)
        pops = sorted(t[3] for t in towns)
        median = pops[len(pops) // 2]
        self.assertGreater(pops[-1], 50 * median, "populations need a heavy tail")
        greys = sorted((n / d) / 200 for _, _, _, n, d in towns)
        self.assertAlmostEqual(greys[len(greys) // 2], 0.5, delta=0.01)




@unittest.skipUnless(os.path.exists(os.path.join(DATA, TOWNS_FILE)), "no shipped data")
class ShippedDataTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.towns_text = read(os.path.join(DATA, TOWNS_FILE))
        cls.border_text = read(os.path.join(DATA, BORDER_FILE))
        cls.towns = read_towns(cls.towns_text)
        cls.border = read_border(cls.border_text)

    def test_every_row_has_eight_fields(self):
        lines = self.towns_text.split("\n")
        self.assertEqual(lines[-1], "")
        self.assertEqual({line.count(";") for line in lines[:-1]}, {7})
        self.assertEqual(len(self.towns), len(lines) - 2)

    def test_towns_are_metropolitan_france(self):
        self.assertTrue(14000 < len(self.towns) < 17000)
        lon0, lon1, lat0, lat1 = (math.radians(v) for v in france.METRO_BOX)
        for alt, x, y, n, d in self.towns:
            self.assertTrue(lon0 <= x <= lon1 and lat0 <= y <= lat1, (x, y))
            self.assertTrue(-10 <= alt <= 4810 and n >= 0 and d > 0)

    def test_border_is_mainland_and_corsica(self):
        self.assertNotRegex(self.border_text.strip(), r"\s")
        geometry = json.loads(self.border_text)["features"][0]["geometry"]
        positions = sum(len(ring) for poly in geometry["coordinates"] for ring in poly)
        self.assertEqual(len(self.border), positions)
        corsica = [p for p in geometry["coordinates"] if min(q[0] for q in p[0]) > 8 and len(p[0]) > 100]
        self.assertEqual(len(corsica), 1)

    def test_what_the_viewer_draws_of_it(self):
        figures = measure.measure(self.towns, self.border, None)
        self.assertGreater(figures["land_shown"], 0.95)
        self.assertGreater(figures["land_drawn"], 0.9)
        # Wissembourg, Marine de Sisco and Halluin, as data/README.md says.
        self.assertEqual(figures["beyond"], [77, 7116, 9730])


if __name__ == "__main__":
    unittest.main()
