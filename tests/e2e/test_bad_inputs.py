"""End-to-end matrix of bad and odd input files against the real viewer: each
row is a set of files (the data files, and the shader files where it names
them) and its outcome. A row that stops expects status 255, nothing drawn,
and its one line on standard error naming the file and the row or position;
a row that reads expects the window, status 0 after Escape, an empty
standard error and the summary lines it names; a row that reads but does not
link its shaders also expects the frame loop to run without a wait and one
line on standard error (files of many megabytes are read in-process, by
tests/data/large_inputs_test.cpp). Then scales held far past float range,
which must stop at their bound and come back, and closed standard
descriptors."""

import os
import re
import shutil
import socket
import subprocess
import unittest

from viewer_harness import (FIXTURES, SHADERS, VIEWER, Viewer, ViewerTestCase, counting_frames,
                            frames_shown, is_sea, key_down, key_up, make_run_folder, wait_frames)


def fixture(name, folder="alps"):
    with open(os.path.join(FIXTURES, folder, name), "rb") as f:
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

# The summary lines of the alps fixture, for rows that must read like it.
ALPS_TOWNS_READ = ["City File read !6 / 10000000", "  lons:0.0841...0.1196",
                   "  lats:0.7743...0.8027"]
ALPS_BORDER_READ = ["Border File read !5",
                    "  lons:0.0785398...0.1309 among 11 / 10000000",
                    "  lats:0.767945...0.811578 among 11 / 10000000"]
ALPS_READ = ALPS_TOWNS_READ + ALPS_BORDER_READ + ["  facets&centers list: 11 % 11",
                                                  "allocate arrays  => 2268"]

DIRECTORY = object()  # in place of a file's content: a folder of that name
FIFO = object()       # a FIFO of that name, with no writer
SOCKET = object()     # a Unix socket of that name
ABSENT = object()     # no file of that name (for the shader files, copied by default)


class LinkTo:
    """In place of a file's content: a symbolic link of that name."""

    def __init__(self, target):
        self.target = target


class Unreadable:
    """In place of a file's content: a file of that content that the viewer,
    run as the unprivileged user nobody, may not read."""

    def __init__(self, content):
        self.content = content


STOPS, READS = "stops", "reads"
# Reads, but the shader program does not link: the frame loop runs without
# waiting on standard input, and standard error holds the one line below.
UNDRAWN = "reads but draws nothing"
LINK_FAILURE = "the shader program did not link: the map cannot be drawn\n"
# Reads, and standard error says that the border file held no position.
NO_SEA_BORDER = "reads without a sea border"
VERTEX_SHADER = "SimpleVertexShader54.vertexshader"
FRAGMENT_SHADER = "SimpleFragmentShader54.fragmentshader"


def shader(name):
    with open(os.path.join(SHADERS, name), "rb") as f:
        return f.read()


def cannot_open(name):
    """The shader loader's line for a file that does not open; only the vertex
    shader's is followed by a wait, and says how to go on."""
    wait = " Press Enter to go on without shaders." if name == VERTEX_SHADER else ""
    return "Impossible to open %s. Are you in the right directory ?%s" % (name, wait)


