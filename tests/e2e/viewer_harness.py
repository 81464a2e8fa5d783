"""Runs the real viewer from a temporary folder under the X server named by
DISPLAY, waits on conditions (a window shows, so many frames are shown, the
process ends) with a bound on every wait, presses keys with xdotool, asks the
window to close with Xlib, and reads screenshots as pixels through Xlib into
numpy arrays (Pillow for image files)."""

import atexit
import contextlib
import io
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import numpy
from PIL import Image
from Xlib import X, display as xdisplay, protocol

VIEWER = os.environ["RELIEF_VIEWER"]
SHADERS = os.environ["RELIEF_SHADERS"]
FIXTURES = os.environ["RELIEF_FIXTURES"]
DATA = os.environ["RELIEF_DATA"]

VERTEX_SHADER = "SimpleVertexShader54.vertexshader"
FRAGMENT_SHADER = "SimpleFragmentShader54.fragmentshader"

WINDOW_TIMEOUT = 60  # seconds for the window to show (software rendering is slow)
EXIT_TIMEOUT = 30    # seconds for the process to end once asked to


_made_folders = []
_viewers = []


@atexit.register
def _clean_up():
    """Ends any viewer a failed test left running, and removes the folders."""
    for viewer in _viewers:
        viewer.kill()
    for folder in _made_folders:
        shutil.rmtree(folder, ignore_errors=True)


def make_run_folder(fixture=None, files=None, shaders=True):
    """A fresh folder (removed when the tests end) holding the fixture
    folder's files and the two shader files, then `files` (name -> bytes or
    str), which may replace any of them."""
    folder = tempfile.mkdtemp(prefix="relief-e2e-")
    _made_folders.append(folder)
    if fixture is not None:
        source = os.path.join(FIXTURES, fixture)
        for name in os.listdir(source):
            shutil.copy(os.path.join(source, name), folder)
    if shaders:
        for name in (VERTEX_SHADER, FRAGMENT_SHADER):
            shutil.copy(os.path.join(SHADERS, name), folder)
    for name, content in (files or {}).items():
        mode = "wb" if isinstance(content, bytes) else "w"
        with open(os.path.join(folder, name), mode) as f:
            f.write(content)
    return folder


def DATA_FILES():
    """The shipped data files, name -> bytes."""
    files = {}
    for name in ("villes.csv", "fra.geo.json"):
        with open(os.path.join(DATA, name), "rb") as f:
            files[name] = f.read()
    return files


