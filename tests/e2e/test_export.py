"""End-to-end tests of relief-export png: the same picture as the viewer's
window, pixel for pixel within a small tolerance, at the first frame and after
keys held for exact frame counts, in the square and in the true shape; the
true shape's width over height, tall and wide; headless for real (no DISPLAY, and no
connection to an X server even when DISPLAY names one); sizes up to and past
the GL's limit, drawn in tiles; the border cells never in sight; the land
framed whole, by default and with --fit beside the camera options, tall,
wide and small at any shape of picture; and a table of bad
invocations, each with its exit status, its one line on standard error and no
file left behind (signals while writing: test_output_files)."""

import math
import os
import socket
import subprocess
import sys
import unittest

import numpy

from viewer_harness import (DATA, DATA_FILES, GLFW_KEY_E, GLFW_KEY_UP, SHADERS, VIEWER,
                            WINDOW_TIMEOUT, Picture, Viewer, ViewerTestCase, counting_frames,
                            land_span, make_run_folder, settled, wait_frames)

EXPORT = os.environ["RELIEF_EXPORT"]
EXPORT_TIMEOUT = 120  # seconds for one picture (software rendering of 4096 x 4096)

LEVELS = 8           # a pixel differs when one of its channels differs by more
MOST_DIFFERING = 0.005  # the share of such pixels allowed between viewer and export


def export(arguments, cwd, env=None):
    """Runs relief-export with `arguments` in `cwd`; env: changes to the
    environment, None removing a variable."""
    run_env = dict(os.environ)
    for name, value in (env or {}).items():
        if value is None:
            run_env.pop(name, None)
        else:
            run_env[name] = value
    return subprocess.run([EXPORT, *arguments], cwd=cwd, env=run_env, capture_output=True,
                          text=True, timeout=EXPORT_TIMEOUT)


def read_picture(path):
    with open(path, "rb") as f:
        return Picture(f.read())


def differing(a, b):
    """The share of pixels of which some channel differs by more than LEVELS,
    and the share that differ at all."""
    if a.pixels.shape != b.pixels.shape:
        raise AssertionError("sizes differ: %s and %s" % (a.pixels.shape, b.pixels.shape))
    change = numpy.abs(a.pixels - b.pixels).max(axis=2)
    return float(numpy.mean(change > LEVELS)), float(numpy.mean(change > 0))


def png_size(path):
    """Width and height from the PNG's header."""
    with open(path, "rb") as f:
        header = f.read(24)
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


NO_DISPLAY = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "XAUTHORITY": None}


