"""End-to-end matrix of bad and odd data files against the real viewer: each
row is one pair of data files and its outcome. A row that stops expects
status 255, nothing drawn, and its one line on standard error naming the file
and the row or position; a row that reads expects the window, status 0 after
Escape, an empty standard error and the summary lines it names. Then scales
held far past float range, which must leave the viewer running."""

import os
import re
import unittest

from viewer_harness import (FIXTURES, Viewer, counting_frames, frames_shown, is_sea, key_down,
                            key_up, make_run_folder, wait_frames)


def fixture(name):
    with open(os.path.join(FIXTURES, "alps", name), "rb") as f:
        return f.read()


TOWNS = fixture("villes.csv")
BORDER = fixture("fra.geo.json")
HEADER = b"id;name;altitude;dept;lon;lat;population;scale\n"
ROW_1 = b"1;A;100;01;0.1;0.8;10;1\n"
ROW_2 = b"2;B;200;02;0.2;0.9;20;1\n"
# Everything of a compact GeoJSON FeatureCollection up to its coordinates.
HEAD = (b'{"type":"FeatureCollection","features":[{"type":"Feature","properties":{},'
        b'"geometry":{"type":"MultiPolygon","coordinates":')
TAIL = b"}}]}\n"
MEGABYTE = 1 << 20

# The summary lines of the alps fixture, for rows that must read like it.
ALPS_TOWNS_READ = ["City File read !6 / 10000000", "  lons:0.0841...0.1196",
                   "  lats:0.7743...0.8027"]
ALPS_BORDER_READ = ["Border File read !5",
                    "  lons:0.0785398...0.1309 among 11 / 10000000",
                    "  lats:0.767945...0.811578 among 11 / 10000000"]
ALPS_READ = ALPS_TOWNS_READ + ALPS_BORDER_READ + ["  facets&centers list: 11 % 11",
                                                  "allocate arrays  => 2268"]

DIRECTORY = object()  # in place of a file's content: a folder of that name
STOPS, READS = "stops", "reads"

