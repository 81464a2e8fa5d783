#!/usr/bin/env python3
"""Tests of the data generator's readers and writers: the TopoJSON decoding, the border
and town files, and the readers that apply the viewer's rules to what is written.

  /usr/bin/python3 -m unittest discover -s tools -v
"""

import decimal
import json
import math
import random
import unittest

import numpy as np

from relief_data import country, data_files, france, sources, viewer_numbers, viewer_rules
from relief_data.data_files import TOWNS_HEADER
from relief_data.viewer_numbers import f32
from relief_data.viewer_rules import ViewerFault, read_border, read_towns

from make_data_fixtures import geonames_row


class TopoJsonTest(unittest.TestCase):
    QUANTIZED = {"transform": {"scale": [0.5, 0.25], "translate": [10, 20]},
                 "arcs": [[[0, 0], [2, 0], [0, 4]], [[2, 4], [-2, 0], [0, -4]]]}

    def test_quantized_arcs_are_summed_then_scaled(self):
        self.assertEqual(sources.decode_arcs(self.QUANTIZED),
                         [[(10, 20), (11, 20), (11, 21)], [(11, 21), (10, 21), (10, 20)]])

    def test_arcs_without_transform_are_absolute(self):
        topo = {"arcs": [[[1.5, 2.5], [3.0, 4.0]]]}
        self.assertEqual(sources.decode_arcs(topo), [[(1.5, 2.5), (3.0, 4.0)]])

    def test_stitching(self):
        arcs = sources.decode_arcs(self.QUANTIZED)
        cases = [
            ([0, 1], [(10, 20), (11, 20), (11, 21), (10, 21), (10, 20)]),
            ([~1, ~0], [(10, 20), (10, 21), (11, 21), (11, 20), (10, 20)]),
            ([1], [(11, 21), (10, 21), (10, 20)]),
        ]
        for indices, ring in cases:
            with self.subTest(indices=indices):
                self.assertEqual(sources.stitch_ring(indices, arcs), ring)

    def test_polygon_and_multipolygon(self):
        arcs = sources.decode_arcs(self.QUANTIZED)
        ring = [(10, 20), (11, 20), (11, 21), (10, 21), (10, 20)]
        self.assertEqual(sources.geometry_polygons({"type": "Polygon", "arcs": [[0, 1]]}, arcs), [[ring]])
        self.assertEqual(sources.geometry_polygons(
            {"type": "MultiPolygon", "arcs": [[[0, 1]], [[0, 1]]]}, arcs), [[ring], [ring]])
        with self.assertRaises(ValueError):
            sources.geometry_polygons({"type": "LineString", "arcs": [0]}, arcs)

    def test_overseas_polygons_are_dropped(self):
        def square(lon, lat):
            return [[(lon, lat), (lon + 1, lat), (lon + 1, lat + 1), (lon, lat)]]
        cases = [("mainland", square(2, 46), True), ("Corsica", square(8.6, 41.5), True),
                 ("Guiana", square(-53, 4), False), ("Reunion", square(55.3, -21.2), False),
                 ("straddling the box", square(9.5, 45), False)]
        for name, polygon, kept in cases:
            with self.subTest(name):
                self.assertEqual(france.metropolitan_polygons([polygon]) == [polygon], kept)


