"""End-to-end picture and keys of the real viewer on the shipped map:
screenshots checked by properties (software rendering varies by a few
levels, so no exact pixels), the shipped data's exact counts, and the shader
loader's failure paths. Each test runs a viewer of its own."""

import os
import time
import unittest

from viewer_harness import (DATA_FILES, WINDOW_TIMEOUT, Viewer, ViewerTestCase, counting_frames,
                            is_relief, is_sea, make_run_folder, settled, wait_frames)

# The middle of the window, where the map stands in the first frame.
MIDDLE = dict(x0=0.3, y0=0.25, x1=0.7, y1=0.75)


class ShippedMap(ViewerTestCase):
    """A viewer on the shipped data, started afresh for each test."""

    def setUp(self):
        super().setUp()
        folder = make_run_folder(files=DATA_FILES())
        self.viewer = Viewer(folder, env=counting_frames(folder))
        self.viewer.wait_window()
        wait_frames(self.viewer, 1, WINDOW_TIMEOUT)

    def tearDown(self):
        self.viewer.key("Escape")
        self.assertEqual(self.viewer.wait_exit(), 0, "Escape ends the viewer with status 0")

    def settled(self):
        return settled(self.viewer)

    def tap(self, key, times):
        """Taps `key`; with sticky keys each tap acts in one frame (taps that
        fall between the same two frames act once)."""
        for _ in range(times):
            self.viewer.key(key)
            time.sleep(0.3)

    def test_every_town_and_border_position_is_read(self):
        # The data preparation's lines are flushed by the time a frame shows.
        lines = self.viewer.stdout().splitlines()
        self.assertIn("City File read !15270 / 10000000", lines)
        self.assertIn("Border File read !3658", lines)
        warnings = [line for line in lines if line.startswith("WARNING: ")]
        self.assertEqual(len(warnings), 11, "one per ring's repeated first position")

    def test_first_frame_shows_sea_and_relief(self):
        shot = self.settled()
        self.assertGreater(shot.fraction(is_sea), 0.3, "the sea around the map")
        self.assertGreater(shot.fraction(is_relief, **MIDDLE), 0.5,
                           "the middle of the first frame shows the map")

    def test_up_raises_and_down_lowers_the_relief(self):
        start = self.settled()
        self.tap("Up", 3)
        raised = self.settled()
        changed = raised.difference(start, **MIDDLE)
        self.assertGreater(changed, 0.05, "Up changes the relief")
        # 1.5^3 then 0.75^4 gives 1.07; any taps merged still end nearer to 1.
        self.tap("Down", 4)
        lowered = self.settled()
        self.assertLess(lowered.difference(start, **MIDDLE), changed,
                        "Down brings the relief back toward the start")

    def test_left_and_right_change_the_town_greys(self):
        before = self.settled()
        self.tap("Left", 2)
        darker = self.settled()
        self.assertGreater(darker.difference(before, **MIDDLE), 0.01)
        self.tap("Right", 2)
        self.assertGreater(self.settled().difference(darker, **MIDDLE), 0.01)

    def test_e_turns_the_view_and_the_sea_stays(self):
        before = self.settled()
        self.viewer.hold("e", 2.0)
        turned = self.settled()
        self.assertGreater(turned.difference(before), 0.01, "holding E turns the view")
        self.assertGreater(turned.fraction(is_sea), 0.2, "the sea is still there")


class ShaderFiles(ViewerTestCase):

    def test_missing_vertex_shader_waits_for_one_character_then_runs(self):
        folder = make_run_folder("alps")
        os.remove(os.path.join(folder, "SimpleVertexShader54.vertexshader"))
        viewer = Viewer(folder, stdin=None)
        viewer.wait_window()
        viewer.wait_reading_stdin()
        viewer.write_stdin(b"x")
        viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0, "the frame loop was reached")
        out = viewer.stdout()
        self.assertTrue(out.endswith(
            "Impossible to open SimpleVertexShader54.vertexshader. Are you in the right "
            "directory ? Press Enter to go on without shaders.\n"), out)
        self.assertNotIn("Compiling shader", out)

    def test_shader_with_a_syntax_error_prints_its_log_and_runs(self):
        folder = make_run_folder("alps", files={
            "SimpleFragmentShader54.fragmentshader": "#version 330 core\nvoid main() { oops }\n"})
        viewer = Viewer(folder)
        viewer.wait_window()
        viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0, "the frame loop was reached")
        out = viewer.stdout()
        fragment = out.index("Compiling shader : SimpleFragmentShader54.fragmentshader\n")
        linking = out.index("Linking program\n")
        log = out[fragment:linking].split("\n", 1)[1]
        self.assertIn("error", log.lower(), "the compile log is printed")
        # The source's first line is the file's first line behind a line feed,
        # so the error is reported on line 3.
        self.assertIn("3", log)


if __name__ == "__main__":
    unittest.main()
