"""End-to-end tests of relief-export video: the files that ffmpeg writes, read
back by ffprobe (codec, pixel format, size, frame count = seconds x fps), the
first frame in the viewer's frame exactly the png picture of the same options
(the frames piped to an ffmpeg stand-in that keeps them) and close to it in
the MP4 that the real ffmpeg wrote; a turn framed whole, the land in every
frame; bad names and options out of range, each with status 2, its one line
and no file; an ffmpeg that fails or is missing, status 1; a signal that
comes while the frames are rendered, which leaves nothing; stand-ins that end
well without having made the video (reading part of the frames, writing
nothing, a file of their own or bytes of no format), which fail the run; and
encoders that stall or are stopped, which a signal still gets past, killing
and reaping them."""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import numpy
from scipy import ndimage

from viewer_harness import DATA, Picture, land_span, make_run_folder

EXPORT = os.environ["RELIEF_EXPORT"]
TIMEOUT = 120  # seconds for one run

# An ffmpeg stand-in, first on PATH, that acts as FAKE_FFMPEG says, having
# written its process id to $FAKE_FFMPEG_PID when that is set:
#   keep     copies its standard input (the frames) to $FAKE_FFMPEG_FRAMES and
#            its arguments to $FAKE_FFMPEG_FRAMES.json, and writes into
#            descriptor 3, the file, the signature of the format asked for and
#            a few bytes;
#   fail     says an error and ends with status 1;
#   stall    reads nothing and never ends (a wedged encoder);
#   hang     reads every frame, then never ends;
#   early    reads 1000 bytes and ends with status 0;
#   nothing  reads every frame and ends with status 0, writing nothing;
#   own      reads every frame and writes a file of its own, not the output;
#   garbage  reads every frame and writes bytes of no format into the file.
FAKE_FFMPEG = """#!/usr/bin/python3
import json, os, shutil, sys, time
mode = os.environ["FAKE_FFMPEG"]
if "FAKE_FFMPEG_PID" in os.environ:
    with open(os.environ["FAKE_FFMPEG_PID"], "w") as f:
        f.write(str(os.getpid()))
if mode == "fail":
    sys.stderr.write("frame=1\\n[libx264 @ 0x55] Unknown encoder 'libx264'\\n\\n")
    sys.exit(1)
if mode == "stall":
    time.sleep(100000)
if mode == "early":
    sys.stdin.buffer.read(1000)
    sys.exit(0)
frames = open(os.environ.get("FAKE_FFMPEG_FRAMES", os.devnull), "wb")
shutil.copyfileobj(sys.stdin.buffer, frames)
frames.close()
if mode == "hang":
    time.sleep(100000)
if mode == "keep":
    with open(os.environ["FAKE_FFMPEG_FRAMES"] + ".json", "w") as arguments:
        json.dump(sys.argv, arguments)
    mp4 = b"\\0\\0\\0\\x1cftypisom"
    os.write(3, (b"GIF89a" if "gif" in sys.argv else mp4) + b" made by the stand-in")
if mode == "garbage":
    os.write(3, b"made by the stand-in")
"""
# The file that the stand-in writes in `keep` mode, after its signature.
STAND_IN_FILE = b" made by the stand-in"


def stand_in_folder():
    folder = tempfile.mkdtemp(prefix="relief-fake-ffmpeg-")
    path = os.path.join(folder, "ffmpeg")
    with open(path, "w") as f:
        f.write(FAKE_FFMPEG)
    os.chmod(path, 0o755)
    return folder


def export(arguments, cwd, env=None):
    run_env = dict(os.environ)
    run_env.update(env or {})
    return subprocess.run([EXPORT, *arguments, "--data", DATA], cwd=cwd, env=run_env,
                          capture_output=True, text=True, timeout=TIMEOUT)


def probe(path):
    """ffprobe's view of the first video stream, its frames counted."""
    result = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                             "-show_entries", "stream=codec_name,pix_fmt,width,height,"
                             "nb_read_frames,r_frame_rate", "-of", "json", path],
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)["streams"][0]


def first_frame(path):
    """The first frame of a video file as RGB pixels, decoded by ffmpeg."""
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-f",
                             "image2pipe", "-c:v", "png", "-"], capture_output=True, timeout=60)
    assert result.returncode == 0, result.stderr
    return Picture(result.stdout)


def png_picture(folder, name, options):
    result = export(["png", name, *options], folder)
    assert result.returncode == 0, result.stderr
    with open(os.path.join(folder, name), "rb") as f:
        return Picture(f.read())