class BorderFileTest(unittest.TestCase):
    POLYGONS = [[[(2.5, 51.1), (3.25, 50.0), (1.0, 49.5), (2.5, 51.1)]],
                [[(9.0, 42.0), (9.5, 42.0), (9.25, 43.0), (9.0, 42.0)]]]

    def test_writes_one_compact_line_that_is_valid_geojson(self):
        text = data_files.border_json(self.POLYGONS, {"name": "Test"})
        self.assertNotRegex(text, r"\s")
        geometry = json.loads(text)["features"][0]["geometry"]
        self.assertEqual(geometry["type"], "MultiPolygon")
        self.assertEqual(geometry["coordinates"], [[[list(p) for p in ring] for ring in poly]
                                                   for poly in self.POLYGONS])

    def test_viewer_reads_every_position_in_order(self):
        text = data_files.border_json(self.POLYGONS, {"name": "Test"})
        expected = [(f32(math.radians(lon)), f32(math.radians(lat)))
                    for poly in self.POLYGONS for ring in poly for lon, lat in ring]
        got = read_border(text)
        self.assertEqual(len(got), 8)
        for g, e in zip(got, expected):
            self.assertAlmostEqual(g[0], e[0], places=7)
            self.assertAlmostEqual(g[1], e[1], places=7)

    def test_brackets_in_properties_are_refused_a_space_is_escaped(self):
        for properties in ({"tags": ["a"]}, {"name": "a]b"}):
            with self.subTest(properties=properties), self.assertRaises(ValueError):
                data_files.border_json(self.POLYGONS, properties)
        text = data_files.border_json(self.POLYGONS, {"name": "United States"})
        self.assertNotRegex(text, r"\s")
        self.assertEqual(json.loads(text)["features"][0]["properties"]["name"], "United States")

    def test_rounding_and_number_text(self):
        cases = [
            ("repeat made by rounding is dropped", [(1.00001, 2.0), (1.00002, 2.0), (3.0, 4.0), (1.00001, 2.0)],
             [("1", "2"), ("3", "4"), ("1", "2")]),
            ("open ring is closed", [(1.0, 2.0), (3.0, 4.0), (5.0, 2.0)],
             [("1", "2"), ("3", "4"), ("5", "2"), ("1", "2")]),
            ("-0 and 0 are one position", [(-0.00001, 1.0), (0.0, 1.0), (2.0, 1.0)],
             [("0", "1"), ("2", "1"), ("0", "1")]),
            # A reader would end the ring where it comes back to its first position.
            ("a ring that rounding takes past its start starts at a position it passes once",
             [(0.0, 0.0), (1.0, 0.0), (0.00001, 0.00001), (1.0, 1.0), (0.0, 0.0)],
             [("1", "0"), ("0", "0"), ("1", "1"), ("0", "0"), ("1", "0")]),
        ]
        for name, ring, expected in cases:
            with self.subTest(name):
                self.assertEqual(data_files.ring_texts(ring), expected)
        cases = [(2.5, 4, "2.5"), (-0.00001, 4, "0"), (3.0, 4, "3"), (-4.76, 4, "-4.76"),
                 (0.0436332, 7, "0.0436332"), (11.85, 6, "11.85"), (100.0, 4, "100"),
                 (-10.00005, 4, "-10"), (0.125, 2, "0.12"), (1e-7, 7, "0.0000001")]
        for value, decimals, text in cases:
            with self.subTest(value=value):
                self.assertEqual(data_files.format_number(value, decimals), text)
        # Formatted together, each as Python's own fixed point of it, zeros stripped.
        rng = random.Random(3)
        values = [rng.uniform(-1, 1) * 10.0 ** rng.randint(-8, 3) for _ in range(5000)] + [0.0, -0.0]
        for decimals in (4, 6, 7):
            texts = ["{:.{}f}".format(v, decimals).rstrip("0").rstrip(".") for v in values]
            self.assertEqual(data_files.format_numbers(values, decimals),
                             ["0" if t in ("-0", "") else t for t in texts])


