"""End-to-end tests of the colour schemes of relief-export: on a fixture whose
land rises evenly from west to east (so that the sun lights every slope alike),
the png's pixels and the glb's vertex colours follow each ramp's order by
height (cividis lighter all the way up; terrain green, then brown, then white;
the sea darker with depth), the glb stays valid, the population scheme without
tint is the towns' grey alone, and a scheme that is not one is refused."""

import os
import subprocess
import unittest

import numpy
from PIL import Image

from export_run import EXPORT, TIMEOUT, PictureCase, run
from test_export_glb import read_glb, validate

RAMP = os.path.join(os.environ["RELIEF_FIXTURES"], "altitude_ramp")


def lightness(rgb):
    """CIE L* of sRGB colours in 0..1, the last axis red, green, blue."""
    rgb = numpy.asarray(rgb, dtype=float)
    linear = numpy.where(rgb <= 0.04045, rgb / 12.92, ((rgb + 0.055) / 1.055) ** 2.4)
    y = linear @ numpy.array([0.2126, 0.7152, 0.0722])
    f = numpy.where(y > 216 / 24389, numpy.cbrt(y), (24389 / 27 * y + 16) / 116)
    return 116 * f - 16


def land_row(path):
    """The middle row of the picture's land, west to east, in 0..1: the
    pixels that are not the sea's blue, in runs of 8 averaged."""
    with Image.open(path) as picture:
        pixels = numpy.asarray(picture.convert("RGB"), dtype=float) / 255
    row = pixels[pixels.shape[0] // 2]
    land = row[~((row[:, 2] > row[:, 0] + 0.2) & (row[:, 2] > row[:, 1] + 0.2))]
    runs = len(land) // 8
    return land[:runs * 8].reshape(runs, 8, 3).mean(axis=1)


class RampsByHeight(PictureCase):
    prefix = "relief-colours-"

    def test_the_pictures_pixels_follow_each_ramp(self):
        for scheme in ("cividis", "terrain"):
            # The viewer's frame: framed whole, the land's east edge and its
            # shaded wall reach into the middle row.
            run("png", self.out(scheme + ".png"), "--size", "640x400", "--data", RAMP,
                "--colours", scheme, "--no-tint", "--viewer-frame")
        cividis = lightness(land_row(self.out("cividis.png")))
        self.assertGreater(len(cividis), 30, "the land spans the row")
        self.assertTrue(numpy.all(numpy.diff(cividis) > 0), f"lighter eastwards: {cividis}")
        terrain = land_row(self.out("terrain.png"))
        west, middle, east = terrain[1], terrain[len(terrain) // 2], terrain[-2]
        self.assertTrue(west[1] > west[0] and west[1] > west[2], f"green in the west: {west}")
        self.assertTrue(middle[0] > middle[1] > middle[2], f"brown in the middle: {middle}")
        self.assertTrue(east.min() > 0.7 and east.max() - east.min() < 0.06,
                        f"near white in the east: {east}")

    def test_the_glbs_vertex_colours_follow_each_ramp(self):
        for scheme in ("cividis", "terrain"):
            run("glb", self.out(scheme + ".glb"), "--data", RAMP, "--colours", scheme,
                "--no-tint")
        reports = validate([self.out("cividis.glb"), self.out("terrain.glb")])
        for report in reports:
            self.assertEqual(report["issues"]["numErrors"], 0, report["issues"])
            self.assertEqual(report["issues"]["numWarnings"], 0, report["issues"])

        land = read_glb(self.out("cividis.glb"))[0]
        heights, colours = land["POSITION"][:, 1], land["COLOR_0"]
        above = heights > 0
        order = numpy.argsort(heights[above], kind="stable")
        ramp = lightness(colours[above][order])
        self.assertTrue(numpy.all(numpy.diff(ramp) >= -1e-3), "lighter with height")
        self.assertGreater(ramp[-1] - ramp[0], 40)

        # The mesh's own vertices: those on the rim of the sea quad's square
        # take the colour between their edge's ends.
        land = read_glb(self.out("terrain.glb"))[0]
        across = land["POSITION"][:, [0, 2]]
        on_rim = ((across == across.min(axis=0)) | (across == across.max(axis=0))).any(axis=1)
        heights, colours = land["POSITION"][~on_rim, 1], land["COLOR_0"][~on_rim]
        below = heights < 0
        self.assertTrue(numpy.all(colours[below][:, 2] > colours[below][:, :2].max(axis=1)),
                        "blue under the sea")
        order = numpy.argsort(-heights[below], kind="stable")
        self.assertTrue(numpy.all(numpy.diff(lightness(colours[below][order])) <= 1e-3),
                        "darker with depth")
        lowest_land = colours[heights == heights[heights > 0].min()][0]
        self.assertGreater(lowest_land[1], lowest_land[0], "green on the lowest land")
        self.assertTrue(numpy.all(colours[heights == heights.max()] == 1), "white at the top")

    def test_population_without_tint_is_the_towns_grey_alone(self):
        run("glb", self.out("plain.glb"), "--data", RAMP, "--no-tint")
        run("glb", self.out("tinted.glb"), "--data", RAMP)
        land = read_glb(self.out("plain.glb"))[0]["COLOR_0"]
        self.assertTrue(numpy.all(land[:, 0] == land[:, 1]) and numpy.all(land[:, 1] == land[:, 2]),
                        "grey everywhere")
        tinted = read_glb(self.out("tinted.glb"))[0]["COLOR_0"]
        self.assertFalse(numpy.all(tinted[:, 0] == tinted[:, 2]), "the tint is on by default")

    def test_a_scheme_that_is_not_one_is_refused(self):
        for subcommand, out in (("png", "x.png"), ("glb", "x.glb"), ("html", "x.html"),
                                ("video", "x.mp4")):
            with self.subTest(subcommand):
                result = subprocess.run([EXPORT, subcommand, self.out(out), "--data", RAMP,
                                         "--colours", "sepia"], capture_output=True, text=True,
                                        timeout=TIMEOUT)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stderr, "--colours: sepia is not a colour scheme: "
                                 "population, terrain, cividis (see --help)\n")
                self.assertFalse(os.path.exists(self.out(out)))


if __name__ == "__main__":
    unittest.main()