SHADERS_BUILT = ["Compiling shader : " + VERTEX_SHADER, "Compiling shader : " + FRAGMENT_SHADER,
                 "Linking program"]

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
     'villes.csv: row 1, field 5: no number in "nan"'),
    ("an infinite latitude", {"villes.csv": HEADER + ROW_1 + b"2;B;100;01;0.2;-inf;10;1\n"},
     STOPS, 'villes.csv: row 2, field 6: no number in "-inf"'),
    ("a NaN altitude", {"villes.csv": HEADER + b"1;A;nan;01;0.1;0.8;10;1\n" + ROW_2}, STOPS,
     'villes.csv: row 1, field 3: no number in "nan"'),
    ("an infinite altitude", {"villes.csv": HEADER + ROW_1 + b"2;B;inf;02;0.2;0.9;20;1\n"},
     STOPS, 'villes.csv: row 2, field 3: no number in "inf"'),
    ("a zero denominator", {"villes.csv": HEADER + ROW_1 + b"2;B;200;02;0.2;0.9;20;0\n"},
     STOPS, "villes.csv: row 2: colour value 20 / 0 is not a finite number"),
    ("zero over zero", {"villes.csv": HEADER + b"1;A;100;01;0.1;0.8;0;0.0\r\n"}, STOPS,
     "villes.csv: row 1: colour value 0 / 0 is not a finite number"),
    ("a colour value past float range",
     {"villes.csv": HEADER + b"1;A;100;01;0.1;0.8;2000000000;1e-30\n"}, STOPS,
     "villes.csv: row 1: colour value 2000000000 / 1e-30 is not a finite number"),
    ("an infinite denominator", {"villes.csv": HEADER + b"1;A;100;01;0.1;0.8;10;inf\n" + ROW_2},
     STOPS, 'villes.csv: row 1, field 8: no number in "inf"'),
    # Each number field is one number, the whole field: never its prefix.
    ("a number followed by letters", {"villes.csv": HEADER + b"1;A;100;01;3abc;0.8;10;1\n"},
     STOPS, 'villes.csv: row 1, field 5: no number in "3abc"'),
    ("a NUL inside a longitude", {"villes.csv": HEADER + b"1;A;100;01;-0.\x005;0.8;10;1\n"},
     STOPS, 'villes.csv: row 1, field 5: no number in "-0.\\x005"'),
    ("a hexadecimal population", {"villes.csv": HEADER + b"1;A;100;01;0.1;0.8;0x10;1\n"},
     STOPS, 'villes.csv: row 1, field 7: no number in "0x10"'),
    ("a population with a fraction", {"villes.csv": HEADER + b"1;A;100;01;0.1;0.8;+0.1;1\n"},
     STOPS, 'villes.csv: row 1, field 7: not a whole number in "+0.1"'),
    ("a town 3e38 m high", {"villes.csv": HEADER + ROW_1 + b"2;B;3e38;02;0.2;0.9;20;1\n"},
     STOPS, "villes.csv: row 2, field 3: 3e38 is not an altitude from -100000 to 100000 m"),
    ("a longitude off the Earth (found by probing)",
     {"villes.csv": HEADER + ROW_1 + b";;26;;-271592;0;999;11.8\n"}, STOPS,
     "villes.csv: row 2, field 5: -271592 is not a longitude in radians"),
    ("a latitude past a pole", {"villes.csv": HEADER + b";;139;;0.0205841;78613305;1060;11.8\n"},
     STOPS, "villes.csv: row 1, field 6: 78613305 is not a latitude in radians"),
    ("decimal commas", {"villes.csv": HEADER + b"1;A;100;01;0,1;0,8;10;1\n"}, STOPS,
     'villes.csv: row 1, field 5: decimal comma in "0,1": write 0.1'),
    ("a decimal comma in the last field of a CRLF row",
     {"villes.csv": HEADER + ROW_1 + b"2;B;200;02;0.2;0.9;20;11,8\r\n"}, STOPS,
     'villes.csv: row 2, field 8: decimal comma in "11,8\\r": write 11.8'),
    ("a comma after a number without a digit after it",
     {"villes.csv": HEADER + b"1;A;100,;01;0.1,x;0.8, 5;10,;1,\n" + ROW_2}, STOPS,
     'villes.csv: row 1, field 3: no number in "100,"'),
    ("a cut last row", {"villes.csv": HEADER + ROW_1 + b"2;B;100;01;0.2"}, STOPS,
     "villes.csv: row 2, field 6: row cut short by the end of the file"),
    ("a row with fewer fields takes the next line's",
     {"villes.csv": HEADER + b"1;A;100;01;0.1;0.8\n" + ROW_2}, STOPS,
     'villes.csv: row 1, field 6: no number in "0.8\\n2"'),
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
    ("fewer than five \"[\" give no position, which is said",
     {"villes.csv": TOWNS, "fra.geo.json": b'{"coordinates":[[[1,2],[3,4]]]}'}, NO_SEA_BORDER,
     ALPS_TOWNS_READ + ["Border File read !0"]),
    ("a border file of one word gives no position, which is said",
     {"villes.csv": TOWNS, "fra.geo.json": b"hello"}, NO_SEA_BORDER,
     ALPS_TOWNS_READ + ["Border File read !0"]),
    ("a border position with an exponent cut short",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[1,2],[3e,4]]]]" + TAIL}, STOPS,
     'fra.geo.json: position 2: no number in longitude "3e"'),
    ("a border with brackets but no digit at all",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[]]]]" + TAIL}, STOPS,
     "fra.geo.json: position 1: position cut short by the end of the file"),
    ("a border with letters for numbers",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[a,b]]]]" + TAIL}, STOPS,
     'fra.geo.json: position 1: no number in longitude "a"'),
    ("a NaN border latitude",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[1,2],[3,nan]]]]" + TAIL}, STOPS,
     'fra.geo.json: position 2: no number in latitude "nan"'),
    ("a border longitude past a turn",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[1,2],[400,2]]]]" + TAIL}, STOPS,
     "fra.geo.json: position 2: 400 is not a longitude in degrees"),
    ("a border latitude past a pole",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[1,-90.5]]]]" + TAIL}, STOPS,
     "fra.geo.json: position 1: -90.5 is not a latitude in degrees"),
    ("a border file cut inside its last latitude",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[1,2],[3,43.3"}, STOPS,
     "fra.geo.json: position 2: position cut short by the end of the file"),
    ("an infinite border longitude",
     {"villes.csv": TOWNS, "fra.geo.json": HEAD + b"[[[[inf,2]]]]" + TAIL}, STOPS,
     'fra.geo.json: position 1: no number in longitude "inf"'),
    # The site set as a whole.
    ("no site in either file", {}, STOPS,
     "no site: neither villes.csv nor fra.geo.json gave a position"),
    ("no site: only a header and a border without five \"[\"",
     {"villes.csv": HEADER, "fra.geo.json": b"[[[]]]"}, STOPS,
     "fra.geo.json: no position: the map has no sea border\n"
     "no site: neither villes.csv nor fra.geo.json gave a position"),
    ("all sites on one longitude",
     {"villes.csv": HEADER + b"1;A;100;01;0.1;0.8;10;1\n2;B;100;01;0.1;0.9;10;1\n"}, STOPS,
     "the bounding box of the sites has zero width: lons 0.1...0.1"),
    ("all sites on one negative longitude: the box spans the sites alone",
     {"villes.csv": HEADER + b"1;A;100;01;-0.1;0.8;10;1\n2;B;100;01;-0.1;0.9;10;1\n"
                             b"3;C;1;01;-0.1;0.7;1;1\n"}, STOPS,
     "the bounding box of the sites has zero width: lons -0.1...-0.1"),
    ("the alps west of 0 and south of the equator read as the alps",
     {"villes.csv": re.sub(rb";0\.", b";-0.", TOWNS),
      "fra.geo.json": re.sub(rb"([\[,])(\d)", rb"\1-\2", BORDER)}, READS,
     ["City File read !6 / 10000000", "  lons:-0.1196...-0.0841", "  lats:-0.8027...-0.7743",
      "Border File read !5", "  lons:-0.1309...-0.0785398 among 11 / 10000000",
      "  lats:-0.811578...-0.767945 among 11 / 10000000", "  facets&centers list: 11 % 11",
      "allocate arrays  => 2268"]),
    ("sites too close together for the subdivision",
     {"villes.csv": fixture("villes.csv", "sites_too_close")}, STOPS,
     re.compile(r"the Voronoi tessellation failed: OpenCV\([0-9.]+\) \S+: error: "
                r"\(-201:Incorrect size of input array\) +in function 'insert'")),
    # Names that are folders read as missing files.
    ("a folder named villes.csv", {"villes.csv": DIRECTORY, "fra.geo.json": BORDER}, READS,
     ["City File read !0 / 10000000", "Border File read !5"]),
    ("a folder named fra.geo.json", {"villes.csv": TOWNS, "fra.geo.json": DIRECTORY}, READS,
     ALPS_TOWNS_READ + ["Border File read !0"]),
    ("a link to nothing reads as a missing file",
     {"villes.csv": LinkTo("absent.csv"), "fra.geo.json": BORDER}, READS,
     ["City File read !0 / 10000000", "Border File read !5"]),
    # Data files that are there but are no readable regular file: never
    # opened (a FIFO without a writer would block in open, /dev/zero never ends).
    ("a FIFO named villes.csv", {"villes.csv": FIFO, "fra.geo.json": BORDER}, STOPS,
     "villes.csv: not a regular file"),
    ("a FIFO named fra.geo.json", {"villes.csv": TOWNS, "fra.geo.json": FIFO}, STOPS,
     "fra.geo.json: not a regular file"),
    ("villes.csv a link to /dev/zero", {"villes.csv": LinkTo("/dev/zero")}, STOPS,
     "villes.csv: not a regular file"),
    ("fra.geo.json a link to /dev/null", {"villes.csv": TOWNS, "fra.geo.json": LinkTo("/dev/null")},
     STOPS, "fra.geo.json: not a regular file"),
    ("a socket named fra.geo.json", {"villes.csv": TOWNS, "fra.geo.json": SOCKET}, STOPS,
     "fra.geo.json: not a regular file"),
    ("villes.csv a link to itself", {"villes.csv": LinkTo("villes.csv")}, STOPS,
     "villes.csv: cannot be read: Too many levels of symbolic links"),
    ("villes.csv not readable", {"villes.csv": Unreadable(TOWNS), "fra.geo.json": BORDER}, STOPS,
     "villes.csv: cannot be read: Permission denied"),
    ("fra.geo.json not readable", {"villes.csv": TOWNS, "fra.geo.json": Unreadable(BORDER)},
     STOPS, "fra.geo.json: cannot be read: Permission denied"),
    # Shader files: one that is not a regular file cannot be opened, and is
    # never read (a link to /dev/urandom would grow the source for ever).
    ("the vertex shader a link to /dev/urandom",
     {"villes.csv": TOWNS, "fra.geo.json": BORDER, VERTEX_SHADER: LinkTo("/dev/urandom")}, READS,
     ALPS_READ + [cannot_open(VERTEX_SHADER)]),
    ("no fragment shader", {"villes.csv": TOWNS, "fra.geo.json": BORDER, FRAGMENT_SHADER: ABSENT},
     UNDRAWN, ALPS_READ + [cannot_open(FRAGMENT_SHADER)] + SHADERS_BUILT),
    ("a folder in place of the fragment shader",
     {"villes.csv": TOWNS, "fra.geo.json": BORDER, FRAGMENT_SHADER: DIRECTORY}, UNDRAWN,
     ALPS_READ + [cannot_open(FRAGMENT_SHADER)] + SHADERS_BUILT),
    ("a FIFO in place of the fragment shader",
     {"villes.csv": TOWNS, "fra.geo.json": BORDER, FRAGMENT_SHADER: FIFO}, UNDRAWN,
     ALPS_READ + [cannot_open(FRAGMENT_SHADER)] + SHADERS_BUILT),
    ("the fragment shader a link to /dev/urandom",
     {"villes.csv": TOWNS, "fra.geo.json": BORDER, FRAGMENT_SHADER: LinkTo("/dev/urandom")},
     UNDRAWN, ALPS_READ + [cannot_open(FRAGMENT_SHADER)] + SHADERS_BUILT),
    ("the two shader files swapped",
     {"villes.csv": TOWNS, "fra.geo.json": BORDER, VERTEX_SHADER: shader(FRAGMENT_SHADER),
      FRAGMENT_SHADER: shader(VERTEX_SHADER)}, UNDRAWN, ALPS_READ + SHADERS_BUILT),
]