class Files(unittest.TestCase):
    """What the real ffmpeg writes, seen by ffprobe."""

    def test_mp4_and_gif_as_asked(self):
        rows = [("turn.mp4", ["--size", "320x200", "--seconds", "1.5", "--fps", "8"],
                 {"codec_name": "h264", "pix_fmt": "yuv420p", "width": 320, "height": 200,
                  "nb_read_frames": "12", "r_frame_rate": "8/1"}),
                ("TURN.GIF", ["--size", "160x100", "--seconds", "1", "--fps", "10"],
                 {"codec_name": "gif", "width": 160, "height": 100, "nb_read_frames": "10",
                  "r_frame_rate": "10/1"})]
        for name, options, expected in rows:
            with self.subTest(name):
                folder = make_run_folder(shaders=False)
                result = export(["video", name, *options], folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("relief-export: frame %s of %s, " % (
                    expected["nb_read_frames"], expected["nb_read_frames"]), result.stderr)
                stream = probe(os.path.join(folder, name))
                print("\nffprobe %s: %s" % (name, stream), file=sys.stderr)
                for key, value in expected.items():
                    self.assertEqual(stream[key], value, key)
                self.assertEqual(sorted(os.listdir(folder)), [name], "no temporary left")

    def test_first_frame_of_the_mp4_is_close_to_the_png(self):
        folder = make_run_folder(shaders=False)
        view = ["--size", "320x200", "--turn", "300", "--tilt", "-30", "--up", "2"]
        result = export(["video", "v.mp4", "--seconds", "0.5", "--fps", "4", *view], folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        picture = png_picture(folder, "p.png", view)
        frame = first_frame(os.path.join(folder, "v.mp4"))
        # H.264 at crf 20 in yuv420p: colours a few levels off, sharp edges blurred.
        error = numpy.abs(frame.pixels - picture.pixels).mean()
        self.assertLess(error, 12, "mean error in levels")
        unturned = png_picture(folder, "u.png", ["--size", "320x200", "--tilt", "-30"])
        self.assertGreater(numpy.abs(frame.pixels - unturned.pixels).mean(), 2 * error,
                           "another view is further off: the frame is this view")


class FramesGiven(unittest.TestCase):
    """The frames as relief-export pipes them, kept by the stand-in."""

    def run_kept(self, name, options):
        folder = make_run_folder(shaders=False)
        frames = os.path.join(folder, "frames.raw")
        result = export(["video", name, *options], folder,
                        env={"PATH": stand_in_folder() + ":" + os.environ["PATH"],
                             "FAKE_FFMPEG": "keep", "FAKE_FFMPEG_FRAMES": frames})
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(folder, name), "rb") as f:
            self.assertTrue(f.read().endswith(STAND_IN_FILE), "ffmpeg's file is the output")
        with open(frames, "rb") as f:
            raw = numpy.frombuffer(f.read(), dtype=numpy.uint8)
        with open(frames + ".json") as f:
            arguments = json.load(f)
        return folder, raw, arguments

    def test_the_first_frame_is_the_png_picture_bit_for_bit(self):
        zoomed = ["--size", "200x120", "--turn", "700", "--tilt", "25", "--zoom", "2", "--down", "1"]
        square = ["--size", "200x120", "--square", "--up", "2"]
        # A GIF's 8 palette frames come first.
        labelled = ["--size", "400x240", "--viewer-frame", "--labels", "30"]
        for name, shown_first, view in (("v.mp4", 0, zoomed), ("v.gif", 8, zoomed),
                                        ("square.mp4", 0, square), ("labels.mp4", 0, labelled)):
            with self.subTest(name):
                folder, raw, arguments = self.run_kept(
                    name, ["--seconds", "1", "--fps", "5", *view])
                width, height = map(int, view[view.index("--size") + 1].split("x"))
                frames = raw.reshape(-1, height, width, 3)
                self.assertEqual(len(frames), 5 + shown_first)
                picture = png_picture(folder, "p.png", view)
                self.assertTrue(numpy.array_equal(frames[shown_first], picture.pixels),
                                "the first frame is the png picture")
                self.assertFalse(numpy.array_equal(frames[shown_first + 1], picture.pixels),
                                 "the camera turns")
                self.assertIn("rgb24", arguments)
                self.assertEqual(arguments[arguments.index("-video_size") + 1],
                                 f"{width}x{height}")
                self.assertEqual(arguments[arguments.index("-framerate") + 1], "5")
                self.assertEqual(arguments[-1], "/dev/fd/3")

    def test_a_turn_framed_whole_keeps_the_land_in_every_frame(self):
        # By default and with --fit from another turn and tilt: every frame's
        # land off its edges, one distance for the whole turn, and the land
        # across or down nearly the whole frame where it is widest.
        for name, view in (("whole.mp4", []), ("fit.mp4", ["--fit", "--turn", "300", "--tilt",
                                                           "-40", "--up", "2"])):
            with self.subTest(name):
                _, raw, _ = self.run_kept(name, ["--size", "200x120", "--seconds", "1", "--fps",
                                                 "12", *view])
                widest = 0
                for frame in raw.reshape(-1, 120, 200, 3):
                    left, right, top, bottom = land_span(Picture(frame))
                    for edge in (left, 1 - right, top, 1 - bottom):
                        self.assertGreaterEqual(edge, 0.01, "off the edges")
                    widest = max(widest, right - left, bottom - top)
                self.assertGreaterEqual(widest, 0.9, "fills the frame where the land is widest")

    def test_the_legend_stands_still_as_the_map_turns(self):
        options = ["--seconds", "1", "--fps", "4", "--size", "640x400"]
        _, plain, _ = self.run_kept("plain.mp4", options)
        _, legend, _ = self.run_kept("legend.mp4", [*options, "--legend"])
        plain, legend = plain.reshape(-1, 400, 640, 3), legend.reshape(-1, 400, 640, 3)
        boxes = []
        for a, b in zip(plain, legend):
            panels, count = ndimage.label(ndimage.binary_closing((a != b).any(axis=2),
                                                                 iterations=4))
            boxes.append(sorted((box[0].start, box[1].start, box[0].stop, box[1].stop)
                                for box in ndimage.find_objects(panels)))
        self.assertEqual(len(boxes[0]), 3, "the title, the scale's panel and the key")
        for later in boxes[1:]:
            self.assertEqual(later, boxes[0], "every panel where it was")
        self.assertFalse(numpy.array_equal(legend[0], legend[1]), "the map turns under them")


# Bad invocations: arguments after "video", the status and the last line of
# standard error; none may leave a file.
BAD = [
    (["v.avi"], 2, "v.avi: not a video's name: OUT.mp4 (H.264) or OUT.gif, in any case"),
    (["v"], 2, "v: not a video's name"),
    (["v.mp4", "--seconds", "0"], 2, "--seconds 0: not above 0 and up to 600 seconds"),
    (["v.mp4", "--seconds", "-2"], 2, "--seconds -2: not above 0 and up to 600 seconds"),
    (["v.mp4", "--seconds", "1e9"], 2, "--seconds 1e9: not above 0 and up to 600 seconds"),
    (["v.mp4", "--seconds", "600.0000001"], 2,
     "--seconds 600.0000001: not above 0 and up to 600 seconds"),
    (["v.mp4", "--seconds", "0x10"], 2, "--seconds: not a number: 0x10 (see --help)"),
    (["v.mp4", "--fps", "0"], 2, "--fps 0: not from 1 to 60 frames a second"),
    (["v.mp4", "--fps", "-1"], 2, "--fps: not a whole number from 0 up: -1 (see --help)"),
    (["v.gif", "--fps", "60"], 2, "--fps 60: not from 1 to 50 frames a second in a GIF"),
    (["v.mp4", "--seconds", "0.01"], 2, "--seconds 0.01 at --fps 10: less than one frame"),
    (["v.mp4", "--size", "5000x5000"], 2,
     "--size 5000x5000: past the largest video frame, 4096 pixels a side"),
    (["v.mp4", "--size", "321x200"], 2,
     "--size 321x200: H.264 in yuv420p needs an even number of pixels a side"),
    (["v.mp4", "--samples", "1000"], 2, "--samples 1000: past the limit of this OpenGL, "),
    (["v.mp4", "--fit", "--zoom", "2"], 2, "--zoom excludes --fit (see --help)"),
    (["v.mp4", "--seconds", "ten"], 2, "--seconds: not a number: ten (see --help)"),
    (["v.mp4", "--size", "99999999999999999999x2"], 2,
     "--size 99999999999999999999x2: past the largest video frame, 4096 pixels a side"),
    (["-"], 2, 'OUT.mp4|OUT.gif: "-" is not a file name'),
    (["nowhere/v.mp4"], 1, "nowhere/v.mp4: cannot be written: No such file or directory"),
]


class BadInvocations(unittest.TestCase):

    def check(self, result, status, message, folder, before):
        self.assertEqual(result.returncode, status, result.stderr)
        lines = result.stderr.splitlines()
        self.assertTrue(lines and lines[-1].startswith(message), lines)
        self.assertTrue(all(line.startswith("relief-export: ") for line in lines[:-1]),
                        "one line of error, after progress lines only: %s" % lines)
        self.assertEqual(sorted(os.listdir(folder)), before, "no file left behind")

    def test_each_gives_its_status_one_line_and_no_file(self):
        for arguments, status, message in BAD:
            with self.subTest(arguments=arguments):
                folder = make_run_folder(shaders=False)
                small = ["--size", "64x40", "--seconds", "0.2", "--fps", "10"]
                given = {arguments[k] for k in range(1, len(arguments), 2)}
                extra = [a for k in range(0, len(small), 2) if small[k] not in given
                         for a in small[k:k + 2]]
                result = export(["video", *arguments, *extra], folder)
                self.check(result, status, message, folder, [])

    def test_an_ffmpeg_that_fails_or_is_missing(self):
        stand_in = stand_in_folder()
        rows = [({"PATH": stand_in + ":" + os.environ["PATH"], "FAKE_FFMPEG": "fail"},
                 "v.mp4: cannot be written: ffmpeg failed with exit status 1: [libx264 @ 0x55] "
                 "Unknown encoder 'libx264'"),
                ({"PATH": tempfile.mkdtemp(prefix="relief-no-ffmpeg-")},
                 "v.mp4: cannot be written: the program ffmpeg cannot be run: No such file or "
                 "directory (Debian's package ffmpeg)")]
        for env, message in rows:
            with self.subTest(message):
                folder = make_run_folder(shaders=False)
                with open(os.path.join(folder, "v.mp4"), "wb") as f:
                    f.write(b"old")
                result = export(["video", "v.mp4", "--size", "64x40", "--seconds", "1"], folder,
                                env=env)
                self.check(result, 1, message, folder, ["v.mp4"])
                with open(os.path.join(folder, "v.mp4"), "rb") as f:
                    self.assertEqual(f.read(), b"old", "the old file kept")

    def test_a_signal_while_rendering_leaves_nothing(self):
        for sent in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sent.name):
                folder = make_run_folder(shaders=False)
                process = subprocess.Popen(
                    [EXPORT, "video", "v.mp4", "--size", "320x200", "--seconds", "60",
                     "--data", DATA], cwd=folder, stderr=subprocess.PIPE, text=True)
                try:
                    # Once the temporary file is there, frames are being made.
                    deadline = time.monotonic() + TIMEOUT
                    while not [n for n in os.listdir(folder) if n.endswith(".part")]:
                        self.assertIsNone(process.poll(), "ended before its temporary file")
                        self.assertLess(time.monotonic(), deadline, "no temporary file")
                        time.sleep(0.01)
                    time.sleep(0.5)
                    process.send_signal(sent)
                    rest = process.communicate(timeout=30)[1]
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                self.assertEqual(process.returncode, -sent, rest)
                self.assertNotIn("frame 1800 of 1800", rest, "stopped mid-way")
                self.assertEqual(os.listdir(folder), [], "no file, whole or temporary")


