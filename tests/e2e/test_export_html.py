"""End-to-end tests of `relief-export html` in a real browser: Debian's
headless Chromium, drawing WebGL with its software renderer, opens the page of
the shipped data from a file:// address and draws the land (the land's
colours across the picture, where `relief-export png` of the same view and
shape has them, framed whole at the window's own shape), says no error or
warning, turns the map under a drag of the mouse or a finger, brings it
nearer by the wheel or two fingers, pans it with the right button, and loads
nothing from outside the page. A border whose name is hostile HTML is the
page's title as text, and one that would reorder the line or is not UTF-8 is
replaced there and escaped on the terminal. Bad invocations (a three.js
package that is not the pinned release among them) end with their line and
status, and leave no file."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

import numpy
from PIL import Image

from chromium_page import Browser
from viewer_harness import Picture, is_relief, is_sea, land_span

EXPORT = os.environ["RELIEF_EXPORT"]
DATA = os.environ["RELIEF_DATA"]
FIXTURES = os.environ["RELIEF_FIXTURES"]
THREE = os.environ["RELIEF_THREE"]  # the pinned three.js package that scripts/setup installs
TIMEOUT = 120  # seconds for one run of relief-export
WIDTH, HEIGHT = 800, 500  # the browser's page, in pixels
DRAWN = "document.body && document.body.dataset.state === 'drawn'"
# Markup, quotes, an entity, a marker of the page's template and a comment's
# start; no "[", which would move the viewer's start into the name.
HOSTILE_NAME = ("</title><script>document.title='taken'</script><b>&amp; \"quoted\" 'single' "
                "@GLB@ <!--")


def export(*args, cwd=None):
    return subprocess.run([EXPORT, *args], capture_output=True, text=True, timeout=TIMEOUT,
                          cwd=cwd)


def relief(image):
    """Where an RGB picture shows land: not sea, not the black beyond it."""
    pixels = numpy.asarray(image, dtype=numpy.int16)
    return is_relief(pixels[:, :, 0], pixels[:, :, 1], pixels[:, :, 2])


def sea(image):
    pixels = numpy.asarray(image, dtype=numpy.int16)
    return is_sea(pixels[:, :, 0], pixels[:, :, 1], pixels[:, :, 2])


def changed(a, b):
    """The share of pixels that differ clearly between two pictures."""
    return float((numpy.abs(numpy.asarray(a, dtype=numpy.int16) -
                            numpy.asarray(b, dtype=numpy.int16)).max(axis=2) > 24).mean())


def land_row(image):
    """The mean row of the land's pixels."""
    return float(numpy.nonzero(relief(image))[0].mean())


def overlap(a, b):
    """Intersection over union of two masks."""
    return float((a & b).sum()) / max(1, float((a | b).sum()))