def unprivileged_run_skipped():
    """Why the viewer cannot be run as the user nobody here, or None."""
    if os.geteuid() != 0:
        return "dropping to the user nobody needs root"
    if shutil.which("setpriv") is None:
        return "setpriv is not installed"
    probe = subprocess.run(AS_NOBODY + ["test", "-x", VIEWER], timeout=10)
    if probe.returncode != 0:
        return "the user nobody cannot run %s" % VIEWER
    return None


AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def readable_x_authority(folder):
    """The X server's cookie file, when there is one, copied where the user
    nobody may read it (the server started by xvfb-run wants the cookie)."""
    source = os.environ.get("XAUTHORITY")
    if not source or not os.path.exists(source):
        return None
    copy = os.path.join(folder, "x-authority")
    shutil.copy(source, copy)
    os.chmod(copy, 0o644)
    return {"XAUTHORITY": copy}


def run_folder(files):
    folder = make_run_folder(files={n: c for n, c in files.items() if isinstance(c, bytes)})
    for name, content in files.items():
        path = os.path.join(folder, name)
        if isinstance(content, bytes):
            continue
        if os.path.exists(path):
            os.remove(path)  # a shader file copied by default
        if content is DIRECTORY:
            os.mkdir(path)
        elif content is FIFO:
            os.mkfifo(path)
        elif content is SOCKET:
            with socket.socket(socket.AF_UNIX) as s:
                s.bind(path)
        elif isinstance(content, LinkTo):
            os.symlink(content.target, path)
        elif isinstance(content, Unreadable):
            with open(path, "wb") as f:
                f.write(content.content)
            os.chmod(path, 0)
            # Everything else stays readable by the unprivileged viewer.
            os.chmod(folder, 0o755)
            for other in os.listdir(folder):
                if other != name:
                    os.chmod(os.path.join(folder, other), 0o644)
    return folder