class ViewerRulesTest(unittest.TestCase):
    """The read-back must behave as the viewer does, or checking our files with it means
    nothing: every number field is one decimal number, rounded once to a float."""

    def test_border_layouts(self):
        cases = [
            ("multipolygon, ends after the brackets",
             '{"features":[{"geometry":{"coordinates":[[[[1,2],[3,4]]],[[[5,6],[1,2]]]]}}]}', 4),
            ("one position per line", "[[[[\n[1,2],\n[3,4],\n[5,6]\n]]]]", 3),
            ("an array after the coordinates adds a position", "[[[[[1,2]]]]],\"p\":[7,8]", 2),
            ("polygon: first position is taken as preamble", "[[[[1,2],[3,4],[5,6]]]]", 2),
            ("fewer than five brackets", "[[[[", 0),
        ]
        for name, text, count in cases:
            with self.subTest(name):
                self.assertEqual(len(read_border(text)), count)
        (x, y), = read_border("[[[[[2.5,51.1]]]]]")
        self.assertEqual("{:.6g} {:.6g}".format(x, y), "0.0436332 0.891863")

    def test_malformed_border(self):
        cases = [
            ("[[[[[", 'position 1: no longitude after "["'),
            ("[[[[[[[,1]]", 'position 1: only "[" where a longitude should stand'),
            ("[[[[[1,x]]", 'position 1: no number in latitude "x"'),
            ("[[[[[\n[1,2]]]]]", 'position 1: no number in longitude "\\n[1"'),
            ("[[[[[1,2],[3,4", "position 2: position cut short by the end of the file"),
            ("[[[[[1,2],[inf,4]]]]]", 'position 2: no number in longitude "inf"'),
            ("[[[[[1,2],[3e,4]]]]]", 'position 2: no number in longitude "3e"'),
            ("[[[[[1,2],[0x1p3,4]]]]]", 'position 2: no number in longitude "0x1p3"'),
            ("[[[[[1,2,9]]]]]", 'position 1: decimal comma in latitude "2,9": write 2.9'),
            ("[[[[[1,2],[1e39,4]]]]]", 'position 2: number out of range in longitude "1e39"'),
            ("[[[[[-360.1,2]]]]]", "position 1: -360.1 is not a longitude in degrees"),
            ("[[[[[1,2],[3,90.01]]]]]", "position 2: 90.01 is not a latitude in degrees"),
            # The first position at fault is the one reported, its longitude first.
            ("[[[[[1,2],[x,y],[400,4],[3,4", 'position 2: no number in longitude "x"'),
            ("[[[[[1,2],[1,y],[400,4],[3,4", 'position 2: no number in latitude "y"'),
            ("[[[[[1,2],[400,4],[3,4", "position 2: 400 is not a longitude in degrees"),
        ]
        for text, message in cases:
            with self.subTest(text=text), self.assertRaises(ViewerFault) as caught:
                read_border(text)
            self.assertEqual(str(caught.exception), message)
        self.assertEqual(len(read_border("[[[[[-360,-90],[ 360 , 90 ]]]]]")), 2)

    def test_float_fields_round_once(self):
        # Each value as the viewer reads the whole field: one rounding from the exact
        # decimal, half to even; out of range when it rounds to an infinity, or to zero
        # though it is not zero.
        cases = [
            (" 1.5e2 ", 150.0), (".5", 0.5), ("-0", -0.0), ("+3.", 3.0),
            ("3.4028235e38", 3.4028234663852886e38), ("1e-40", 9.99994610111476e-41),
            ("340282356779733661637539395458142568447", 3.4028234663852886e38),
            ("1.17549435082228750796873653722224568e-38", 2.0 ** -126),
            # Half-way between 1 and the next float: to even (1); a digit far out decides,
            # though the nearest double is the half-way point itself.
            ("1.000000059604644775390625", 1.0),
            ("1.000000059604644775390625" + "0" * 300 + "1", 1.0000001192092896),
            ("90.0000038146972656250000001", 90.00000762939453),
            ("0e-99999999999", 0.0), ("1" + "0" * 5000 + "e-5000", 1.0),
        ]
        for text, value in cases:
            with self.subTest(text=text[:40]):
                got = viewer_numbers.float_field(text)
                self.assertEqual((got, math.copysign(1, got)), (value, math.copysign(1, value)))
                # A column reads it alike, alone or among plain decimals read at once.
                for column in ([text], ["0.5", text, "-2"]):
                    values, refused = viewer_numbers.float_column(column)
                    got = values[column.index(text)]
                    self.assertEqual((got, math.copysign(1, got)), (value, math.copysign(1, value)))
                    self.assertFalse(refused.any())
        for text in ("1e39", "1e-46", "-7e-46", "1e99999999999",
                     "340282356779733661637539395458142568448"):
            with self.subTest(text=text[:40]), self.assertRaises(ValueError) as caught:
                viewer_numbers.float_field(text)
            self.assertTrue(str(caught.exception).startswith("number out of range in"))
            self.assertEqual(viewer_numbers.float_column(["1", text])[1].tolist(), [False, True])
        for text in (";", ".", "-", "", "e5", "3abc", "3e", "0x10", "0x1p3", "inf", "nan",
                     "1_000", "-0.\x003", "1 2", "\u0661", "1-2", "1.2.3", "--1"):
            with self.subTest(text=text), self.assertRaises(ValueError) as caught:
                viewer_numbers.float_field(text)
            self.assertTrue(str(caught.exception).startswith("no number in"))
            self.assertEqual(viewer_numbers.float_column(["1", text])[1].tolist(), [False, True])

    def test_a_column_reads_every_field_as_the_field_reader_does(self):
        # Plain decimals on and beside the half-way points between floats (where the
        # nearest double is the half-way point), near the least normal float and the
        # largest, and short ones; integers about the 32-bit bounds.
        rng, exact = random.Random(7), decimal.Context(prec=400)
        texts = ["-0", "0.000", "007.50", "-.5", "5.", "340282356779733661637539395458142568447",
                 "340282356779733661637539395458142568448"]
        for _ in range(3000):
            f = np.float32(rng.uniform(-1, 1) * 10.0 ** rng.randint(-40, 38))
            up = np.nextafter(f, np.float32(np.inf))
            half = exact.divide(exact.add(decimal.Decimal(float(f)), decimal.Decimal(float(up))), 2)
            aside = exact.multiply(half, decimal.Decimal("1e-40"))
            texts += [format(v, "f") for v in (half, exact.add(half, aside), exact.subtract(half, aside))]
            texts.append("{:.{}f}".format(rng.uniform(-400, 400), rng.randint(0, 9)))
        least = decimal.Decimal(2.0 ** -126)
        texts += [format(exact.multiply(least, decimal.Decimal(k)), "f") for k in ("1", "0.5", "1.5")]
        values, refused = viewer_numbers.float_column(texts)
        for text, value, no in zip(texts, values.tolist(), refused.tolist()):
            try:
                expected = viewer_numbers.float_field(text)
            except ValueError:
                self.assertTrue(no, text)
                continue
            self.assertEqual((no, value, math.copysign(1, value)),
                             (False, expected, math.copysign(1, expected)), text[:60])
        integers = ["-0", "007", "2147483647", "-2147483648", "2147483648", "-2147483649",
                    "9" * 25, "-"] + [str(rng.randint(-2 ** 40, 2 ** 40)) for _ in range(500)]
        for column in (integers, integers + ["1e3"]):  # plain, and read one by one
            values, refused = viewer_numbers.int_column(column)
            for text, value, no in zip(column, values.tolist(), refused.tolist()):
                try:
                    self.assertEqual((no, value), (False, viewer_numbers.int_field(text)), text)
                except ValueError:
                    self.assertTrue(no, text)

    def test_integer_fields_hold_whole_numbers(self):
        cases = [(" 42 ", 42), ("012", 12), ("-7", -7), ("2147483647", 2 ** 31 - 1),
                 ("-2147483648", -2 ** 31), ("1e3", 1000), ("3.0", 3), ("0e-99999", 0)]
        for text, n in cases:
            with self.subTest(text=text):
                self.assertEqual(viewer_numbers.int_field(text), n)
        cases = [("", 'no number in ""'), ("+0.1", 'not a whole number in "+0.1"'),
                 ("1e-400", 'not a whole number in "1e-400"'), ("-7abc", 'no number in "-7abc"'),
                 ("2147483648", 'number out of range in "2147483648"'),
                 ("1e999999999", 'number out of range in "1e999999999"')]
        for text, message in cases:
            with self.subTest(text=text), self.assertRaises(ValueError) as caught:
                viewer_numbers.int_field(text)
            self.assertEqual(str(caught.exception), message)

    def test_town_tables(self):
        head = "h1;h2;h3;h4;h5;h6;h7;h8\n"
        row = "1;A;1000;01;0.1;0.8;3;2"
        cases = [
            ("line break at the end", head + row + "\n", 1),
            ("no line break at the end", head + row, 1),
            ("carriage returns", head + row + "\r\n" + row + "\r\n", 2),
            ("further fields after the eighth are ignored", head + row + ";x;y\n", 1),
            ("header only", head.rstrip("\n"), 0),
        ]
        for name, text, count in cases:
            with self.subTest(name):
                rows = read_towns(text)
                self.assertEqual(len(rows), count)
                for alt, x, y, n, d in rows:
                    self.assertEqual((alt, x, y, n, d), (1000.0, f32(0.1), f32(0.8), 3, 2.0))

    def test_malformed_town_rows(self):
        head = "h\n1;A;1000;01;0.1;0.8;3;2\n"
        cases = [
            ("1;A;high;01;0.1;0.8;3;2\n", 'row 2, field 3: no number in "high"'),
            ("1;A;1000;01;0,1;0.8;3;2\n", 'row 2, field 5: decimal comma in "0,1": write 0.1'),
            ("1;A;1e39;01;0.1;0.8;3;2\n", 'row 2, field 3: number out of range in "1e39"'),
            ("1;A;9;01;-271592;0;3;2\n", "row 2, field 5: -271592 is not a longitude in radians"),
            ("1;A;9;01;0.1; 78613305 ;3;2\n", "row 2, field 6: 78613305 is not a latitude in radians"),
            # Compared as floats: 6.2831858 and 1.5707965 round past 2 pi and pi / 2.
            ("1;A;9;01;6.2831858;0.8;3;2\n", "row 2, field 5: 6.2831858 is not a longitude in radians"),
            ("1;A;9;01;0.1;-1.5707965;3;2\n", "row 2, field 6: -1.5707965 is not a latitude in radians"),
            ("1;A;9;01;0.1;0.8;2147483648;2\n", 'row 2, field 7: number out of range in "2147483648"'),
            ("1;A;9;01;0.1;0.8;+0.1;2\n", 'row 2, field 7: not a whole number in "+0.1"'),
            ("1;A;1.5e5;01;0.1;0.8;3;2\n",
             "row 2, field 3: 1.5e5 is not an altitude from -100000 to 100000 m"),
            ("1;A;9;01;0.1;0.8;5;0\n", "row 2: colour value 5 / 0 is not a finite number"),
            ("1;A;9;01;0.1;0.8;2000000000;1e-46\n", 'row 2, field 8: number out of range in "1e-46"'),
            ("1;A;9;01;0.1;0.8;2000000000;1e-40\n",
             "row 2: colour value 2000000000 / 9.99995e-41 is not a finite number"),
            # Too few fields: the next row's first field ends the latitude.
            ("1;A;9;01;0.1;0.8\n7;B;9;01;0.1;0.8;3;2\n", 'row 2, field 6: no number in "0.8\\n7"'),
            ("1;A;9", "row 2, field 3: row cut short by the end of the file"),
            ("1;A;x", 'row 2, field 3: no number in "x"'),
            ("1;A;9;01;0.1;0.8;3;" + "9" * 60,
             'row 2, field 8: number out of range in "' + "9" * 40 + '..."'),
            # The first row at fault is the one reported, and its first field at fault.
            ("1;A;9;01;0.1;0.8;5;0\n1;A;x;01;0.1;0.8;3;2\n1;A;9;01",
             "row 2: colour value 5 / 0 is not a finite number"),
            ("1;A;9;01;0.1;0.8;5;1\n1;A;x;01;9;0.8;3;2\n1;A;9;01", 'row 3, field 3: no number in "x"'),
            ("1;A;9;01;0.1;0.8;5;1\n1;A;9;01;9;0.8;x;2\n", "row 3, field 5: 9 is not a longitude in radians"),
        ]
        for row, message in cases:
            with self.subTest(row=row[:40]), self.assertRaises(ViewerFault) as caught:
                read_towns(head + row)
            self.assertEqual(str(caught.exception), message)
        # 6.2831853 and 1.5707964 round to 2 pi and pi / 2 as floats: on the bounds.
        self.assertEqual(len(read_towns(head + "1;A;9;01;-6.2831853;1.5707964;3;2\n")), 2)

    def test_duplicates_and_the_box_the_viewer_refuses(self):
        a, b, c = (0.01, 0.8), (0.02, 0.81), (0.03, 0.82)
        cases = [("none", [a, b, c], 0), ("one repeat", [a, b, a, c], 1), ("three of one", [a, a, a, b], 2)]
        for name, sites, dropped in cases:
            with self.subTest(name):
                self.assertEqual(viewer_rules.warned_duplicates(sites), dropped)
        self.assertIsNone(viewer_rules.box_fault(np.array([a, b])))
        self.assertEqual(viewer_rules.box_fault(np.array([a, a])),
                         "the bounding box of the sites has zero width: lons 0.01...0.01")


