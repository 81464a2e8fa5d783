"""End-to-end start-up of the real viewer: the exact progress lines for a
small map (all of them on standard output while the viewer still runs), the
buffer's sizes and offsets as passed to GL, the two ways the frame loop ends,
the failures that must stop it with their lines on standard error and
status 255, and the data folder given on the command line: the same lines and
frame as inside it, and the bad command lines with their usage and status 2;
the window's size on screens large and small and as asked."""

import os
import subprocess
import unittest

import numpy

from viewer_harness import (EXIT_TIMEOUT, FIXTURES, GLFW_KEY_UP, SHADERS, VIEWER, WINDOW_TIMEOUT,
                            Picture, Viewer, ViewerTestCase, counting_frames, frames_shown,
                            gl_calls, is_sea, make_run_folder, preloading, private_x_server,
                            settled, wait_frames)

ALPS_OUTPUT = """OpenGL and window initialized 
readData 
City File read !6 / 10000000
  lons:0.0841...0.1196
  lats:0.7743...0.8027
Border File read !5
  lons:0.0785398...0.1309 among 11 / 10000000
  lats:0.767945...0.811578 among 11 / 10000000
WARNING: 100,100 is identical to 100,100
  point normalization and duplicate removal done. 
  facets&centers list: 11 % 11
allocate arrays  => 2268
Compiling shader : SimpleVertexShader54.vertexshader
Compiling shader : SimpleFragmentShader54.fragmentshader
Linking program
"""

USAGE = ("usage: relief-viewer [--true-shape] [--size WxH] [DIR]  (DIR holds villes.csv and "
         "fra.geo.json; by default the working folder)\n")
EXPORT = os.environ["RELIEF_EXPORT"]

GLFW_FAILURE = "Failed to initialize GLFW\n"
WINDOW_FAILURE = ("Failed to open GLFW window. This viewer needs an OpenGL 3.3 core-profile "
                  "context, which the graphics driver does not offer.\n")


class FrameLoop(ViewerTestCase):

    def test_escape_ends_with_status_0_after_the_exact_progress_lines(self):
        folder = make_run_folder("alps")
        viewer = Viewer(folder, env=preloading(folder, frames=True))
        viewer.wait_window()
        # Once a frame is shown, every line has been flushed as it was
        # printed, the shader loader's included, although standard output is
        # a file and not a terminal.
        try:
            wait_frames(viewer, 1, WINDOW_TIMEOUT)
            running = viewer.stdout()
        finally:
            viewer.key("Escape")
        self.assertEqual(running, ALPS_OUTPUT, "standard output while the viewer runs")
        self.assertEqual(viewer.wait_exit(), 0)
        self.assertEqual(viewer.stdout(), ALPS_OUTPUT)
        self.assertEqual(viewer.stderr(), "")

    def test_close_request_ends_with_status_0(self):
        viewer = Viewer(make_run_folder("alps"))
        viewer.wait_window()
        viewer.request_close()
        self.assertEqual(viewer.wait_exit(), 0)

    def test_first_frame_is_drawn_and_shown(self):
        viewer = Viewer(make_run_folder("alps"))
        viewer.wait_window()
        try:
            # The picture shows once a frame has been swapped; poll, bounded.
            for _ in range(100):
                if viewer.screenshot().fraction(is_sea) > 0.2:
                    break
            else:
                self.fail("no frame with the sea in it was shown")
        finally:
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)