# Frames of three sizes: two small ones that the pipe holds whole, ten of
# 76,800 bytes, each more than the pipe holds, and ten of 192,000.
SMALL = ["--size", "64x40", "--seconds", "0.2", "--fps", "10"]
PAST_THE_PIPE = ["--size", "160x160", "--seconds", "1", "--fps", "10"]
LARGE = ["--size", "320x200", "--seconds", "1", "--fps", "10"]
SIGNAL_BOUND = 10  # seconds from the signal to the end of the run, at most


def temporaries(folder):
    return [name for name in os.listdir(folder) if name.endswith(".part")]


def wait_for(condition, what, process):
    deadline = time.monotonic() + TIMEOUT
    while not condition():
        assert process.poll() is None, "ended before " + what
        assert time.monotonic() < deadline, "no " + what
        time.sleep(0.01)


def children(pid):
    """The process ids of the children of `pid`, of all its threads."""
    found = []
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/children" % (pid, task)) as f:
            found += [int(child) for child in f.read().split()]
    return found


def running_ffmpeg(pids):
    """Those of `pids` whose program is ffmpeg (past their exec)."""
    found = []
    for pid in pids:
        try:
            if os.path.basename(os.readlink("/proc/%d/exe" % pid)) == "ffmpeg":
                found.append(pid)
        except OSError:
            pass  # gone meanwhile
    return found


