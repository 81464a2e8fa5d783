"""End-to-end window behaviour of the real viewer on the shipped map: the
whole map after the window is resized, the mouse's drags and wheel and the
Home key that undoes them, the P key's picture (one per press, even many
presses in one slow frame), and nothing but sea where the wheel and the drags
reach their bounds, checked against screenshots by properties (software
rendering varies by a few levels)."""

import io
import os
import re
import subprocess
import time
import unittest

import numpy
from PIL import Image

from test_bad_inputs import AS_NOBODY, readable_x_authority, unprivileged_run_skipped
from viewer_harness import (DATA_FILES, WINDOW_TIMEOUT, Picture, Viewer, ViewerTestCase,
                            counting_frames, frames_shown, is_relief, is_sea, make_run_folder,
                            settled, wait_frames)

SAVED = re.compile(r"^picture saved: (relief-\d{8}-\d{6}(?:-\d+)?\.png)$", re.M)


def picture_of(image):
    data = io.BytesIO()
    image.save(data, format="PNG")
    return Picture(data.getvalue())


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=10)


def wait_for(condition, what, timeout=WINDOW_TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("no %s within %d s" % (what, timeout))


class WindowAndMouse(ViewerTestCase):
    """A viewer on the shipped data, started afresh for each test; `start` is
    its first frame."""

    def setUp(self):
        super().setUp()
        self.folder = make_run_folder(files=DATA_FILES())
        self.viewer = Viewer(self.folder, env=counting_frames(self.folder))
        self.viewer.wait_window()
        wait_frames(self.viewer, 1, WINDOW_TIMEOUT)
        self.start = settled(self.viewer)

    def tearDown(self):
        self.viewer.key("Escape")
        self.assertEqual(self.viewer.wait_exit(), 0, "Escape ends the viewer with status 0")

    def drag(self, dx, dy, steps=10):
        """Drags with the left button from the window's middle by dx, dy pixels."""
        x, y = self.start.width // 2, self.start.height // 2
        xdotool("mousemove", "--window", self.viewer.window, str(x), str(y))
        xdotool("mousedown", "1")
        for step in range(1, steps + 1):
            xdotool("mousemove", "--window", self.viewer.window, str(x + dx * step // steps),
                    str(y + dy * step // steps))
            time.sleep(0.05)
        xdotool("mouseup", "1")

    def wheel(self, button, notches):
        """Turns the wheel over the window: button 4 forward, 5 back."""
        xdotool("mousemove", "--window", self.viewer.window, str(self.start.width // 2),
                str(self.start.height // 2))
        for _ in range(notches):
            xdotool("click", str(button))
            time.sleep(0.1)

    def home(self):
        self.viewer.key("Home")
        return settled(self.viewer)

    def test_resized_window_shows_the_whole_map(self):
        xdotool("windowsize", self.viewer.window, "1280", "800")
        shot = settled(self.viewer)
        self.assertEqual((shot.width, shot.height), (1280, 800))
        # The first frame scaled down: sea and land in the same places. A
        # viewport kept at the first size would show its lower-left quarter.
        image = Image.fromarray(self.start.pixels.astype(numpy.uint8))
        scaled = picture_of(image.resize((1280, 800), Image.BILINEAR))
        sea, scaled_sea = shot.samples(), scaled.samples()
        mismatch = numpy.mean(is_sea(*sea.T) != is_sea(*scaled_sea.T))
        self.assertLess(mismatch, 0.05, "sea and land where the first frame has them")
        self.assertGreater(shot.fraction(is_relief), 0.2, "the map is there")

    def test_drags_turn_and_tilt_the_view_and_home_brings_back_the_first_frame(self):
        for what, dx, dy in [("a horizontal drag turns", 300, 0),
                             ("a vertical drag tilts", 0, 200),
                             ("a drag up tilts the other way", 0, -200)]:
            with self.subTest(what):
                self.drag(dx, dy)
                moved = settled(self.viewer)
                self.assertGreater(moved.difference(self.start), 0.05, what)
                self.assertGreater(moved.fraction(is_sea), 0.1, "the sea is still there")
                self.assertLess(self.home().difference(self.start), 0.002,
                                "Home gives the first frame again")

    def test_wheel_moves_the_eye_nearer_and_further(self):
        land = self.start.fraction(is_relief)
        self.wheel(4, 5)
        nearer = settled(self.viewer).fraction(is_relief)
        self.assertGreater(nearer, land + 0.05, "forward notches zoom in")
        self.assertLess(self.home().difference(self.start), 0.002)
        self.wheel(5, 5)
        further = settled(self.viewer)
        self.assertLess(further.fraction(is_relief), land - 0.05, "back notches zoom out")
        self.assertGreater(further.fraction(is_relief), 0.02, "the whole map still shows")

    def test_p_saves_the_frame_once_per_press(self):
        self.viewer.key("p")
        names = wait_for(lambda: SAVED.findall(self.viewer.stdout()), "picture line")
        self.assertEqual(len(names), 1)
        with open(os.path.join(self.folder, names[0]), "rb") as f:
            saved = Picture(f.read())
        self.assertEqual((saved.width, saved.height), (self.start.width, self.start.height),
                         "the framebuffer's size")
        self.assertLess(saved.difference(self.start, step=2), 0.001,
                        "the pixels of the window, the right way up")

        # Held for a second, P saves one more picture, under a new name.
        self.viewer.hold("p", 1.0)
        wait_for(lambda: len(SAVED.findall(self.viewer.stdout())) >= 2, "second picture line")
        time.sleep(1.0)  # time for a repeated picture to show
        names = SAVED.findall(self.viewer.stdout())
        self.assertEqual(len(names), 2, "one picture per press")
        self.assertNotEqual(names[0], names[1])
        self.assertEqual(sorted(n for n in os.listdir(self.folder) if "relief-" in n),
                         sorted(names), "the two pictures, no temporary file")


class SlowFrames(ViewerTestCase):
    """A viewer held to 3 frames a second, as on a loaded machine."""

    def test_ten_presses_of_p_in_300_ms_save_ten_pictures(self):
        folder = make_run_folder(files=DATA_FILES())
        env = counting_frames(folder)
        env["RELIEF_FRAME_MS"] = "333"
        viewer = Viewer(folder, env=env)
        viewer.wait_window()
        wait_frames(viewer, 2, WINDOW_TIMEOUT)
        # Ten presses 30 ms apart: most of them between two key steps.
        xdotool("key", "--window", viewer.window, "--delay", "30", *["p"] * 10)
        wait_for(lambda: len(SAVED.findall(viewer.stdout())) >= 10, "ten picture lines")
        wait_frames(viewer, frames_shown(viewer) + 3, WINDOW_TIMEOUT)
        names = SAVED.findall(viewer.stdout())
        self.assertEqual(len(names), 10, "one picture per press")
        self.assertEqual(len(set(names)), 10, "each under a name of its own")
        self.assertEqual(sorted(n for n in os.listdir(folder) if "relief-" in n), sorted(names),
                         "the ten pictures, no temporary file")
        viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0)


def is_not_sea_or_black(r, g, b):
    """The sea is pure blue and the clear colour black; anything with red or
    green in it is land, or the border cells' coloured sheets."""
    return numpy.maximum(r, g) > 8


class NothingButSeaAtTheBounds(ViewerTestCase):
    """The shipped border without towns: every cell sinks below the sea, so a
    frame shows the sea and black and nothing else, however far the wheel
    takes the eye and however the drags tilt and turn it. The outer border
    cells reach past the sea's rim, below it, and used to show there."""

    def test_wheel_back_at_every_tilt(self):
        folder = make_run_folder(files={"fra.geo.json": DATA_FILES()["fra.geo.json"]})
        viewer = Viewer(folder, env=counting_frames(folder))
        viewer.wait_window()
        wait_frames(viewer, 1, WINDOW_TIMEOUT)
        first = settled(viewer)
        self.assertEqual(first.fraction(is_not_sea_or_black), 0.0, "the first frame")
        x, y = first.width // 2, first.height // 2
        xdotool("mousemove", "--window", viewer.window, str(x), str(y))
        for _ in range(15):  # 11 notches back reach 3 times the start distance
            xdotool("click", "5")
            time.sleep(0.05)
        for what, dx, dy in [("at the start tilt", 0, 0), ("from high above", 0, 400),
                             ("turned, from above", 500, 0), ("from low", 0, -800),
                             ("turned, from low", 300, 0)]:
            with self.subTest(what):
                if dx or dy:
                    xdotool("mousemove", "--window", viewer.window, str(x), str(y))
                    xdotool("mousedown", "1")
                    for step in range(1, 11):
                        xdotool("mousemove", "--window", viewer.window, str(x + dx * step // 10),
                                str(y + dy * step // 10))
                        time.sleep(0.03)
                    xdotool("mouseup", "1")
                shot = settled(viewer)
                self.assertGreater(shot.fraction(is_sea), 0.02, "the sea is in view")
                self.assertEqual(shot.fraction(is_not_sea_or_black, step=2), 0.0,
                                 "no coloured sheet")
        viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0)


class FailingSync(ViewerTestCase):
    """The sync of the picture's temporary file fails, as on a network file
    system whose disk is full (a preloaded shim of the C library): P says
    so, leaves no file, and the viewer goes on."""

    def test_p_with_a_failing_sync_is_said_and_leaves_no_file(self):
        folder = make_run_folder(files=DATA_FILES())
        env = counting_frames(folder)
        env["LD_PRELOAD"] += " " + os.environ["RELIEF_FAILING_CLOSE"]
        env["RELIEF_FAIL"] = "fsync"
        viewer = Viewer(folder, env=env)
        viewer.wait_window()
        wait_frames(viewer, 3, 60)
        viewer.key("p")
        error = wait_for(viewer.stderr, "message on standard error")
        self.assertRegex(error, r"\Arelief-\d{8}-\d{6}\.png: cannot be written: Input/output "
                                r"error\n\Z")
        self.assertIsNone(viewer.process.poll(), "the viewer goes on")
        viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0)
        self.assertNotRegex(viewer.stdout(), "picture saved")
        self.assertEqual([n for n in os.listdir(folder) if "relief-" in n], [])


UNPRIVILEGED_SKIPPED = unprivileged_run_skipped()


@unittest.skipIf(UNPRIVILEGED_SKIPPED, UNPRIVILEGED_SKIPPED)
class ReadOnlyFolder(ViewerTestCase):
    """Run as the user nobody, for whom the folder is read-only (root could
    write to it all the same)."""

    def test_p_in_a_read_only_folder_is_said_and_the_viewer_goes_on(self):
        folder = make_run_folder(files=DATA_FILES())
        env = readable_x_authority(folder) or {}
        for name in os.listdir(folder):
            os.chmod(os.path.join(folder, name), 0o644)
        os.chmod(folder, 0o555)
        viewer = Viewer(folder, env=env, command=AS_NOBODY + [os.environ["RELIEF_VIEWER"]])
        viewer.wait_window()
        # The folder is read-only: no frame counter here; the sea shows once a
        # frame is drawn.
        wait_for(lambda: viewer.screenshot().fraction(is_sea) > 0.1, "the first frame")
        viewer.key("p")
        error = wait_for(viewer.stderr, "message on standard error")
        self.assertRegex(error, r"\Arelief-\d{8}-\d{6}\.png: cannot be written: Permission "
                                r"denied\n\Z")
        self.assertIsNone(viewer.process.poll(), "the viewer goes on")
        viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0)
        self.assertNotRegex(viewer.stdout(), "picture saved")
        self.assertEqual([n for n in os.listdir(folder) if "relief-" in n], [])


if __name__ == "__main__":
    unittest.main()