def in_order(expected, lines):
    """Whether the expected lines all occur in `lines`, in this order."""
    rest = iter(lines)
    return all(any(line == want for line in rest) for want in expected)


class BadInputs(ViewerTestCase):

    def test_matrix(self):
        for what, files, outcome, expected in ROWS:
            with self.subTest(what):
                command, env = None, None
                folder = run_folder(files)
                if any(isinstance(c, Unreadable) for c in files.values()):
                    reason = unprivileged_run_skipped()
                    if reason is not None:
                        self.skipTest(reason)
                    command = AS_NOBODY + [VIEWER]
                    env = readable_x_authority(folder)
                if outcome == UNDRAWN:
                    # Standard input stays open and empty: a wait on it would
                    # keep the frame loop from starting.
                    viewer = Viewer(folder, env=counting_frames(folder), stdin=None)
                    viewer.wait_window()
                    wait_frames(viewer, 3, 60)
                else:
                    viewer = Viewer(folder, env=env, command=command)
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
                    said = {UNDRAWN: LINK_FAILURE,
                            NO_SEA_BORDER: "fra.geo.json: no position: the map has no sea border\n"}
                    self.assertEqual(viewer.stderr(), said.get(outcome, ""))
                    lines = viewer.stdout().splitlines()
                    self.assertTrue(in_order(expected, lines),
                                    "expected, in order: %r\nprinted: %r" % (expected, lines))