class HtmlPage(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="relief-html-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.browser = Browser(WIDTH, HEIGHT)
        cls.addClassCleanup(cls.browser.close)

    def page(self, name, *args, data=DATA):
        """Writes the page of `data` with `args` and returns its path."""
        path = os.path.join(self.folder, name)
        run = export("html", path, "--data", data, *args)
        self.assertEqual(run.returncode, 0, run.stderr)
        return path

    def picture(self, name, *args, data=DATA, size=(WIDTH, HEIGHT)):
        """relief-export png of `data`, at the browser's size unless another is given."""
        path = os.path.join(self.folder, name)
        run = export("png", path, "--data", data, "--size", "%dx%d" % size, *args)
        self.assertEqual(run.returncode, 0, run.stderr)
        return Image.open(path).convert("RGB")

    def open(self, path):
        self.browser.open("file://" + path, DRAWN)
        self.browser.frames()

    def test_the_shipped_map_draws_turns_and_stays_under_25_mb(self):
        path = self.page("france.html")
        self.assertLess(os.path.getsize(path), 25_000_000)
        self.open(path)
        first = self.browser.screenshot()
        self.assertEqual(first.size, (WIDTH, HEIGHT))
        land = relief(first)
        self.assertGreater(land.mean(), 0.25, "the land covers the middle of the page")
        self.assertGreater(sea(first).mean(), 0.2, "the sea around it")
        # Land colours, not one flat colour: the towns' greys and tints vary.
        colours = numpy.asarray(first)[land]
        self.assertGreater(len(numpy.unique(colours // 16, axis=0)), 50)

        self.browser.drag((WIDTH // 2, HEIGHT // 2), (WIDTH // 2 + 200, HEIGHT // 2))
        self.browser.frames()
        turned = self.browser.screenshot()
        self.assertGreater(changed(first, turned), 0.3, "the drag turns the map")
        self.assertGreater(relief(turned).mean(), 0.25, "and the land still shows")
        self.assertEqual(self.browser.problems(), [])

    def test_the_wheel_zooms_the_right_button_pans_and_fingers_do_both(self):
        middle = (WIDTH // 2, HEIGHT // 2)
        self.open(self.page("france.html"))
        pictures = [self.browser.screenshot()]
        steps = []  # (what, the picture before, the picture after)

        def step(what, act):
            act()
            self.browser.frames()
            pictures.append(self.browser.screenshot())
            steps.append((what, pictures[-2], pictures[-1]))

        step("wheel forward", lambda: self.browser.wheel(*middle, -400))
        step("right button down", lambda: self.browser.drag(
            middle, (WIDTH // 2, HEIGHT // 2 + 100), button="right", steps=2))
        self.browser.touch_screen()
        self.addCleanup(self.browser.touch_screen, False)
        step("one finger", lambda: self.browser.touch(
            [middle], [(WIDTH // 2 + 200, HEIGHT // 2)], steps=2))
        step("two fingers apart", lambda: self.browser.touch(
            [(WIDTH // 2 - 100, HEIGHT // 2), (WIDTH // 2 + 100, HEIGHT // 2)],
            [(WIDTH // 2 - 180, HEIGHT // 2), (WIDTH // 2 + 180, HEIGHT // 2)], steps=2))
        for what, before, after in steps:
            with self.subTest(what):
                self.assertGreater(changed(before, after), 0.2, "the picture moves")
        (_, before, nearer), (_, _, panned), _, (_, spread_from, spread) = steps
        self.assertGreater(relief(nearer).mean(), relief(before).mean() * 1.1,
                           "the land nearer, larger")
        self.assertGreater(land_row(panned), land_row(nearer) + 40, "the land follows the cursor down")
        self.assertGreater(relief(spread).mean(), relief(spread_from).mean() * 1.1,
                           "spread fingers bring the land nearer")
        self.assertEqual(self.browser.problems(), [])

    def test_the_first_view_is_the_viewers(self):
        # The start view in the true shape and in the square, one from the
        # north-west, higher, lower and nearer, and a strip five times as long
        # as wide in its true shape.
        strip = os.path.join(FIXTURES, "fit_tall_strip")
        for args, data in (([], DATA), (["--square"], DATA),
                           (["--turn", "1280", "--up", "2", "--tilt", "-60", "--zoom", "3"], DATA),
                           ([], strip)):
            with self.subTest(args=args, data=data):
                self.open(self.page("view.html", *args, data=data))
                shot = relief(self.browser.screenshot())
                drawn = relief(self.picture("view.png", *args, data=data))
                self.assertGreater(overlap(shot, drawn), 0.85,
                                   "the page's land stands where the viewer's does")
                self.assertEqual(self.browser.problems(), [])

    def test_framed_whole_at_the_windows_own_shape(self):
        # A strip six times as wide as long in a window taller than wide: the
        # page fits its first view to the window, as png fits a picture of
        # that shape, the strip across nearly all of it.
        width, height = 400, 720
        strip = os.path.join(FIXTURES, "fit_wide_strip")
        browser = Browser(width, height)
        self.addCleanup(browser.close)
        browser.open("file://" + self.page("tall.html", data=strip), DRAWN)
        browser.evaluate("document.querySelector('h1').style.display = 'none'")
        browser.frames()
        picture = browser.screenshot()
        shot = relief(picture)
        drawn = relief(self.picture("tall.png", data=strip, size=(width, height)))
        self.assertGreater(overlap(shot, drawn), 0.85, "the page's land stands where png's does")
        left, right, _, _ = land_span(Picture(picture))
        self.assertGreater(left, 0.01, "off the left edge")
        self.assertLess(right, 0.99, "off the right edge")
        self.assertGreater(right - left, 0.9, "and across nearly all of it")
        self.assertEqual(browser.problems(), [])

    def test_a_hostile_border_name_is_the_title_as_text(self):
        data = os.path.join(self.folder, "hostile")
        shutil.copytree(os.path.join(FIXTURES, "alps"), data)
        border = os.path.join(data, "fra.geo.json")
        with open(border, encoding="utf-8") as f:
            collection = json.load(f)
        collection["features"][0]["properties"]["name"] = HOSTILE_NAME
        with open(border, "w", encoding="utf-8") as f:
            f.write(json.dumps(collection, separators=(",", ":")))
        self.open(self.page("hostile.html", data=data))
        self.assertEqual(self.browser.evaluate("document.title"), HOSTILE_NAME)
        self.assertEqual(self.browser.evaluate("document.querySelector('h1').textContent"),
                         HOSTILE_NAME)
        self.assertEqual(self.browser.evaluate("document.scripts.length"), 4,
                         "the page's own scripts and no other")
        self.assertGreater(relief(self.browser.screenshot()).mean(), 0.05)
        self.assertEqual(self.browser.problems(), [])

    def test_names_that_would_reorder_or_break_the_title_are_replaced(self):
        # A right-to-left override in the border's name; a data folder named
        # in bytes that are not UTF-8, whose name is the title of a border
        # without one.
        named = os.path.join(self.folder, "named")
        shutil.copytree(os.path.join(FIXTURES, "alps"), named)
        border = os.path.join(named, "fra.geo.json")
        with open(border, encoding="utf-8") as f:
            collection = json.load(f)
        collection["features"][0]["properties"]["name"] = "Fr\u202eecnarF"
        with open(border, "w", encoding="utf-8") as f:
            f.write(json.dumps(collection, separators=(",", ":")))
        unnamed = os.path.join(os.fsencode(self.folder), b"caf\xe9")
        shutil.copytree(os.fsencode(os.path.join(FIXTURES, "alps")), unnamed)
        del collection["features"][0]["properties"]["name"]
        with open(os.path.join(unnamed, b"fra.geo.json"), "w", encoding="utf-8") as f:
            f.write(json.dumps(collection, separators=(",", ":")))
        for data, title, said in ((named, "Fr ecnarF", '"Fr\\u202eecnarF"'),
                                  (unnamed, "caf\ufffd", '"caf\\xe9"')):
            with self.subTest(title=title):
                path = os.path.join(self.folder, "title.html")
                run = subprocess.run([EXPORT, "html", path, "--data", data], capture_output=True,
                                     timeout=TIMEOUT)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn(b"titled " + said.encode(), run.stderr, "escaped on the terminal")
                self.open(path)
                self.assertEqual(self.browser.evaluate("document.title"), title)
                self.assertEqual(self.browser.problems(), [])

    def labels(self):
        """The page's labels that show: name -> (the dot's middle, the name's box)."""
        return {name: (tuple(dot), tuple(box)) for name, dot, box in self.browser.evaluate(
            "[...document.querySelectorAll('.town')].filter((e) => e.style.display !== 'none')"
            ".map((e) => { const d = e.getBoundingClientRect(), "
            "b = e.firstChild.getBoundingClientRect(); return [e.textContent, [d.x, d.y], "
            "[b.left, b.top, b.right, b.bottom]]; })")}

    def test_the_towns_names_stay_upright_apart_and_behind_the_mountain_hidden(self):
        four = os.path.join(FIXTURES, "towns_in_four_scripts")
        run = export("html", os.path.join(self.folder, "four.html"), "--data", four,
                     "--labels", "8")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("labels: the names of the 8 largest towns on the page; 1 left out whose "
                      'names no font holds whole: "𓂀𓃭"', run.stderr)
        scripts = {"Besançon", "Θεσσαλονίκη", "Новосибирск", "札幌市"}
        behind = "Derrière-le-Mont"
        # From the south the mountain hides the town behind it; from the north
        # (E's 1024 frames) it stands in front, and the small names that the
        # larger ones cover there go.
        for args, shown, hidden in (
                ([], scripts | {"Zielona Góra-Świnoujście", "Aiguille"}, {behind}),
                (["--turn", "1024"], scripts | {behind}, set())):
            with self.subTest(args=args):
                self.open(self.page("four.html", *args, "--labels", "8", data=four))
                labels = self.labels()
                self.assertLessEqual(shown, set(labels))
                self.assertFalse(hidden & set(labels), "hidden by the mountain")
                boxes = [box for _, box in labels.values()]
                for i, (x0, y0, x1, y1) in enumerate(boxes):
                    self.assertTrue(0 <= x0 < x1 <= WIDTH and 0 <= y0 < y1 <= HEIGHT)
                    for (u0, v0, u1, v1) in boxes[:i]:
                        self.assertTrue(x1 <= u0 or u1 <= x0 or y1 <= v0 or v1 <= y0,
                                        "no two labels overlap")
                self.assertEqual(self.browser.problems(), [])
        # Turned by a drag, the names follow their towns, upright: text of the
        # page moved, never turned.
        before = self.labels()
        self.browser.drag((WIDTH // 2, HEIGHT // 2), (WIDTH // 2 + 150, HEIGHT // 2 + 40))
        self.browser.frames()
        after = self.labels()
        moved = [name for name in set(before) & set(after) if before[name][0] != after[name][0]]
        self.assertGreater(len(moved), 3, "the labels follow the turning map")
        transforms = self.browser.evaluate(
            "[...document.querySelectorAll('.town span')].map((e) => getComputedStyle(e).transform)")
        for transform in transforms:
            a, b, c, d = (float(v) for v in transform[len("matrix("):-1].split(",")[:4])
            self.assertEqual((a, b, c, d), (1, 0, 0, 1), "upright, at its size")
        self.assertEqual(self.browser.problems(), [])

    def test_the_legend_measures_the_view_and_stands_apart(self):
        four = os.path.join(FIXTURES, "towns_in_four_scripts")
        # Farther, the page has sea in its corners; nearer, land everywhere.
        for options, unit_km, room in ((["--zoom", "-5"], 1.0, True),
                                       (["--miles", "--zoom", "2"], 1.609344, False)):
            with self.subTest(options=options):
                self.open(self.page("plain.html", *options, data=four))
                land = relief(self.browser.screenshot())
                self.open(self.page("legend.html", "--labels", "8", "--legend", *options,
                                    data=four))
                # The bar against Besançon and Θεσσαλονίκη, on the middle
                # latitude two degrees apart (157.25 km), where the page puts
                # their names' dots; 100 m above the sea, they stand nearer
                # the eye than the sea plane, where the bar is true, by 0.7 %.
                labels = self.labels()
                (x0, y0), (x1, y1) = labels["Besançon"][0], labels["Θεσσαλονίκη"][0]
                length, pixels = self.browser.evaluate(
                    "[+document.querySelector('.ruler').dataset.length, "
                    "+document.querySelector('.ruler').dataset.pixels]")
                bar = length * unit_km / pixels
                towns = 157.25 / ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5
                self.assertAlmostEqual(bar / towns, 1, delta=0.02)
                drawn = self.browser.evaluate(
                    "Math.round(document.querySelector('.ruler').getBoundingClientRect().width)")
                self.assertAlmostEqual(drawn, pixels + 3, delta=1.5, msg="its border outside")
                boxes = self.browser.evaluate(
                    "[...document.querySelectorAll('.panel, h1')].map((e) => { "
                    "const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; })")
                self.assertEqual(len(boxes), 3)
                for i, (x0, y0, x1, y1) in enumerate(boxes):
                    self.assertTrue(0 <= x0 < x1 <= WIDTH and 0 <= y0 < y1 <= HEIGHT)
                    if room and i > 0:  # the panels; the heading stands where the page has it
                        self.assertLess(land[round(y0):round(y1), round(x0):round(x1)].mean(),
                                        0.01, "over the sea, where the page has room")
                    for (u0, v0, u1, v1) in boxes[:i]:
                        self.assertTrue(x1 <= u0 or u1 <= x0 or y1 <= v0 or v1 <= y0)
                self.assertEqual(self.browser.problems(), [])
        # Turned, the arrow turns; the panels stay where they are.
        arrow = "getComputedStyle(document.querySelector('.north svg')).transform"
        panels = "[...document.querySelectorAll('.panel')].map((e) => e.style.transform).join()"
        before = self.browser.evaluate(arrow), self.browser.evaluate(panels)
        self.browser.drag((WIDTH // 2, HEIGHT // 2), (WIDTH // 2 + 200, HEIGHT // 2))
        self.browser.frames()
        self.assertNotEqual(self.browser.evaluate(arrow), before[0])
        self.assertEqual(self.browser.evaluate(panels), before[1])
        self.assertEqual(self.browser.problems(), [])

    def test_the_page_loads_nothing_from_outside(self):
        self.open(self.page("alps.html", data=os.path.join(FIXTURES, "alps")))
        self.assertEqual(self.browser.evaluate(
            "performance.getEntriesByType('resource').length"), 0)
        # Whatever the page would load is refused by its policy before any request.
        for load in ("const image = new Image(); image.src = 'file:///etc/hostname'; "
                     "document.body.append(image);",
                     "fetch('http://127.0.0.1:9/').catch(() => {});",
                     # default-src does not cover these two: the page names them.
                     "const form = document.createElement('form'); "
                     "form.action = 'http://127.0.0.1:9/'; document.body.append(form); "
                     "form.submit();",
                     "const base = document.createElement('base'); "
                     "base.href = 'http://127.0.0.1:9/'; document.head.prepend(base);"):
            with self.subTest(load=load):
                refused = self.browser.evaluate(
                    "new Promise((done) => { document.addEventListener("
                    "'securitypolicyviolation', (e) => done(e.effectiveDirective), "
                    "{ once: true }); %s setTimeout(() => done('allowed'), 5000); })" % load)
                self.assertIn(refused, ("img-src", "connect-src", "form-action", "base-uri"))


class BadInvocations(unittest.TestCase):
    """Each with its status and last line on standard error, and no file written."""

    def test_each_is_refused_and_writes_nothing(self):
        folder = tempfile.mkdtemp(prefix="relief-html-bad-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        shutil.copytree(os.path.join(FIXTURES, "alps"), os.path.join(folder, "x"))
        # three.js packages that are not the pinned release: a module cut
        # short, one replaced, and a package.json of another version.
        for name, file, change in (
                ("cut", "build/three.core.js", lambda f: f.truncate(f.seek(0, 2) // 2)),
                ("replaced", "examples/jsm/loaders/GLTFLoader.js",
                 lambda f: (f.seek(0), f.truncate(), f.write(b"export class GLTFLoader {}"))),
                ("devil", "package.json",
                 lambda f: (f.seek(0), f.truncate(), f.write(b'{"version":"6.6.6"}')))):
            shutil.copytree(THREE, os.path.join(folder, name))
            with open(os.path.join(folder, name, file), "r+b") as f:
                change(f)
        rows = [
            (["map.html", "--size", "64x40"], 2,
             "The following arguments were not expected: 64x40 --size (see --help)"),
            (["map.html", "--turn", "-1"], 2,
             "--turn: not a whole number from 0 up: -1 (see --help)"),
            (["map.html", "--zoom", "nan"], 2, "--zoom: not a number: nan (see --help)"),
            (["-"], 2, 'OUT.html: "-" is not a file name: relief-export writes files, not '
                       'standard output (see --help)'),
            ([], 2, "OUT.html is required (see --help)"),
            (["map.html", "--three", "nowhere"], 1,
             "nowhere/package.json: no such file (scripts/setup installs three.js)"),
            (["map.html", "--three", "cut"], 1,
             "cut/build/three.core.js: another module, not three.js 0.188.0's (scripts/setup "
             "installs that release)"),
            (["map.html", "--three", "replaced"], 1,
             "replaced/examples/jsm/loaders/GLTFLoader.js: another module, not three.js "
             "0.188.0's (scripts/setup installs that release)"),
            (["map.html", "--three", "devil"], 1,
             "devil/package.json: three.js 6.6.6, not three.js 0.188.0's (scripts/setup "
             "installs that release)"),
            (["map.html", "--data", "absent"], 1, "data folder absent: No such file or directory"),
            (["no/map.html"], 1, "no/map.html: cannot be written: No such file or directory"),
            (["x/villes.csv"], 1, "x/villes.csv: is an input of this run"),
        ]
        for args, status, line in rows:
            with self.subTest(args=args):
                data = [] if "--data" in args else ["--data", "x"]
                before = sorted(os.listdir(folder))
                run = export("html", *args, *data, cwd=folder)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(run.stderr.splitlines()[-1], line)
                self.assertEqual(sorted(os.listdir(folder)), before)
                if status == 1 and "--three" not in args and "--data" not in args and \
                        "x/villes.csv" not in args:
                    # The page was made: its size is said before it is written.
                    self.assertRegex(run.stderr, r"relief-export: page made: \d+ bytes ")
                self.assertEqual(sorted(os.listdir(os.path.join(folder, "x"))),
                                 ["fra.geo.json", "villes.csv"])


if __name__ == "__main__":
    unittest.main()