def gone(pid):
    """Whether the process `pid` is gone, neither running nor a zombie, within
    a few seconds."""
    deadline = time.monotonic() + 5
    while os.path.exists("/proc/%d" % pid):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


class HostileEncoders(unittest.TestCase):
    """ffmpeg stand-ins that end well without having made the video, and
    encoders that stop reading or never end, which a signal must still get
    past. Every run's time is bounded from outside."""

    def old_file_folder(self, name="v.mp4"):
        folder = make_run_folder(shaders=False)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"old")
        return folder

    def test_an_ffmpeg_that_ends_well_without_the_video_fails_the_run(self):
        rows = [("early", "v.mp4", PAST_THE_PIPE, "ffmpeg stopped reading at frame 1 of 10"),
                ("early", "v.gif", PAST_THE_PIPE, "ffmpeg stopped reading at frame 1 of 18"),
                ("nothing", "v.mp4", SMALL, "ffmpeg wrote nothing"),
                ("own", "v.mp4", SMALL, "ffmpeg wrote nothing"),
                ("garbage", "v.mp4", SMALL, "ffmpeg wrote something that is not an MP4 file"),
                ("garbage", "v.gif", SMALL, "ffmpeg wrote something that is not a GIF file")]
        for mode, name, options, reason in rows:
            with self.subTest(mode=mode, name=name):
                folder = self.old_file_folder(name)
                env = {"PATH": stand_in_folder() + ":" + os.environ["PATH"], "FAKE_FFMPEG": mode,
                       "FAKE_FFMPEG_FRAMES": os.path.join(folder, "own.raw")}
                result = export(["video", name, *options], folder, env=env)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr.splitlines()[-1],
                                 "%s: cannot be written: %s" % (name, reason))
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(f.read(), b"old", "the old file kept")
                self.assertEqual(temporaries(folder), [])

    def signalled(self, sent, options, env, encoder):
        """Runs a video of `options` with `env`, sends `sent` once `encoder`
        (the folder and the process) gives the encoder's process id, and
        checks that the run ends by that signal within the bound, with the
        encoder gone and the old file as it was."""
        folder = self.old_file_folder()
        process = subprocess.Popen([EXPORT, "video", "v.mp4", *options, "--data", DATA],
                                   cwd=folder, env=dict(os.environ, **env),
                                   stderr=subprocess.PIPE, text=True)
        try:
            wait_for(lambda: temporaries(folder), "temporary file", process)
            child = encoder(folder, process)
            time.sleep(0.5)  # the run now waits on the encoder
            process.send_signal(sent)
            rest = process.communicate(timeout=SIGNAL_BOUND)[1]
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.assertEqual(process.returncode, -sent, rest)
        self.assertTrue(gone(child), "the encoder is killed and reaped")
        self.assertEqual(temporaries(folder), [])
        with open(os.path.join(folder, "v.mp4"), "rb") as f:
            self.assertEqual(f.read(), b"old", "the old file kept")

    def test_a_signal_ends_a_run_whose_encoder_stalls(self):
        def stand_in(folder, process):
            pid_file = os.path.join(folder, "encoder.pid")
            wait_for(lambda: os.path.exists(pid_file) and os.path.getsize(pid_file) > 0,
                     "encoder", process)
            with open(pid_file) as f:
                return int(f.read())

        def real_ffmpeg_stopped(folder, process):
            # The child is stopped once it runs ffmpeg: stopped between the
            # spawn and its exec it would hold the parent in the spawn, where
            # no signal but SIGKILL reaches it, which no user's stop can do.
            wait_for(lambda: running_ffmpeg(children(process.pid)), "encoder", process)
            child = running_ffmpeg(children(process.pid))[0]
            os.kill(child, signal.SIGSTOP)
            return child

        stand_ins = stand_in_folder()
        rows = [("an encoder that reads nothing", signal.SIGTERM, LARGE, "stall"),
                ("an encoder that reads all and never ends", signal.SIGINT, SMALL, "hang"),
                ("the real ffmpeg stopped", signal.SIGHUP,
                 ["--size", "320x200", "--seconds", "60"], None)]
        for what, sent, options, mode in rows:
            with self.subTest(what):
                if mode is None:
                    self.signalled(sent, options, {}, real_ffmpeg_stopped)
                else:
                    env = {"PATH": stand_ins + ":" + os.environ["PATH"], "FAKE_FFMPEG": mode,
                           "FAKE_FFMPEG_PID": "encoder.pid"}
                    self.signalled(sent, options, env, stand_in)


if __name__ == "__main__":
    unittest.main()
