"""Runs the real viewer from a temporary folder under the X server named by
DISPLAY, waits on conditions (a window shows, the process ends) with a bound on
every wait, presses keys with xdotool and reads screenshots as pixels."""

import atexit
import os
import shutil
import subprocess
import tempfile
import time

VIEWER = os.environ["RELIEF_VIEWER"]
SHADERS = os.environ["RELIEF_SHADERS"]
FIXTURES = os.environ["RELIEF_FIXTURES"]
DATA = os.environ["RELIEF_DATA"]
CLOSE_REQUEST = os.environ.get("RELIEF_CLOSE_REQUEST", "")

VERTEX_SHADER = "SimpleVertexShader54.vertexshader"
FRAGMENT_SHADER = "SimpleFragmentShader54.fragmentshader"

WINDOW_TIMEOUT = 60  # seconds for the window to show (software rendering is slow)
EXIT_TIMEOUT = 30    # seconds for the process to end once asked to


_made_folders = []
atexit.register(lambda: [shutil.rmtree(f, ignore_errors=True) for f in _made_folders])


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
        """Waits until the viewer's window is mapped; returns its id."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("the viewer ended before its window showed: %s(%s)"
                                     % (self.stderr(), x_server_state()))
            found = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                 "--name", "^Main 54$"], capture_output=True, text=True, timeout=10)
            ids = found.stdout.split()
            if ids:
                self.window = ids[0]
                return self.window
            time.sleep(0.1)
        self.kill()
        raise AssertionError("no window after %d s" % timeout)

    def key(self, *names):
        subprocess.run(["xdotool", "key", "--window", self.window, *names], check=True, timeout=10)

    def hold(self, name, seconds):
        subprocess.run(["xdotool", "keydown", "--window", self.window, name], check=True,
                       timeout=10)
        time.sleep(seconds)
        subprocess.run(["xdotool", "keyup", "--window", self.window, name], check=True,
                       timeout=10)

    def request_close(self):
        subprocess.run([CLOSE_REQUEST, self.window], check=True, timeout=10)

    def screenshot(self):
        return Picture(subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"],
                                      check=True, capture_output=True, timeout=60).stdout)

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


def x_server_state():
    """Whether the X server named by DISPLAY answers, for failure messages."""
    probe = subprocess.run(["xdpyinfo"], capture_output=True, text=True, timeout=10)
    return "X server %s %s" % (os.environ.get("DISPLAY"),
                               "answers" if probe.returncode == 0 else
                               "does not answer: " + probe.stderr.strip())


class Picture:
    """A binary PPM screenshot, sampled on a grid for pixel statistics."""

    def __init__(self, ppm):
        fields = []
        pos = 0
        while len(fields) < 4:  # magic, width, height, maximum
            while ppm[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not ppm[pos:pos + 1].isspace():
                pos += 1
            fields.append(ppm[start:pos])
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = ppm[pos + 1:]

    def samples(self, x0=0.0, y0=0.0, x1=1.0, y1=1.0, step=8):
        """(r, g, b) of every step-th pixel in the region given in fractions."""
        for y in range(int(y0 * self.height), int(y1 * self.height), step):
            row = y * self.width * 3
            for x in range(int(x0 * self.width), int(x1 * self.width), step):
                i = row + 3 * x
                yield self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]

    def fraction(self, test, **region):
        values = list(self.samples(**region))
        return sum(1 for p in values if test(*p)) / len(values)

    def difference(self, other, **region):
        """Fraction of sampled pixels that differ clearly between two pictures."""
        a = list(self.samples(**region))
        b = list(other.samples(**region))
        return sum(1 for p, q in zip(a, b)
                   if max(abs(p[k] - q[k]) for k in range(3)) > 24) / len(a)


def is_sea(r, g, b):
    return b > 40 and b > r + 30 and b > g + 30


def is_relief(r, g, b):
    return not is_sea(r, g, b) and max(r, g, b) > 30


# Frame counting: the helper library named by RELIEF_FRAME_COUNTER, preloaded
# into the viewer, writes the number of frames shown to a file after each one.
FRAME_COUNTER = os.environ.get("RELIEF_FRAME_COUNTER", "")
FRAMES_FILE = "frames.txt"


def counting_frames(folder):
    """The environment for a Viewer in `folder` whose frames are counted."""
    assert FRAME_COUNTER, "RELIEF_FRAME_COUNTER names no helper library"
    return {"LD_PRELOAD": FRAME_COUNTER, "RELIEF_FRAME_COUNT": os.path.join(folder, FRAMES_FILE)}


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


def key_down(viewer, name):
    """Presses a key of the viewer's window and leaves it down."""
    subprocess.run(["xdotool", "keydown", "--window", viewer.window, name], check=True,
                   timeout=10)


def key_up(viewer, name):
    subprocess.run(["xdotool", "keyup", "--window", viewer.window, name], check=True, timeout=10)