class TownsTest(unittest.TestCase):
    def test_clean_field(self):
        cases = [("Saint-Jean", "Saint-Jean"), ("a;b", "a,b"), ("two\nlines", "two lines"),
                 ("tab\there\r\n", "tab here"), ("  spaced   out ", "spaced out")]
        for raw, clean in cases:
            with self.subTest(raw=raw):
                self.assertEqual(data_files.clean_field(raw), clean)

    def test_selection_and_altitude(self):
        cases = [
            ("metropolitan town", geonames_row(), 250),
            ("Corsica", geonames_row(admin1="94", lon="9.1", lat="42.3"), 250),
            ("no terrain cell, surveyed elevation", geonames_row(dem="-9999", elevation="12"), 12),
            ("no terrain cell, no elevation", geonames_row(dem="-9999"), 0),
            ("another country", geonames_row(cc="ES"), None),
            ("outside the metropolitan box", geonames_row(lon="-61.0", lat="16.2"), None),
            ("not a metropolitan region", geonames_row(admin1="01"), None),
        ]
        for name, line, alt in cases:
            with self.subTest(name):
                gazetteer = sources.Gazetteer(sources.gazetteer_arrays((line + "\n").encode()))
                towns = france.geonames_towns(gazetteer)
                self.assertEqual([t["alt"] for t in towns], [] if alt is None else [alt])

    def test_divisor_puts_the_median_town_at_mid_grey(self):
        cases = [([1185] * 3 + [10, 2000000], 11.8), ([100, 200, 300], 2.0), ([0, 0, 5], 1.0),
                 ([], 1.0), ([1, 2, 3, 4], 0.02)]
        for pops, divisor in cases:
            with self.subTest(pops=pops):
                self.assertEqual(data_files.colour_divisor(pops), divisor)

    def test_missing_populations_take_the_median_of_the_known_ones(self):
        cases = [([0, 0, 0, 300, 1000, 5000], [1000, 1000, 1000, 300, 1000, 5000], 3, 10.0),
                 ([0, 0], [100, 100], 2, 1.0),      # none known: mid grey
                 ([200, 400], [200, 400], 0, 2.0)]
        for pops, filled, count, divisor in cases:
            with self.subTest(pops=pops):
                towns, n, _, d = country.fill_populations([{"pop": p} for p in pops])
                self.assertEqual(([t["pop"] for t in towns], n, d), (filled, count, divisor))

    def test_table_round_trip(self):
        towns = [{"id": "7", "name": "Semi;colon\nVille", "dept": "2A", "alt": 1200, "lon": -4.5,
                  "lat": 48.4, "pop": 2370},
                 {"id": "8", "name": "Zéro", "dept": "75", "alt": 35, "lon": 2.35, "lat": 48.86, "pop": 0}]
        text = data_files.towns_table(towns, 11.85)
        lines = text.split("\n")
        self.assertEqual((lines[0], lines[-1]), (TOWNS_HEADER, ""))
        self.assertEqual([line.count(";") for line in lines[:-1]], [7, 7, 7])
        (a1, x1, y1, n1, d1), (a2, _, _, n2, _) = read_towns(text)
        self.assertEqual((a1, n1, d1, a2, n2), (1200.0, 2370, f32(11.85), 35.0, 0))
        self.assertAlmostEqual(x1, math.radians(-4.5), places=7)
        self.assertAlmostEqual(y1, math.radians(48.4), places=7)


if __name__ == "__main__":
    unittest.main()