class ScalesPastFloatRange(ViewerTestCase):
    """Up multiplies the heights by 1.5 each frame: from 1, float would
    overflow to infinity after 219 frames; Right does the same to the greys.
    Each scale stops at 2^32 instead (54 steps from 1, to 1.5^54), so the
    opposite key held for 77 frames (1.5^54 * 0.75^77 = 0.77) brings the
    picture back close to the start. Held 6 frames past the bound, a scale
    that went on growing would come back at 1.5^6 = 11 times that, far from
    the start; nothing changes after the bound, so holding longer proves no
    more."""

    FRAMES = 60    # the bound after 54, and 6 frames on it
    BACK = 77      # frames of the opposite key back to about 1
    TIMEOUT = 120  # seconds for FRAMES frames under software rendering

    def hold(self, viewer, key, frames):
        key_down(viewer, key)
        try:
            wait_frames(viewer, frames_shown(viewer) + frames, self.TIMEOUT)
        finally:
            key_up(viewer, key)

    def shown(self, viewer):
        """A screenshot once the frames after the last key are drawn."""
        wait_frames(viewer, frames_shown(viewer) + 5, self.TIMEOUT)
        return viewer.screenshot()

    def test_held_keys_stop_at_the_bound_and_the_opposite_keys_come_back(self):
        folder = make_run_folder("alps")
        viewer = Viewer(folder, env=counting_frames(folder))
        viewer.wait_window()
        try:
            start = self.shown(viewer)
            self.assertGreater(start.fraction(is_sea), 0.1)
            for key, opposite in (("Up", "Down"), ("Right", "Left")):
                with self.subTest(key):
                    self.hold(viewer, key, self.FRAMES)
                    at_bound = self.shown(viewer)
                    self.hold(viewer, opposite, self.BACK)
                    back = self.shown(viewer)
                    away = at_bound.difference(start)
                    self.assertGreater(away, 0.02, "%s held changes the picture" % key)
                    self.assertLess(back.difference(start), away / 4,
                                    "%s held brings the picture back" % opposite)
                    self.assertGreater(back.fraction(is_sea), 0.1)
        finally:
            viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0)
        self.assertEqual(viewer.stderr(), "")


class ClosedStandardDescriptors(ViewerTestCase):
    """A descriptor 0, 1 or 2 left closed would be taken by the next file or
    socket opened: the X server's connection, from which the wait for a key
    after a missing vertex shader would read the window's events. The viewer
    gives each one to /dev/null first."""

    def test_closed_descriptors_are_on_dev_null_and_the_viewer_goes_on(self):
        for closed in ((0,), (1, 2), (0, 1, 2)):
            with self.subTest(closed=closed):
                folder = make_run_folder("alps")
                os.remove(os.path.join(folder, VERTEX_SHADER))
                viewer = Viewer(folder, env=counting_frames(folder), closed=closed)
                viewer.wait_window()
                wait_frames(viewer, 3, 60)  # no wait on standard input
                for fd in closed:
                    self.assertEqual(os.readlink("/proc/%d/fd/%d" % (viewer.process.pid, fd)),
                                     "/dev/null", "descriptor %d" % fd)
                viewer.key("Escape")
                self.assertEqual(viewer.wait_exit(), 0)
                if 1 not in closed:
                    self.assertTrue(viewer.stdout().endswith(cannot_open(VERTEX_SHADER) + "\n"),
                                    viewer.stdout())


if __name__ == "__main__":
    unittest.main()