class SameAsTheViewer(ViewerTestCase):
    """A viewer screenshot and an export of the same data and view, both at
    the window's 2560 x 1600, both on Mesa's software renderer."""

    def compare(self, what, held_keys, export_arguments, viewer_arguments=()):
        folder = make_run_folder(files=DATA_FILES())
        env = counting_frames(folder)
        if held_keys:
            env["RELIEF_HELD_KEYS"] = ",".join("%d:%d" % pair for pair in held_keys)
        viewer = Viewer(folder, env=env, command=[VIEWER, *viewer_arguments])
        viewer.wait_window()
        frames = max([count for _, count in held_keys] + [1])
        # Software rendering of the full window: a few frames a second at best.
        wait_frames(viewer, frames + 1, WINDOW_TIMEOUT + 2 * frames)
        shot = settled(viewer)
        viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0)

        result = export(["png", "export.png", "--size", "2560x1600", *export_arguments], folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        picture = read_picture(os.path.join(folder, "export.png"))
        share, any_change = differing(shot, picture)
        print("\nviewer vs export, %s: %.4f %% of pixels differ by more than %d levels, "
              "%.4f %% at all" % (what, 100 * share, LEVELS, 100 * any_change), file=sys.stderr)
        self.assertLessEqual(share, MOST_DIFFERING, what)
        return shot, picture

    def test_first_frame(self):
        self.compare("first frame", [], ["--square"])

    def test_first_frame_in_the_true_shape(self):
        shot, _ = self.compare("first frame, true shape", [], ["--viewer-frame"],
                               ["--true-shape"])
        folder = make_run_folder(shaders=False)
        square = export(["png", "square.png", "--size", "2560x1600", "--data", DATA,
                         "--shaders", SHADERS, "--square"], folder)
        self.assertEqual(square.returncode, 0, square.stderr)
        self.assertGreater(differing(shot, read_picture(os.path.join(folder, "square.png")))[0],
                           20 * MOST_DIFFERING, "the true shape is not the square")

    def test_c_steps_through_the_colour_schemes_and_back(self):
        folder = make_run_folder(files=DATA_FILES())
        viewer = Viewer(folder, env=counting_frames(folder))
        viewer.wait_window()
        wait_frames(viewer, 2, WINDOW_TIMEOUT)
        first = settled(viewer)
        shots = {}
        for scheme in ("terrain", "cividis", "population"):
            viewer.key("c")
            shots[scheme] = settled(viewer)
        viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0)
        self.assertIn("colours: terrain\ncolours: cividis\ncolours: population\n", viewer.stdout())
        for scheme in ("terrain", "cividis"):
            result = export(["png", scheme + ".png", "--size", "2560x1600", "--colours", scheme,
                             "--square"],
                            folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            share, _ = differing(shots[scheme], read_picture(os.path.join(folder, scheme + ".png")))
            self.assertLessEqual(share, MOST_DIFFERING, scheme)
        self.assertEqual(differing(shots["population"], first), (0.0, 0.0), "back to the start")

    def test_after_up_held_3_frames_and_e_4_frames(self):
        # Four frames of E turn the view far enough for the tolerance to tell the
        # turn apart (a third of the pixels change), so an export that turned less,
        # more or the other way would fail the comparison.
        shot, picture = self.compare("Up 3 frames, E 4 frames",
                                     [(GLFW_KEY_UP, 3), (GLFW_KEY_E, 4)],
                                     ["--up", "3", "--turn", "4", "--square"])
        folder = make_run_folder(shaders=False)
        unturned = export(["png", "unturned.png", "--size", "2560x1600", "--data", DATA,
                           "--shaders", SHADERS, "--up", "3", "--square"], folder)
        self.assertEqual(unturned.returncode, 0, unturned.stderr)
        self.assertGreater(differing(shot, read_picture(os.path.join(folder, "unturned.png")))[0],
                           20 * MOST_DIFFERING, "the turn alone changes the view measurably")


class Headless(unittest.TestCase):
    """Runs without any X server."""

    def test_without_display_a_valid_picture_of_the_asked_size(self):
        folder = make_run_folder(files=DATA_FILES())
        result = export(["png", "out.png", "--size", "640x400"], folder, env=NO_DISPLAY)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "", "nothing on standard output")
        self.assertNotIn("City File read", result.stderr, "readData's lines only with --verbose")
        for stage in ("offscreen context: ", "tessellated: 18918 cells", "mesh built: ",
                      "rendered 640x400 with 4 samples", "written out.png"):
            self.assertIn(stage, result.stderr)
        path = os.path.join(folder, "out.png")
        check = subprocess.run(["pngcheck", path], capture_output=True, text=True, timeout=30)
        self.assertEqual(check.returncode, 0, check.stdout)
        self.assertEqual(png_size(path), (640, 400))
        self.assertGreater(read_picture(path).fraction(lambda r, g, b: b > r + 30), 0.3,
                           "the sea around the map")

    def test_verbose_adds_the_data_preparations_lines_on_standard_error(self):
        folder = make_run_folder(files=DATA_FILES())
        result = export(["png", "out.png", "--size", "64x40", "--verbose"], folder,
                        env=NO_DISPLAY)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertIn("City File read !15270 / 10000000", lines)
        self.assertIn("Linking program", lines)

    def test_a_border_file_without_a_position_is_said_without_verbose(self):
        folder = make_run_folder("alps", files={"fra.geo.json": "hello"})
        result = export(["png", "out.png", "--size", "64x40"], folder, env=NO_DISPLAY)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("fra.geo.json: no position: the map has no sea border\n", result.stderr)

    def test_a_display_named_is_never_contacted(self):
        # A listening socket where DISPLAY points: an X client would connect to it.
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(server.close)
        server.bind(("127.0.0.1", 0))
        server.listen(8)
        port = server.getsockname()[1]
        if port < 6000:
            self.skipTest("no free port at 6000 or above for a display number")
        folder = make_run_folder(files=DATA_FILES())
        result = export(["png", "out.png", "--size", "320x200"], folder,
                        env={"DISPLAY": "127.0.0.1:%d" % (port - 6000)})
        self.assertEqual(result.returncode, 0, result.stderr)
        server.setblocking(False)
        with self.assertRaises(BlockingIOError, msg="relief-export connected to the display"):
            server.accept()
        self.assertEqual(png_size(os.path.join(folder, "out.png")), (320, 200))

    def test_4096_square_works(self):
        folder = make_run_folder(files=DATA_FILES())
        result = export(["png", "big.png", "--size", "4096x4096"], folder, env=NO_DISPLAY)
        self.assertEqual(result.returncode, 0, result.stderr)
        path = os.path.join(folder, "big.png")
        check = subprocess.run(["pngcheck", path], capture_output=True, text=True, timeout=60)
        self.assertEqual(check.returncode, 0, check.stdout)
        self.assertEqual(png_size(path), (4096, 4096))


