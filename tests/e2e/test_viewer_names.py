"""End-to-end tests of the viewer's names on the fixture of towns in four
scripts: L puts on the labels of the largest towns, where relief-export png
--labels puts them in the same picture, and takes them off again, back to the
first frame pixel for pixel; with the names on, the town under the cursor is
named beside it, and nothing is named over the sea."""

import os
import subprocess
import unittest

import numpy
from PIL import Image
from scipy import ndimage

from viewer_harness import (FIXTURES, WINDOW_TIMEOUT, Viewer, ViewerTestCase, counting_frames,
                            make_run_folder, settled, wait_frames)

EXPORT = os.environ["RELIEF_EXPORT"]
FOUR_SCRIPTS = os.path.join(FIXTURES, "towns_in_four_scripts")
VIEWER_LABELS = 40  # the towns the viewer's L names


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=10)


def export_png(folder, name, *options):
    """relief-export's picture of the viewer's first frame, in its square."""
    path = os.path.join(folder, name)
    result = subprocess.run([EXPORT, "png", path, "--square", "--data", FOUR_SCRIPTS, *options],
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    with Image.open(path) as picture:
        return numpy.asarray(picture.convert("RGB"), dtype=int)


def changed(a, b):
    return (numpy.asarray(a, dtype=int) != numpy.asarray(b, dtype=int)).any(axis=2)


class NamesInTheViewer(ViewerTestCase):

    def setUp(self):
        super().setUp()
        self.folder = make_run_folder("towns_in_four_scripts")
        self.viewer = Viewer(self.folder, env=counting_frames(self.folder))
        self.viewer.wait_window()
        wait_frames(self.viewer, 1, WINDOW_TIMEOUT)
        # The cursor over the sea, where no town is named.
        self.point_at(8, 8)
        self.start = settled(self.viewer).pixels

    def tearDown(self):
        self.viewer.key("Escape")
        self.assertEqual(self.viewer.wait_exit(), 0)

    def point_at(self, x, y):
        xdotool("mousemove", "--window", self.viewer.window, str(x), str(y))

    def names_on(self):
        self.viewer.key("l")
        return settled(self.viewer).pixels

    def test_L_puts_the_labels_of_png_on_and_takes_them_off(self):
        named = self.names_on()
        plain = export_png(self.folder, "plain.png")
        labelled = export_png(self.folder, "labels.png", "--labels", str(VIEWER_LABELS))
        in_viewer, in_png = changed(self.start, named), changed(plain, labelled)
        self.assertGreater(in_png.sum(), 10000, "labels in the picture")
        overlap = (in_viewer & in_png).sum() / (in_viewer | in_png).sum()
        self.assertGreater(overlap, 0.97, "the viewer's labels are png's")
        self.viewer.key("l")
        self.assertTrue(numpy.array_equal(settled(self.viewer).pixels, self.start),
                        "off again: the first frame")
        self.assertTrue(self.viewer.stdout().endswith("labels: on\nlabels: off\n"),
                        self.viewer.stdout()[-200:])

    def test_the_town_under_the_cursor_is_named_beside_it(self):
        named = self.names_on()
        # Besançon's cell, the lightest grey of the picture without tint.
        plain = export_png(self.folder, "plain.png", "--no-tint")
        grey = (plain[..., 0] == plain[..., 1]) & (plain[..., 1] == plain[..., 2])
        cell = ndimage.binary_opening(grey & (plain[..., 0] > 170) & (plain[..., 0] < 200),
                                      iterations=2)
        y, x = ndimage.center_of_mass(cell)
        self.point_at(round(x) + 6, round(y) + 6)
        hovered = settled(self.viewer).pixels
        # The dot at the site again, over the label's, and the tooltip.
        tooltip = changed(named, hovered)
        rows, columns = numpy.indices(tooltip.shape)
        tooltip &= numpy.hypot(columns - x, rows - y) > 14
        rows, columns = numpy.nonzero(tooltip)
        self.assertGreater(columns.min(), x + 6, "the tooltip right of the cursor")
        self.assertGreater(rows.min(), y + 6, "and below it")
        self.assertGreater(columns.max() - columns.min(), 250,
                           "the name, the altitude and the population: twice the name alone")
        self.point_at(8, 8)
        self.assertTrue(numpy.array_equal(settled(self.viewer).pixels, named),
                        "nothing named over the sea")


if __name__ == "__main__":
    unittest.main()