# (what, {file name: content}, outcome, the error line or the lines read)
ROWS = [
    # The town table.
    ("an empty number field", {"villes.csv": HEADER + b"1;A;;01;0.1;0.8;10;1\n"}, STOPS,
     'villes.csv: row 1, field 3: no number in ""'),
    ("text in a number field", {"villes.csv": HEADER + ROW_1 + b"2;B;100;01;0.2;abc;10;1\n"},
     STOPS, 'villes.csv: row 2, field 6: no number in "abc"'),
    ("an integer out of range",
     {"villes.csv": HEADER + b"1;A;100;01;0.1;0.8;2147483648;1\n"}, STOPS,
     'villes.csv: row 1, field 7: number out of range in "2147483648"'),
    ("a float out of range", {"villes.csv": HEADER + b"1;A;1e39;01;0.1;0.8;10;1\n"}, STOPS,
     'villes.csv: row 1, field 3: number out of range in "1e39"'),
    ("a NaN longitude", {"villes.csv": HEADER + b"1;A;100;01;nan;0.8;10;1\n"}, STOPS,
     'villes.csv: row 1, field 5: not a finite number in "nan"'),
    ("an infinite latitude", {"villes.csv": HEADER + ROW_1 + b"2;B;100;01;0.2;-inf;10;1\n"},
     STOPS, 'villes.csv: row 2, field 6: not a finite number in "-inf"'),
    ("a NaN altitude and a zero denominator still read",
     {"villes.csv": HEADER + b"1;A;nan;01;0.1;0.8;10;0\n" + ROW_2}, READS,
     ["City File read !2 / 10000000"]),
    ("a cut last row", {"villes.csv": HEADER + ROW_1 + b"2;B;100;01;0.2"}, STOPS,
     "villes.csv: row 2, field 6: row cut short by the end of the file"),
    ("a row with fewer fields takes the next line's",
     {"villes.csv": HEADER + b"1;A;100;01;0.1;0.8\n" + ROW_2}, STOPS,
     'villes.csv: row 1, field 7: no number in "B"'),
    ("only a header, with the border", {"villes.csv": HEADER, "fra.geo.json": BORDER}, READS,
     ["City File read !0 / 10000000", "  lons:10...0", "Border File read !5",
      "  lons:0.0785398...0.1309 among 5 / 10000000"]),
    ("a UTF-8 byte order mark in front of both files",
     {"villes.csv": b"\xef\xbb\xbf" + TOWNS, "fra.geo.json": b"\xef\xbb\xbf" + BORDER}, READS,
     ALPS_READ),
    ("CRLF line ends in both files",
     {"villes.csv": TOWNS.replace(b"\n", b"\r\n"),
      "fra.geo.json": BORDER.replace(b"],[", b"],\r\n[").replace(b"\n", b"\r\n")}, READS,
     ALPS_READ),
    # The border file.
    ("a border piece of only \"[\"",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[1,2],[[,3]]]]" + TAIL}, STOPS,
     'fra.geo.json: position 2: only "[" where a longitude should stand'),
    ("white space between two \"[\"",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[1,2],[3,4]],[\n [5,6]]]]" + TAIL},
     STOPS, 'fra.geo.json: position 3: no number in longitude "\\n [5"'),
    ("fewer than five \"[\" give no position",
     {"villes.csv": TOWNS, "fra.geo.json": b'{"coordinates":[[[1,2],[3,4]]]}'}, READS,
     ALPS_TOWNS_READ + ["Border File read !0"]),
    ("a border with brackets but no digit at all",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[]]]]" + TAIL}, STOPS,
     "fra.geo.json: position 1: position cut short by the end of the file"),
    ("a border with letters for numbers",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[a,b]]]]" + TAIL}, STOPS,
     'fra.geo.json: position 1: no number in longitude "a"'),
    ("a NaN border latitude",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[1,2],[3,nan]]]]" + TAIL}, STOPS,
     'fra.geo.json: position 2: not a finite number in latitude "nan"'),
    ("an infinite border longitude",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[inf,2]]]]" + TAIL}, STOPS,
     'fra.geo.json: position 1: not a finite number in longitude "inf"'),
    # The site set as a whole.
    ("no site in either file", {}, STOPS,
     "no site: neither villes.csv nor fra.geo.json gave a position"),
    ("no site: only a header and a border without five \"[\"",
     {"villes.csv": HEADER, "fra.geo.json": b"[[[]]]"}, STOPS,
     "no site: neither villes.csv nor fra.geo.json gave a position"),
    ("all sites on one longitude",
     {"villes.csv": HEADER + b"1;A;100;01;0.1;0.8;10;1\n2;B;100;01;0.1;0.9;10;1\n"}, STOPS,
     "the bounding box of the sites has zero width: lons 0.1...0.1"),
    ("all sites on one negative longitude: the box reaches to 0 and they read in a line",
     {"villes.csv": HEADER + b"1;A;100;01;-0.1;0.8;10;1\n2;B;100;01;-0.1;0.9;10;1\n"
                             b"3;C;1;01;-0.1;0.7;1;1\n"}, READS,
     ["  lons:-0.1...0", "  facets&centers list: 4 % 4"]),
    ("sites too close together for the subdivision",
     {"villes.csv": b"\n;;1;;.01;.796;6;1\n; ;6;0;2;7756287;4;1\n;;5;1;.031;.78;3;1\n"
                    b";;8;;.03;.79;8;8\n;;5;;.02;.8;0;1\n;;3;;0;.75;0;5\n;;1;;0;.85;1;5\n"
                    b";;6;;01;.78;0;1\n;;0;;1326;0;0;5\n"}, STOPS,
     re.compile(r"the Voronoi tessellation failed: OpenCV\([0-9.]+\) \S+: error: "
                r"\(-201:Incorrect size of input array\) +in function 'insert'")),
    # Sizes.
    ("a very long line: a town name of 5 MB",
     {"villes.csv": HEADER + b"1;" + b"x" * (5 * MEGABYTE) + b";100;01;0.1;0.8;10;1\n" + ROW_2},
     READS, ["City File read !2 / 10000000", "  lons:0.1...0.2"]),
    ("a very long line: 5 MB of blanks between two border positions",
     {"villes.csv": TOWNS,
      "fra.geo.json": HEAD + b"[[[[4.5,44]," + b" " * (5 * MEGABYTE) + b"[7.5,46.5]]]]" + TAIL},
     READS, ["Border File read !2"]),
    ("a town table of 40 MB holding one field",
     {"villes.csv": HEADER + b"7" * (40 * MEGABYTE)}, STOPS,
     "villes.csv: row 1, field 2: row cut short by the end of the file"),
    ("a number field of 40 MB",
     {"villes.csv": HEADER + b"1;A;" + b"1" * (40 * MEGABYTE) + b";01;0.1;0.8;10;1\n"}, STOPS,
     'villes.csv: row 1, field 3: number out of range in "' + "1" * 40 + '..."'),
    ("a border file of 40 MB holding one longitude",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[" + b"1" * (40 * MEGABYTE)}, STOPS,
     "fra.geo.json: position 1: position cut short by the end of the file"),
    # Names that are folders read as missing files.
    ("a folder named villes.csv", {"villes.csv": DIRECTORY, "fra.geo.json": BORDER}, READS,
     ["City File read !0 / 10000000", "Border File read !5"]),
    ("a folder named fra.geo.json", {"villes.csv": TOWNS, "fra.geo.json": DIRECTORY}, READS,
     ALPS_TOWNS_READ + ["Border File read !0"]),
]