class VertexBuffer(ViewerTestCase):
    """The sizes, offsets and counts the viewer hands to GL, as logged by the
    preloaded helper, for the alps map: sss = 2268 bytes per block."""

    SSS = 2268
    FLOAT, STATIC_DRAW, ARRAY_BUFFER, TRIANGLES = "0x1406", "0x88e4", "0x8892", "0x4"

    def uploads(self, calls):
        return [(c["offset"], c["size"], c["data"]) for name, c in calls
                if name == "glBufferSubData"]

    def test_one_buffer_of_three_blocks_uploaded_again_after_an_arrow_key(self):
        # Up reads as pressed in the key step of the first frame only (a tap by
        # xdotool may last one frame or two, as the machine's load decides).
        folder = make_run_folder("alps")
        env = preloading(folder, frames=True, gl_calls=True)
        env["RELIEF_HELD_KEYS"] = "%d:1" % GLFW_KEY_UP
        viewer = Viewer(folder, env=env)
        viewer.wait_window()
        try:
            wait_frames(viewer, 3, WINDOW_TIMEOUT)
            calls = gl_calls(viewer)
        finally:
            viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0)

        sss = self.SSS
        self.assertIn("allocate arrays  => %d\n" % sss, viewer.stdout())
        self.assertEqual([c for name, c in calls if name == "glBufferData"],
                         [{"target": self.ARRAY_BUFFER, "size": str(3 * sss), "data": "null",
                           "usage": self.STATIC_DRAW}], "one buffer of three blocks, once")
        uploads = self.uploads(calls)
        start_uploads = uploads[:3]
        self.assertEqual([(o, s) for o, s, _ in start_uploads],
                         [("0", str(sss)), (str(sss), str(sss)), (str(2 * sss), str(sss))])
        self.assertEqual(len({d for _, _, d in start_uploads}), 3, "three source arrays")
        self.assertEqual([c for name, c in calls if name == "glVertexAttribPointer"],
                         [{"index": str(i), "size": "3", "type": self.FLOAT, "normalized": "0",
                           "stride": "0", "offset": str(i * sss)} for i in range(3)])
        # A draw is logged when it differs from the one before: one for every frame.
        self.assertEqual([c for name, c in calls if name == "glDrawArrays"],
                         [{"mode": self.TRIANGLES, "first": "0", "count": str(sss // 12)}])
        # The Up key's rebuild uploads the same three blocks from the same
        # arrays, once, and neither reallocates nor describes the buffer again.
        self.assertEqual(uploads, start_uploads + start_uploads)


class DataFolderArgument(ViewerTestCase):
    """relief-viewer DIR reads the data files from DIR, and the shaders from
    the working folder when it holds both, else from the source tree's."""

    def run_until_first_frame(self, folder, command=None):
        """Standard output once a frame is shown, and that frame."""
        viewer = Viewer(folder, env=counting_frames(folder), command=command)
        viewer.wait_window()
        try:
            wait_frames(viewer, 2, WINDOW_TIMEOUT)
            shot = settled(viewer)
        finally:
            viewer.key("Escape")
        self.assertEqual(viewer.wait_exit(), 0)
        self.assertEqual(viewer.stderr(), "")
        return viewer.stdout(), shot

    def test_same_lines_and_frame_as_inside_the_folder(self):
        inside, inside_shot = self.run_until_first_frame(make_run_folder("alps"))
        self.assertEqual(inside, ALPS_OUTPUT)
        data = os.path.join(FIXTURES, "alps")
        # From a folder that holds only the shaders: the same lines.
        elsewhere, elsewhere_shot = self.run_until_first_frame(make_run_folder(),
                                                               [VIEWER, data])
        self.assertEqual(elsewhere, ALPS_OUTPUT)
        self.assertTrue(numpy.array_equal(inside_shot.pixels, elsewhere_shot.pixels),
                        "the same frame")
        # From a folder without shaders: the source tree's, named by their path.
        bare, _ = self.run_until_first_frame(make_run_folder(shaders=False), [VIEWER, data + "/"])
        self.assertEqual(bare, ALPS_OUTPUT.replace(
            "Compiling shader : Simple", "Compiling shader : %s/Simple" % SHADERS))

    def test_bad_command_lines_say_the_usage(self):
        usage = USAGE
        folder = make_run_folder("alps")
        cases = [
            ("--help", ["--help"], usage, "", 0),
            ("--help among others", [".", "--true-shape", "--help"], usage, "", 0),
            ("a second argument", [".", "."], "",
             "one data folder at most, not 2 arguments\n" + usage, 2),
            ("a second argument beside an option", [".", "--true-shape", "."], "",
             "one data folder at most, not 2 arguments\n" + usage, 2),
            ("an option", ["-v"], "", 'unknown option "-v" (a folder of that name: ./-v)\n'
             + usage, 2),
            ("a file as the folder", ["villes.csv"], "", "villes.csv: not a folder\n" + usage, 2),
            ("a missing folder", ["nowhere"], "",
             "nowhere: No such file or directory\n" + usage, 2),
            ("an empty name", [""], "", '"": No such file or directory\n' + usage, 2),
            # Escaped: a name that is not UTF-8, and one with a right-to-left override.
            ("a name not in UTF-8", [b"caf\xe9"], "",
             "caf\\xe9: No such file or directory\n" + usage, 2),
            ("a name that would reorder the line", ["a\u202eb"], "",
             "a\\u202eb: No such file or directory\n" + usage, 2),
        ]
        for what, arguments, out, err, status in cases:
            with self.subTest(what):
                # Said before any window: no display is needed.
                result = subprocess.run([VIEWER, *arguments], cwd=folder, capture_output=True,
                                        text=True, timeout=EXIT_TIMEOUT,
                                        env={k: v for k, v in os.environ.items()
                                             if k != "DISPLAY"})
                self.assertEqual((result.stdout, result.stderr, result.returncode),
                                 (out, err, status))


class WindowSize(ViewerTestCase):
    """The window at 2560 x 1600 where the screen holds it, on a smaller
    screen the largest of that shape that fits (without a window manager the
    work area is the whole screen), and with --size any size asked, the
    first frame drawn whole at each: relief-export's picture of the viewer's
    frame at that size."""

    CASES = [("3840x2160", [], (2560, 1600)), ("1920x1080", [], (1728, 1080)),
             ("1280x1024", [], (1280, 800)), ("1920x1080", ["--size", "800x600"], (800, 600)),
             ("3840x2160", ["--size=1500x1500"], (1500, 1500))]

    def test_the_window_fits_the_screen_or_takes_the_size_asked(self):
        folder = make_run_folder("alps")
        for screen, arguments, (width, height) in self.CASES:
            with self.subTest(screen=screen, arguments=arguments):
                with private_x_server("-screen", "0", screen + "x24"):
                    viewer = Viewer(folder, env=counting_frames(folder),
                                    command=[VIEWER, *arguments])
                    viewer.wait_window()
                    wait_frames(viewer, 2, WINDOW_TIMEOUT)
                    shot = settled(viewer)
                    viewer.key("Escape")
                    self.assertEqual(viewer.wait_exit(), 0)
                self.assertEqual((shot.width, shot.height), (width, height))
                picture = os.path.join(folder, "first.png")
                export = subprocess.run(
                    [EXPORT, "png", picture, "--size", "%dx%d" % (width, height), "--square"],
                    cwd=folder, capture_output=True, text=True, timeout=120)
                self.assertEqual(export.returncode, 0, export.stderr)
                with open(picture, "rb") as f:
                    drawn = Picture(f.read())
                change = numpy.abs(shot.pixels - drawn.pixels).max(axis=2)
                self.assertLess(float(numpy.mean(change > 8)), 0.005, "the first frame")

    def test_a_bad_size_opens_no_window(self):
        folder = make_run_folder("alps")
        cases = [(["--size", "0x10"], "--size 0x10: not WIDTHxHEIGHT in whole screen units from 1 "
                  "up, such as 1920x1200"),
                 (["--size=1920"], "--size 1920: not WIDTHxHEIGHT in whole screen units from 1 "
                  "up, such as 1920x1200"),
                 (["--size", "20000x100"], "--size 20000x100: past the largest window, 16384 a "
                  "side"),
                 (["--size"], "--size needs WxH")]
        for arguments, fault in cases:
            with self.subTest(arguments=arguments):
                result = subprocess.run([VIEWER, *arguments], cwd=folder, capture_output=True,
                                        text=True, timeout=EXIT_TIMEOUT,
                                        env={k: v for k, v in os.environ.items()
                                             if k != "DISPLAY"})
                self.assertEqual((result.stdout, result.stderr, result.returncode),
                                 ("", fault + "\n" + USAGE, 2))


class StartUpFailures(ViewerTestCase):

    def test_no_display_fails_glfw(self):
        viewer = Viewer(make_run_folder("alps"), env={"DISPLAY": None, "WAYLAND_DISPLAY": None})
        self.assertEqual(viewer.wait_exit(), 255)
        self.assertEqual(viewer.stderr(), GLFW_FAILURE)
        self.assertEqual(viewer.stdout(), "")

    def test_server_without_glx_fails_the_window_before_any_data_file(self):
        folder = make_run_folder()
        # A viewer that opened either file would block on the empty pipe.
        os.mkfifo(os.path.join(folder, "villes.csv"))
        os.mkfifo(os.path.join(folder, "fra.geo.json"))
        with private_x_server("-extension", "GLX"):
            viewer = Viewer(folder)
            self.assertEqual(viewer.wait_exit(), 255)
        # The fixed text, then GLFW's own reason on a line of its own.
        error = viewer.stderr()
        self.assertTrue(error.startswith(WINDOW_FAILURE), error)
        self.assertRegex(error[len(WINDOW_FAILURE):], r"\AGLFW: \S[^\n]*\n\Z")
        self.assertEqual(viewer.stdout(), "")

    def test_bad_data_stops_with_its_message(self):
        header = "id;name;altitude;dept;lon;lat;population;scale\n"
        cases = [
            ("malformed town row",
             {"villes.csv": header + "1;A;100;01;0.1;0.8;10;1\n2;B;100;01;0.2;abc;10;1\n"},
             "villes.csv: row 2, field 6: no number in \"abc\"\n"),
            ("malformed border position",
             {"villes.csv": header + "1;A;100;01;0.1;0.8;10;1\n",
              "fra.geo.json": '{"features":[{"coordinates":[[[[1,2],[3,]]]]}]}'},
             "fra.geo.json: position 2: no number in latitude \"\"\n"),
            ("neither file gives a position", {},
             "no site: neither villes.csv nor fra.geo.json gave a position\n"),
            ("all sites on one longitude",
             {"villes.csv": header + "1;A;100;01;0.1;0.8;10;1\n2;B;100;01;0.1;0.9;10;1\n"},
             "the bounding box of the sites has zero width: lons 0.1...0.1\n"),
        ]
        for what, files, message in cases:
            with self.subTest(what):
                viewer = Viewer(make_run_folder(files=files))
                self.assertEqual(viewer.wait_exit(), 255)
                self.assertEqual(viewer.stderr(), message)
                self.assertNotIn("Linking program", viewer.stdout())


if __name__ == "__main__":
    unittest.main()
