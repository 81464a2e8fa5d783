"""End-to-end tests of the legend of relief-export png, read from the pixels,
on the fixture of towns in four scripts: the scale bar's length, measured in
the picture, against the distance between two towns on the map's middle
latitude, Besançon and Θεσσαλονίκη two degrees of longitude apart, measured
between their cells in the same picture (within 2 %), in kilometres and in
miles and for views nearer and higher; the panels cover no land where the
picture has room; the title is the border's name or --title; without
--legend the picture is the one of before."""

import math
import os
import re
import unittest

import numpy
from scipy import ndimage

from export_run import PictureCase, pixels, run

FOUR_SCRIPTS = os.path.join(os.environ["RELIEF_FIXTURES"], "towns_in_four_scripts")
SIZE = ["--size", "2560x1600"]
EARTH_RADIUS_KM = 6371.0088
MILE_KM = 1.609344
# Besançon and Θεσσαλονίκη: their greys in the picture without tint, and the
# great-circle distance between them on latitude 45, two degrees apart.
BESANCON_GREY, GREEK_GREY = 0.90, 0.75
APART_KM = 2 * EARTH_RADIUS_KM * math.asin(math.cos(math.radians(45)) * math.sin(math.radians(1)))
PLAIN_GREY = 0.20


def cell_middle(image, grey):
    """The middle of the flat cell of that grey (the plain's shade gives the light)."""
    is_grey = (image[..., 0] == image[..., 1]) & (image[..., 1] == image[..., 2])
    values, counts = numpy.unique(image[..., 0][is_grey & (image[..., 0] > 0)], return_counts=True)
    shade = values[counts.argmax()] / (255 * PLAIN_GREY)
    cell = ndimage.binary_opening(is_grey & (numpy.abs(image[..., 0] - 255 * grey * shade) <= 2),
                                  iterations=2)
    y, x = ndimage.center_of_mass(cell)
    return x, y


def longest_ink_run(image, changed):
    """The longest run along a row of dark pixels that the legend drew: its
    ink, over which the panel lets a little of the sea through."""
    ink = (image.max(axis=2) < 70) & changed
    best = 0
    for row in ink:
        edges = numpy.flatnonzero(numpy.diff(numpy.concatenate(([0], row.astype(int), [0]))))
        if len(edges):
            best = max(best, int((edges[1::2] - edges[::2]).max()))
    return best


class ScaleBar(PictureCase):
    prefix = "relief-legend-"

    def test_the_bar_measures_the_distance_between_two_towns(self):
        for view in ([], ["--zoom", "3"], ["--tilt", "60"], ["--miles"], ["--zoom", "-4", "--miles"]):
            with self.subTest(view=view):
                common = [*SIZE, "--data", FOUR_SCRIPTS, "--no-tint", *view]
                plain_options = [option for option in common if option != "--miles"]
                run("png", self.out("plain.png"), *plain_options)
                said = run("png", self.out("legend.png"), *common, "--legend").stderr
                plain, legend = pixels(self.out("plain.png")), pixels(self.out("legend.png"))
                match = re.search(r"scale bar ([\d,.]+) (km|mi) in ([\d.]+) pixels", said)
                self.assertIsNotNone(match, said)
                length = float(match.group(1).replace(",", ""))
                unit_km = MILE_KM if match.group(2) == "mi" else 1.0
                self.assertEqual(match.group(2), "mi" if "--miles" in view else "km")
                # The bar's outline is ink as long as the bar and its rule on
                # each side; the rule is a sixteenth of the legend's size.
                bar = longest_ink_run(legend, (plain != legend).any(axis=2)) - 2 * 1.6
                (x0, y0), (x1, y1) = cell_middle(plain, BESANCON_GREY), cell_middle(plain, GREEK_GREY)
                self.assertLess(abs(y1 - y0), 1.5, "the two towns on one row of the picture")
                towns = math.hypot(x1 - x0, y1 - y0)
                bar_km_per_pixel = length * unit_km / bar
                towns_km_per_pixel = APART_KM / towns
                self.assertAlmostEqual(bar_km_per_pixel / towns_km_per_pixel, 1, delta=0.02,
                                       msg=f"bar {length} {match.group(2)} in {bar} pixels, "
                                           f"towns {APART_KM:.1f} km in {towns:.1f} pixels")


class Panels(PictureCase):
    prefix = "relief-legend-"

    def test_the_panels_cover_no_land_where_there_is_room(self):
        run("png", self.out("plain.png"), *SIZE, "--data", FOUR_SCRIPTS)
        run("png", self.out("legend.png"), *SIZE, "--data", FOUR_SCRIPTS, "--legend")
        plain, legend = pixels(self.out("plain.png")), pixels(self.out("legend.png"))
        drawn = (plain != legend).any(axis=2)
        sea = (plain[..., 2] > plain[..., 0] + 30) & (plain[..., 2] > plain[..., 1] + 30)
        self.assertGreater(drawn.sum(), 50000, "three panels")
        self.assertEqual(int((drawn & ~sea).sum()), 0, "over the sea only")
        panels, count = ndimage.label(ndimage.binary_closing(drawn, iterations=4))
        self.assertEqual(count, 3, "the title, the scale's panel and the key")

    def test_the_title_is_the_borders_name_or_the_one_asked(self):
        for options, title in (([], "Towns in four scripts"), (["--title", "Über «Karte»"],
                                                                "Über «Karte»")):
            with self.subTest(title=title):
                said = run("png", self.out("t.png"), "--size", "640x400", "--data", FOUR_SCRIPTS,
                           "--legend", *options).stderr
                self.assertIn(f'legend: "{title}"; scale bar ', said)

    def test_no_legend_is_the_picture_of_before(self):
        said = run("png", self.out("a.png"), "--size", "640x400", "--data", FOUR_SCRIPTS,
                   "--miles", "--title", "X").stderr
        run("png", self.out("b.png"), "--size", "640x400", "--data", FOUR_SCRIPTS)
        with open(self.out("a.png"), "rb") as a, open(self.out("b.png"), "rb") as b:
            self.assertEqual(a.read(), b.read(), "--miles and --title alone change nothing")
        self.assertNotIn("relief-export: legend", said)


if __name__ == "__main__":
    unittest.main()