def run_folder(files):
    folder = make_run_folder(files={n: c for n, c in files.items() if c is not DIRECTORY})
    for name, content in files.items():
        if content is DIRECTORY:
            os.mkdir(os.path.join(folder, name))
    return folder


def in_order(expected, lines):
    """Whether the expected lines all occur in `lines`, in this order."""
    rest = iter(lines)
    return all(any(line == want for line in rest) for want in expected)


class BadInputs(unittest.TestCase):

    def test_matrix(self):
        for what, files, outcome, expected in ROWS:
            with self.subTest(what):
                viewer = Viewer(run_folder(files))
                if outcome == STOPS:
                    self.assertEqual(viewer.wait_exit(), 255)
                    message = viewer.stderr()
                    if isinstance(expected, str):
                        self.assertEqual(message, expected + "\n")
                    else:
                        self.assertRegex(message, r"\A" + expected.pattern + r"\n\Z")
                    self.assertNotIn("Linking program", viewer.stdout())
                else:
                    viewer.wait_window()
                    viewer.key("Escape")
                    self.assertEqual(viewer.wait_exit(), 0)
                    self.assertEqual(viewer.stderr(), "")
                    lines = viewer.stdout().splitlines()
                    self.assertTrue(in_order(expected, lines),
                                    "expected, in order: %r\nprinted: %r" % (expected, lines))


class ScalesPastFloatRange(unittest.TestCase):
    """Up multiplies the heights by 1.5 each frame: from 1, float overflows
    to infinity after 219 frames; Right does the same to the greys."""

    FRAMES = 300
    TIMEOUT = 240  # seconds for FRAMES frames under software rendering

    def test_held_up_then_right_keep_the_viewer_running(self):
        folder = make_run_folder("alps")
        viewer = Viewer(folder, env=counting_frames(folder))
        viewer.wait_window()
        try:
            for key in ("Up", "Right"):
                key_down(viewer, key)
                try:
                    wait_frames(viewer, frames_shown(viewer) + self.FRAMES, self.TIMEOUT)
                finally:
                    key_up(viewer, key)
            # Frames still come and the flat sea is still drawn.
            wait_frames(viewer, frames_shown(viewer) + 5, self.TIMEOUT)
            self.assertGreater(viewer.screenshot().fraction(is_sea), 0.1)
        finally:
            viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0)
        self.assertEqual(viewer.stderr(), "")


if __name__ == "__main__":
    unittest.main()