class NothingBelowTheSea(unittest.TestCase):
    """The shipped border alone: every cell sinks below the sea, so a picture
    holds sea and black only. The outer cells reach past the sea's rim; they
    used to show past it as coloured sheets from far, from low, and even at
    the start distance at a low tilt or with the relief flattened."""

    VIEWS = [
        ("the wheel fully back", ["--zoom", "-20"]),
        ("the wheel back, from 85 degrees", ["--zoom", "-20", "--tilt", "1000"]),
        ("the wheel back, from 5 degrees", ["--zoom", "-20", "--tilt", "-1000"]),
        ("the wheel back, from 5 degrees, turned", ["--zoom", "-20", "--tilt", "-1000",
                                                    "--turn", "256"]),
        ("the wheel back, from above, turned", ["--zoom", "-20", "--tilt", "1000", "--turn", "256"]),
        ("the start distance at 20 degrees", ["--turn", "569", "--tilt", "-23"]),
        ("the start distance from 5 degrees, flattened", ["--tilt", "-1000", "--down", "20"]),
        ("the wheel forward, from 5 degrees", ["--zoom", "20", "--tilt", "-1000", "--turn", "700"]),
    ]

    def test_every_view_at_the_bounds(self):
        folder = make_run_folder(files={"fra.geo.json": DATA_FILES()["fra.geo.json"]})
        for what, arguments in self.VIEWS:
            with self.subTest(what):
                result = export(["png", "view.png", "--size", "480x300", *arguments], folder,
                                env=NO_DISPLAY)
                self.assertEqual(result.returncode, 0, result.stderr)
                picture = read_picture(os.path.join(folder, "view.png"))
                self.assertGreater(picture.fraction(lambda r, g, b: b > 20), 0.02, "sea in view")
                self.assertEqual(picture.fraction(lambda r, g, b: numpy.maximum(r, g) > 8,
                                                  step=1), 0.0, "no coloured sheet")


# Bad invocations: arguments after "png", files of the run folder, the status
# and the last line of standard error (the lines before it are progress).
MALFORMED_TOWNS = "id;name;altitude;dept;lon;lat;population;scale\n1;A;100;1;0.1;abc;10;20\n"
# Five towns of the shipped table, two of them moved off the Earth (found by
# probing: they used to squeeze the other cells into a corner at (0, 0)).
TOWNS_OFF_THE_EARTH = ("h\n;;231;;0.0240243;0.7890346;608;11.8\n;;26;;-271592;0;999;11.8\n"
                       ";;139;;0.0205841;78613305;1060;11.8\n;;328;;0.0513752;0.8124878;748;11.8\n"
                       ";;73;;-0.012877;0.7675349;1223;11.8\n")
with open(os.path.join(DATA, "fra.geo.json")) as shipped:
    BORDER_CUT_IN_A_NUMBER = shipped.read()[:20000]  # ends in "[4.851,43.3"
