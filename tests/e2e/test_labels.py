"""End-to-end tests of the town labels of relief-export png, read from the
pixels. The fixture towns_in_four_scripts is a flat plain of small towns with
named ones among them, each its own grey: names in Latin with diacritics, Greek,
Cyrillic and Japanese, one that has to go left of its dot to leave a larger
town's dot free, a name that no font holds, a mountain, and behind it, seen
from the south, the largest town. Each label's dot stands in the middle
of its town's cell as the picture without labels draws it; the labels are apart
(one patch of changed pixels per label, no patch with two towns in it); the
hidden town and the one that no font names get none, and standard error counts
both; --labels 0 and no --labels give the picture of before."""

import os
import shutil
import subprocess
import tempfile
import unittest

import numpy
from scipy import ndimage

from export_run import EXPORT, TIMEOUT, pixels, run

FOUR_SCRIPTS = os.path.join(os.environ["RELIEF_FIXTURES"], "towns_in_four_scripts")

# The fixture's towns: the grey that sets each cell's colour, and whether the
# label is drawn.
PLAIN_GREY = 0.20
NAMED = {
    "Besançon": 0.90,
    "Θεσσαλονίκη": 0.75,
    "Новосибирск": 0.60,
    "札幌市": 0.45,
    # Its name on the right would cover Besançon's dot: it goes on the left.
    "Zielona Góra-Świnoujście": 0.35,
}
NO_FONT_GREY = 0.30  # "𓂀𓃭"
# Aiguille, the mountain (grey 0.05, its slopes shaded apart), is named too;
# Derrière-le-Mont behind it is not.
PLACED = len(NAMED) + 1


class LabelsFromThePixels(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="relief-labels-")
        common = ["--size", "2560x1600", "--data", FOUR_SCRIPTS, "--no-tint"]
        cls.plain_run = run("png", cls.out("plain.png"), *common)
        cls.labelled_run = run("png", cls.out("labels.png"), *common, "--labels", "8")
        cls.plain = pixels(cls.out("plain.png"))
        cls.labelled = pixels(cls.out("labels.png"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    @classmethod
    def out(cls, name):
        return os.path.join(cls.folder, name)

    def cell_middle(self, grey):
        """The middle of the cell of that grey in the picture without labels:
        the cells of the lattice are symmetric about their sites. The flat
        plain's shade, the most common land colour, gives the light's factor."""
        image = self.plain
        is_grey = (image[..., 0] == image[..., 1]) & (image[..., 1] == image[..., 2])
        values, counts = numpy.unique(image[..., 0][is_grey & (image[..., 0] > 0)],
                                      return_counts=True)
        shade = values[counts.argmax()] / (255 * PLAIN_GREY)
        cell = is_grey & (numpy.abs(image[..., 0] - 255 * grey * shade) <= 2)
        cell = ndimage.binary_opening(cell, iterations=2)  # no stray edge pixels
        parts, count = ndimage.label(cell)
        self.assertEqual(count, 1, f"one cell of grey {grey}")
        y, x = ndimage.center_of_mass(cell)
        return x, y

    def label_patches(self):
        """The patches of pixels that the labels changed, each grown by 3
        pixels so that the words of one name join across their spaces."""
        changed = (self.plain != self.labelled).any(axis=2)
        return ndimage.label(ndimage.binary_dilation(changed, iterations=3))

    def test_each_label_stands_at_its_town_and_apart_from_the_others(self):
        patches, count = self.label_patches()
        self.assertEqual(count, PLACED, "one patch per label: none overlaps another")
        found = set()
        for name, grey in NAMED.items():
            with self.subTest(name):
                x, y = self.cell_middle(grey)
                # The dot: dark ink around the cell's middle, the halo between
                # it and the name. Seen at a slant, the cell's nearer half is
                # drawn larger, which moves its middle down by up to 3 pixels
                # from the site; the dot's radius is 4.4 pixels here, the
                # cells 50 across.
                top, left = round(y) - 7, round(x) - 7
                ink = self.labelled[top:top + 15, left:left + 15].max(axis=2) < 80
                self.assertGreater(ink.sum(), 30, f"a dot at {x:.1f}, {y:.1f}")
                dot_y, dot_x = ndimage.center_of_mass(ink)
                self.assertLess(numpy.hypot(left + dot_x - x, top + dot_y - y), 4.4,
                                f"the dot's middle at the cell's, {x:.1f}, {y:.1f}")
                patch = patches[round(y), round(x)]
                self.assertNotIn(patch, found, "each town a patch of its own")
                found.add(patch)
                # Beside the dot, the name: a patch far wider than the dot.
                columns = numpy.nonzero((patches == patch).any(axis=0))[0]
                self.assertGreater(columns[-1] - columns[0], 60, "a name beside the dot")

    def test_a_hidden_town_and_a_name_no_font_holds_get_no_label(self):
        x, y = self.cell_middle(NO_FONT_GREY)
        patches, _ = self.label_patches()
        self.assertEqual(patches[round(y) - 20:round(y) + 20, round(x) - 20:round(x) + 20].max(), 0,
                         "nothing drawn over the town that no font names")
        said = self.labelled_run.stderr
        self.assertIn(f"labels: {PLACED} of the 8 largest towns named; 1 left out that stand "
                      "hidden by the land or under the sea; 1 left out whose names no font "
                      'holds whole: "𓂀𓃭" (', said)
        # The hidden town is the largest: were it in sight, its label would
        # be placed first, and the patches would count one more.

    def test_no_labels_is_the_picture_of_before(self):
        run("png", self.out("zero.png"), "--size", "2560x1600", "--data", FOUR_SCRIPTS,
            "--no-tint", "--labels", "0")
        with open(self.out("zero.png"), "rb") as zero, open(self.out("plain.png"), "rb") as plain:
            self.assertEqual(zero.read(), plain.read())
        self.assertNotIn("relief-export: labels", self.plain_run.stderr)


class BadLabelCounts(unittest.TestCase):

    def test_a_count_that_is_not_one_is_refused(self):
        folder = tempfile.mkdtemp(prefix="relief-labels-")
        self.addCleanup(shutil.rmtree, folder)
        for subcommand, out in (("png", "x.png"), ("video", "x.mp4")):
            for text in ("-1", "ten", "2.5"):
                with self.subTest(subcommand=subcommand, count=text):
                    result = subprocess.run(
                        [EXPORT, subcommand, os.path.join(folder, out), "--data", FOUR_SCRIPTS,
                         "--labels", text], capture_output=True, text=True, timeout=TIMEOUT)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    self.assertEqual(result.stderr, "--labels: not a whole number from 0 up: "
                                     f"{text} (see --help)\n")
                    self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    unittest.main()