class Viewer:
    """One run of the viewer in `folder`; output goes to files so that a full
    pipe never blocks it."""

    def __init__(self, folder, env=None, stdin=b"", command=None, closed=()):
        """stdin: bytes written and closed at once, or None to keep it open;
        command: the viewer's command line (by default the viewer alone);
        closed: standard descriptors (0, 1, 2) the viewer starts with closed."""
        self.folder = folder
        self.out_path = os.path.join(folder, "stdout.txt")
        self.err_path = os.path.join(folder, "stderr.txt")
        run_env = dict(os.environ)
        run_env.update(env or {})
        for name, value in list(run_env.items()):
            if value is None:
                del run_env[name]
        def close_descriptors():
            for fd in closed:
                os.close(fd)

        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen(
                command or [VIEWER], cwd=folder, env=run_env, stdin=subprocess.PIPE, stdout=out,
                stderr=err, preexec_fn=close_descriptors if closed else None)
        _viewers.append(self)
        if 0 in closed:
            self.process.stdin.close()
        elif stdin is not None:
            self.write_stdin(stdin)
        self.window = None

    def write_stdin(self, data):
        self.process.stdin.write(data)
        self.process.stdin.close()

    def wait_reading_stdin(self, timeout=WINDOW_TIMEOUT):
        """Waits until the viewer blocks in a read of its standard input."""
        deadline = time.monotonic() + timeout
        path = "/proc/%d/syscall" % self.process.pid
        while time.monotonic() < deadline:
            with open(path) as f:
                fields = f.read().split()
            if fields[:2] == ["0", "0x0"]:  # read(0, ...)
                return
            if self.process.poll() is not None:
                raise AssertionError("the viewer ended instead of reading its input")
            time.sleep(0.05)
        raise AssertionError("the viewer never waited on its input")

    def wait_window(self, timeout=WINDOW_TIMEOUT):
        """Waits until the viewer's window is mapped; returns its id. The
        viewer is watched beside xdotool's wait, so that a viewer that ends
        first fails at once with its message."""
        search = subprocess.Popen(
            ["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.process.pid),
             "--name", "^Main 54$"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        deadline = time.monotonic() + timeout
        try:
            while search.poll() is None:
                if self.process.poll() is not None:
                    raise AssertionError("the viewer ended before its window showed: %s(%s)"
                                         % (self.stderr(), x_server_state()))
                if time.monotonic() > deadline:
                    self.kill()
                    raise AssertionError("no window after %d s" % timeout)
                time.sleep(0.05)
            ids = search.stdout.read().split()
            if search.returncode != 0 or not ids:
                raise AssertionError("xdotool found no window: status %d" % search.returncode)
        finally:
            if search.poll() is None:
                search.kill()
            search.wait()
            search.stdout.close()
        self.window = ids[0]
        return self.window

    def key(self, *names):
        subprocess.run(["xdotool", "key", "--window", self.window, *names], check=True, timeout=10)

    def hold(self, name, seconds):
        subprocess.run(["xdotool", "keydown", "--window", self.window, name], check=True,
                       timeout=10)
        time.sleep(seconds)
        subprocess.run(["xdotool", "keyup", "--window", self.window, name], check=True,
                       timeout=10)

    def request_close(self):
        """Asks the window to close the way a window manager's close button
        does: a WM_DELETE_WINDOW client message."""
        server = xdisplay.Display()
        try:
            window = server.create_resource_object("window", int(self.window, 0))
            message = protocol.event.ClientMessage(
                window=window, client_type=server.intern_atom("WM_PROTOCOLS"),
                data=(32, [server.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
            window.send_event(message, event_mask=X.NoEventMask)
            server.sync()  # a round trip: the server has taken the event before the close
        finally:
            server.close()

    def screenshot(self):
        """The window's pixels as the X server holds them, read by this process
        in one request (a helper program per shot cost more than the read)."""
        server = xdisplay.Display()
        try:
            window = server.create_resource_object("window", int(self.window, 0))
            size = window.get_geometry()
            image = window.get_image(0, 0, size.width, size.height, X.ZPixmap, 0xffffffff)
        finally:
            server.close()
        # The screen's depth 24 in 32-bit pixels, least significant byte first:
        # blue, green, red, unused.
        if image.depth != 24 or len(image.data) != 4 * size.width * size.height:
            raise AssertionError("a window image of depth %d and %d bytes for %dx%d"
                                 % (image.depth, len(image.data), size.width, size.height))
        pixels = numpy.frombuffer(image.data, numpy.uint8).reshape(size.height, size.width, 4)
        return Picture(pixels[:, :, 2::-1])

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        """Waits for the process to end; returns its exit status."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("the viewer did not end within %d s" % timeout)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def stdout(self):
        with open(self.out_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stderr(self):
        with open(self.err_path, encoding="utf-8", errors="replace") as f:
            return f.read()


class ViewerTestCase(unittest.TestCase):
    """A test case that ends, after each test, any viewer the test left
    running (a failed check before Escape), so no test sees another's. A
    subclass's setUp calls this one first."""

    def setUp(self):
        self.addCleanup(end_viewers)


def end_viewers():
    while _viewers:
        _viewers.pop().kill()


@contextlib.contextmanager
def private_x_server(*arguments):
    """An Xvfb server of its own with `arguments` (such as "-screen", "0",
    "1920x1080x24"), named by DISPLAY while the block runs, so that the
    viewer, xdotool and the screenshots all use it; stopped at the end."""
    server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset",
                               *arguments], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    before = os.environ.get("DISPLAY")
    try:
        display = server.stdout.readline().decode().strip()
        if not display.isdigit():
            raise AssertionError("Xvfb gave no display number")
        os.environ["DISPLAY"] = ":" + display
        yield os.environ["DISPLAY"]
    finally:
        if before is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = before
        server.stdout.close()
        server.kill()
        server.wait(timeout=EXIT_TIMEOUT)


def x_server_state():
    """Whether the X server named by DISPLAY answers, for failure messages."""
    probe = subprocess.run(["xdpyinfo"], capture_output=True, text=True, timeout=10)
    return "X server %s %s" % (os.environ.get("DISPLAY"),
                               "answers" if probe.returncode == 0 else
                               "does not answer: " + probe.stderr.strip())


class Picture:
    """A screenshot as an array of (r, g, b), sampled on a grid for pixel
    statistics."""

    def __init__(self, image):
        """image: the bytes of an image file, or an array of rows of (r, g, b)."""
        if isinstance(image, bytes):
            image = Image.open(io.BytesIO(image)).convert("RGB")
        self.pixels = numpy.asarray(image, dtype=numpy.int16)  # rows, columns, channels
        self.height, self.width = self.pixels.shape[:2]

    def samples(self, x0=0.0, y0=0.0, x1=1.0, y1=1.0, step=8):
        """Every step-th pixel of the region given in fractions, as an array
        of shape (n, 3)."""
        region = self.pixels[int(y0 * self.height):int(y1 * self.height):step,
                             int(x0 * self.width):int(x1 * self.width):step]
        return region.reshape(-1, 3)

    def fraction(self, test, **region):
        """The fraction of sampled pixels for which test(r, g, b) holds."""
        values = self.samples(**region)
        return float(numpy.mean(test(values[:, 0], values[:, 1], values[:, 2])))

    def difference(self, other, **region):
        """Fraction of sampled pixels that differ clearly between two pictures."""
        change = numpy.abs(self.samples(**region) - other.samples(**region)).max(axis=1)
        return float(numpy.mean(change > 24))


# The two tests take arrays of red, green and blue (int16) and give an array of truth values.
def is_sea(r, g, b):
    return (b > 40) & (b > r + 30) & (b > g + 30)


def is_relief(r, g, b):
    return ~is_sea(r, g, b) & (numpy.maximum(numpy.maximum(r, g), b) > 30)


# Frame counting: the helper library named by RELIEF_FRAME_COUNTER, preloaded
# into the viewer, writes the number of frames shown to a file after each one.
FRAME_COUNTER = os.environ.get("RELIEF_FRAME_COUNTER", "")
FRAMES_FILE = "frames.txt"

# GLFW's key codes, for RELIEF_HELD_KEYS of the frame counter.
GLFW_KEY_UP = 265
GLFW_KEY_E = 69


def land_span(picture):
    """Where the land shows in the picture, as shares of its width and height:
    (left, right, top, bottom) of the columns and rows holding a pixel with red
    or green (the sea is pure blue, beyond it black), or None."""
    pixels = picture.pixels
    land = (pixels[:, :, 0] > 0) | (pixels[:, :, 1] > 0)
    columns = numpy.nonzero(land.any(axis=0))[0]
    rows = numpy.nonzero(land.any(axis=1))[0]
    if len(columns) == 0:
        return None
    height, width = land.shape
    return (columns[0] / width, (columns[-1] + 1) / width, rows[0] / height,
            (rows[-1] + 1) / height)


def counting_frames(folder):
    """The environment for a Viewer in `folder` whose frames are counted."""
    return preloading(folder, frames=True)


def frames_shown(viewer):
    """The frames a counting viewer has shown so far (0 before the first)."""
    try:
        with open(os.path.join(viewer.folder, FRAMES_FILE)) as f:
            text = f.read().strip()
    except FileNotFoundError:
        return 0
    return int(text) if text.isdigit() else 0


def wait_frames(viewer, count, timeout):
    """Waits until a counting viewer has shown `count` frames in all; returns
    the number shown."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shown = frames_shown(viewer)
        if shown >= count:
            return shown
        if viewer.process.poll() is not None:
            raise AssertionError("the viewer ended after %d frames: %s"
                                 % (shown, viewer.stderr()))
        time.sleep(0.05)
    raise AssertionError("only %d of %d frames within %d s"
                         % (frames_shown(viewer), count, timeout))


def settled(viewer):
    """A screenshot of a counting viewer once three more frames are shown: the
    input sent before it has been read by a frame's event poll and drawn by
    the next. (Two screenshots in a row that agree prove nothing on a loaded
    machine, where one frame may take longer than the time between them.)"""
    wait_frames(viewer, frames_shown(viewer) + 3, WINDOW_TIMEOUT)
    return viewer.screenshot()


def key_down(viewer, name):
    """Presses a key of the viewer's window and leaves it down."""
    subprocess.run(["xdotool", "keydown", "--window", viewer.window, name], check=True,
                   timeout=10)


def key_up(viewer, name):
    subprocess.run(["xdotool", "keyup", "--window", viewer.window, name], check=True, timeout=10)


# Logging of the buffer and draw calls: the helper library named by
# RELIEF_GL_CALL_LOG, preloaded into the viewer, writes one line per call.
GL_CALL_LOG = os.environ.get("RELIEF_GL_CALL_LOG", "")
GL_CALLS_FILE = "gl_calls.txt"


def preloading(folder, frames=False, gl_calls=False):
    """The environment for a Viewer in `folder` that counts its frames and/or
    logs its buffer and draw calls."""
    libraries, env = [], {}
    if frames:
        assert FRAME_COUNTER, "RELIEF_FRAME_COUNTER names no helper library"
        libraries.append(FRAME_COUNTER)
        env["RELIEF_FRAME_COUNT"] = os.path.join(folder, FRAMES_FILE)
    if gl_calls:
        assert GL_CALL_LOG, "RELIEF_GL_CALL_LOG names no helper library"
        libraries.append(GL_CALL_LOG)
        env["RELIEF_GL_CALLS"] = os.path.join(folder, GL_CALLS_FILE)
    env["LD_PRELOAD"] = " ".join(libraries)
    return env


def gl_calls(viewer):
    """The logged calls so far, each as (name, {argument: value})."""
    try:
        with open(os.path.join(viewer.folder, GL_CALLS_FILE)) as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    calls = []
    for line in lines:
        name, *arguments = line.split()
        calls.append((name, dict(a.split("=", 1) for a in arguments)))
    return calls