BAD = [
    ("unknown option", ["out.png", "--frob"], {}, 2,
     "The following argument was not expected: --frob (see --help)"),
    ("empty size", ["out.png", "--size", "0x10"], {}, 2,
     "--size: 0x10 is not WIDTHxHEIGHT in whole pixels from 1 up, such as 2560x1600 "
     "(see --help)"),
    ("size not a size", ["out.png", "--size", "abc"], {}, 2,
     "--size: abc is not WIDTHxHEIGHT in whole pixels from 1 up, such as 2560x1600 "
     "(see --help)"),
    ("negative frames", ["out.png", "--up", "-1"], {}, 2,
     "--up: not a whole number from 0 up: -1 (see --help)"),
    ("negative turn", ["out.png", "--turn", "-200"], {}, 2,
     "--turn: not a whole number from 0 up: -200 (see --help)"),
    ("a turn past a hundred full turns", ["out.png", "--turn", "204801"], {}, 2,
     "--turn: more than a hundred full turns, at most 204800: 204801 (see --help)"),
    ("no output named", [], {}, 2, "OUT.png is required (see --help)"),
    ("a fit and a zoom", ["out.png", "--fit", "--zoom", "2"], {}, 2,
     "--zoom excludes --fit (see --help)"),
    ("a fit and the viewer's frame", ["out.png", "--viewer-frame", "--fit"], {}, 2,
     "--fit excludes --viewer-frame (see --help)"),
    ("size past the limit", ["out.png", "--size", "1000000x10"], {}, 2,
     "--size 1000000x10: past the largest picture, 32768 pixels a side"),
    ("a side one past the largest poster", ["out.png", "--size", "64x32769"], {}, 2,
     "--size 64x32769: past the largest picture, 32768 pixels a side"),
    ("a side past any integer", ["out.png", "--size", "99999999999999999999x1"], {}, 2,
     "--size 99999999999999999999x1: past the largest picture, 32768 pixels a side"),
    ("samples of minus zero", ["out.png", "--samples", "-0"], {}, 2,
     "--samples: not a whole number from 0 up: -0 (see --help)"),
    ("a hexadecimal count", ["out.png", "--up", "0x10"], {}, 2,
     "--up: not a whole number from 0 up: 0x10 (see --help)"),
    ("\"-\" for the output", ["-"], {}, 2,
     'OUT.png: "-" is not a file name: relief-export writes files, not standard output '
     "(see --help)"),
    ("samples past the limit", ["out.png", "--samples", "1000"], {}, 2,
     "--samples 1000: past the limit of this OpenGL, "),
    ("missing data folder", ["out.png", "--data", "nowhere"], {}, 1,
     "data folder nowhere: No such file or directory"),
    ("output in a missing folder", ["nowhere/out.png"], {}, 1,
     "nowhere/out.png: cannot be written: No such file or directory"),
    ("output names a folder", ["taken"], {"taken/file": ""}, 1,
     "taken: cannot be written: Is a directory"),
    ("malformed town table", ["out.png"], {"villes.csv": MALFORMED_TOWNS}, 1,
     'villes.csv: row 1, field 6: no number in "abc"'),
    ("a town off the Earth", ["out.png"], {"villes.csv": TOWNS_OFF_THE_EARTH}, 1,
     "villes.csv: row 2, field 5: -271592 is not a longitude in radians"),
    ("a border file cut inside a number", ["out.png"], {"fra.geo.json": BORDER_CUT_IN_A_NUMBER},
     1, "fra.geo.json: position 1173: position cut short by the end of the file"),
    ("the output is the town table", ["villes.csv"], {}, 1, "villes.csv: is an input of this run"),
    ("no data at all", ["out.png"], {"villes.csv": None, "fra.geo.json": None}, 1,
     "no site: neither villes.csv nor fra.geo.json gave a position"),
    ("missing shader folder", ["out.png", "--shaders", "nowhere"], {}, 1,
     "nowhere: no SimpleVertexShader54.vertexshader and "
     "SimpleFragmentShader54.fragmentshader there"),
    ("shaders that do not link", ["out.png"],
     {"SimpleFragmentShader54.fragmentshader": "#version 330 core\nvoid main() { oops }\n"}, 1,
     "the shader program did not link: the map cannot be drawn"),
]


class FitFramesTheLand(unittest.TestCase):
    """The land framed whole, by default and with --fit from other turns and
    tilts and in the square, on a tall strip of land, a wide one and a small
    island off the middle, at three shapes of picture: the land off every
    edge, and across or down it spans nearly the whole picture (the fit
    leaves 2.5 % on each side)."""

    FIXTURES = ("fit_tall_strip", "fit_wide_strip", "fit_small_island")
    SIZES = ("640x400", "240x720", "900x225")
    VIEWS = ([], ["--fit", "--turn", "512", "--tilt", "60"],
             ["--fit", "--turn", "1400", "--tilt", "-80"], ["--square", "--fit"])

    def test_each_land_framed_at_every_size_and_view(self):
        folder = make_run_folder(shaders=False)
        for fixture in self.FIXTURES:
            data = os.path.join(os.environ["RELIEF_FIXTURES"], fixture)
            for size in self.SIZES:
                for view in self.VIEWS:
                    with self.subTest(fixture=fixture, size=size, view=view):
                        result = export(["png", "fit.png", "--size", size, "--data", data,
                                         "--shaders", SHADERS, *view], folder,
                                        env=NO_DISPLAY)
                        self.assertEqual(result.returncode, 0, result.stderr)
                        self.assertIn("relief-export: camera fitted to the land (",
                                      result.stderr)
                        span = land_span(read_picture(os.path.join(folder, "fit.png")))
                        self.assertIsNotNone(span, "land in the picture")
                        left, right, top, bottom = span
                        for edge in (left, 1 - right, top, 1 - bottom):
                            self.assertGreaterEqual(edge, 0.01, "off the edges: %s" % (span,))
                        self.assertGreaterEqual(max(right - left, bottom - top), 0.9,
                                                "spans the picture: %s" % (span,))

    def test_in_the_viewers_frame_the_tall_strip_runs_off_the_picture(self):
        # The same strip in the viewer's first frame: its near end is cut off
        # at the bottom, which is what the fit is for.
        folder = make_run_folder(shaders=False)
        data = os.path.join(os.environ["RELIEF_FIXTURES"], "fit_tall_strip")
        result = export(["png", "first.png", "--size", "640x400", "--data", data, "--shaders",
                         SHADERS, "--viewer-frame"], folder, env=NO_DISPLAY)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("fitted", result.stderr)
        _, _, _, bottom = land_span(read_picture(os.path.join(folder, "first.png")))
        self.assertEqual(bottom, 1.0)

    def test_no_land_above_the_sea_leaves_the_first_frame(self):
        # Every town at 0 m: nothing stands above the sea, the fit says so and
        # the picture is the unfitted one.
        with open(os.path.join(os.environ["RELIEF_FIXTURES"], "alps", "villes.csv")) as f:
            rows = f.read().splitlines()
        flat = [rows[0]] + [";".join(r.split(";")[:2] + ["0"] + r.split(";")[3:])
                            for r in rows[1:]]
        folder = make_run_folder("alps", files={"villes.csv": "\n".join(flat) + "\n"})
        pictures = []
        for name, extra in (("fit.png", []), ("plain.png", ["--viewer-frame"])):
            result = export(["png", name, "--size", "320x200", *extra], folder, env=NO_DISPLAY)
            self.assertEqual(result.returncode, 0, result.stderr)
            pictures.append(read_picture(os.path.join(folder, name)).pixels)
            if not extra:
                self.assertIn("relief-export: no land stands above the sea to frame; the camera "
                              "stays as it is", result.stderr)
        self.assertTrue(numpy.array_equal(*pictures))


def towns_ratio(folder):
    """East-west over north-south of the box of the towns above the sea, on
    the ground: the longitude span times the cosine of the middle latitude,
    over the latitude span (radians, from villes.csv)."""
    lons, lats = [], []
    with open(os.path.join(folder, "villes.csv")) as towns:
        next(towns)
        for row in towns:
            fields = row.split(";")
            if float(fields[2]) > 0:
                lons.append(float(fields[4]))
                lats.append(float(fields[5]))
    middle = (min(lats) + max(lats)) / 2
    return math.cos(middle) * (max(lons) - min(lons)) / (max(lats) - min(lats))


class TrueShape(unittest.TestCase):
    """Seen from above, the land's width over height in the picture is the
    towns' on the ground: a strip five times as long as wide, one six times
    as wide as long, and the shipped France. In the square both strips come
    out far from it, which shows that the measure tells them apart."""

    CASES = [("fit_tall_strip", True), ("fit_wide_strip", True), (None, False)]

    def test_width_over_height_from_above(self):
        folder = make_run_folder(shaders=False)
        for fixture, square_differs in self.CASES:
            data = DATA if fixture is None else os.path.join(os.environ["RELIEF_FIXTURES"],
                                                             fixture)
            true_ratio = towns_ratio(data)
            for shape in ([], ["--square"]):
                with self.subTest(fixture=fixture, shape=shape):
                    result = export(["png", "above.png", "--size", "1000x1000", "--data", data,
                                     "--shaders", SHADERS, "--tilt", "1000", "--fit", *shape],
                                    folder, env=NO_DISPLAY)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    left, right, top, bottom = land_span(read_picture(
                        os.path.join(folder, "above.png")))
                    ratio = (right - left) / (bottom - top)
                    off = abs(ratio / true_ratio - 1)
                    if not shape:
                        self.assertLess(off, 0.05, "%.4f in the picture, %.4f on the ground"
                                        % (ratio, true_ratio))
                    elif square_differs:
                        self.assertGreater(off, 0.3, "the square stretches it")


class BadInvocations(unittest.TestCase):

    def test_each_gives_its_status_one_line_and_no_file(self):
        for what, arguments, files, status, message in BAD:
            with self.subTest(what):
                folder = make_run_folder(files=DATA_FILES())
                for name, content in files.items():
                    path = os.path.join(folder, name)
                    if content is None:
                        os.remove(path)
                    else:
                        os.makedirs(os.path.dirname(path), exist_ok=True)
                        with open(path, "w") as f:
                            f.write(content)
                before = sorted(os.listdir(folder))
                command = ["png", *arguments]
                if "--size" not in arguments:
                    command += ["--size", "64x40"]  # small: some fail only once it is drawn
                result = export(command, folder, env=NO_DISPLAY)
                self.assertEqual(result.returncode, status, result.stderr)
                lines = result.stderr.splitlines()
                self.assertTrue(lines, "a line on standard error")
                self.assertTrue(lines[-1].startswith(message), lines[-1])
                self.assertTrue(all(line.startswith("relief-export: ") for line in lines[:-1]),
                                "one line of error, after progress lines only: %s" % lines)
                self.assertEqual(sorted(os.listdir(folder)), before, "no file left behind")

    def test_an_unknown_subcommand_is_named(self):
        for arguments in (["jpg"], ["jpg", "out.jpg", "--data", DATA], ["PNG", "out.png"]):
            with self.subTest(arguments=arguments):
                folder = make_run_folder(shaders=False)
                result = export(arguments, folder, env=NO_DISPLAY)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stderr,
                                 'unknown subcommand "%s": png, video, glb, stl or html\n'
                                 % arguments[0])
                self.assertEqual(os.listdir(folder), [])

    def test_counts_are_decimal(self):
        # 010 used to be octal 8: --turn 010 gave the picture of --turn 8.
        folder = make_run_folder(shaders=False)
        for name, turn in [("leading-zero.png", "010"), ("ten.png", "10"), ("eight.png", "8")]:
            result = export(["png", name, "--size", "320x200", "--turn", turn, "--data", DATA,
                             "--shaders", SHADERS], folder, env=NO_DISPLAY)
            self.assertEqual(result.returncode, 0, result.stderr)
        pictures = [read_picture(os.path.join(folder, name)).pixels
                    for name in ("leading-zero.png", "ten.png", "eight.png")]
        self.assertTrue(numpy.array_equal(pictures[0], pictures[1]), "010 is ten")
        self.assertFalse(numpy.array_equal(pictures[0], pictures[2]), "not eight")

    def test_help_lists_every_option_with_its_default(self):
        result = export(["png", "--help"], make_run_folder(), env=NO_DISPLAY)
        self.assertEqual(result.returncode, 0, result.stderr)
        for shown in ("--size WxH=2560x1600", "--samples", "=4", "--up", "--down", "--left",
                      "--right", "--turn", "--tilt", "--zoom", "--fit", "--viewer-frame", "--square",
                      "--data DIR=.", "--shaders DIR",
                      "--verbose", "OUT.png"):
            self.assertIn(shown, result.stdout)


if __name__ == "__main__":
    unittest.main()
