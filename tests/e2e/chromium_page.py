"""Headless Chromium for the end-to-end tests, driven over the DevTools protocol
on a pipe (--remote-debugging-pipe): the browser reads commands from its
descriptor 3 and writes replies and events to its descriptor 4, each message a
JSON text ended by a NUL byte. One page (tab) of Debian's chromium, drawing
WebGL with its software renderer, SwiftShader; no network, no display."""

import base64
import io
import json
import os
import shutil
import subprocess
import tempfile
import time

from PIL import Image

CHROMIUM = os.environ.get("RELIEF_CHROMIUM") or shutil.which("chromium") or "chromium"
TIMEOUT = 60  # seconds for any one reply


class Browser:
    """A browser with one page of `width` x `height` CSS pixels (one device pixel each)."""

    def __init__(self, width, height):
        self.profile = tempfile.mkdtemp(prefix="relief-chromium-")
        commands_read, self.commands = os.pipe()
        self.replies, replies_written = os.pipe()
        # The shell puts the two pipe ends on descriptors 3 and 4 of the browser.
        self.process = subprocess.Popen(
            ["sh", "-c", 'exec "$@" 3<&%d 4>&%d' % (commands_read, replies_written), "sh",
             CHROMIUM, "--headless", "--no-sandbox", "--remote-debugging-pipe",
             "--user-data-dir=" + self.profile, "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--mute-audio",
             "--window-size=%d,%d" % (width, height), "about:blank"],
            pass_fds=(commands_read, replies_written), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(commands_read)
        os.close(replies_written)
        self.buffer = b""
        self.next_id = 0
        self.events = []  # (method, params) of every event so far, in order
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.page(domain + ".enable")
        self.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)

    def close(self):
        try:
            self.call("Browser.close")
        except (OSError, RuntimeError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.commands)
        os.close(self.replies)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise RuntimeError("chromium: no reply within %d s" % TIMEOUT)
            chunk = os.read(self.replies, 1 << 20)
            if not chunk:
                raise RuntimeError("chromium ended (status %s)" % self.process.poll())
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, session=None, **params):
        """Sends one command and returns its result; events that come first are kept."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + TIMEOUT
        while True:
            reply = self._message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"].get("message")))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append((reply["method"], reply.get("params", {})))

    def page(self, method, **params):
        """A command to the page."""
        return self.call(method, session=self.session, **params)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (a promise is awaited)."""
        result = self.page("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]["text"]))
        return result["result"].get("value")

    def open(self, url, ready, timeout=TIMEOUT):
        """Loads `url` and waits until the expression `ready` is true in it."""
        self.events.clear()
        self.page("Page.navigate", url=url)
        deadline = time.monotonic() + timeout
        while not self.evaluate("Boolean(%s)" % ready):
            if time.monotonic() > deadline:
                raise RuntimeError("%s: not ready within %d s: %s" % (url, timeout, ready))
            time.sleep(0.1)

    def frames(self, count=2):
        """Waits for `count` animation frames to be drawn."""
        self.evaluate("new Promise((done) => { let n = %d; const next = () => "
                      "--n > 0 ? requestAnimationFrame(next) : done(); "
                      "requestAnimationFrame(next); })" % count)

    def screenshot(self):
        data = self.page("Page.captureScreenshot", format="png")["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    def drag(self, start, end, button="left", steps=4):
        """A drag with a mouse button from `start` to `end` (CSS pixels)."""
        (x0, y0), (x1, y1) = start, end
        buttons = {"left": 1, "right": 2}[button]
        self.page("Input.dispatchMouseEvent", type="mouseMoved", x=x0, y=y0)
        self.page("Input.dispatchMouseEvent", type="mousePressed", x=x0, y=y0, button=button,
                  buttons=buttons, clickCount=1)
        for i in range(1, steps + 1):
            self.page("Input.dispatchMouseEvent", type="mouseMoved", button=button,
                      buttons=buttons, x=x0 + (x1 - x0) * i / steps,
                      y=y0 + (y1 - y0) * i / steps)
        self.page("Input.dispatchMouseEvent", type="mouseReleased", x=x1, y=y1, button=button,
                  buttons=0, clickCount=1)

    def wheel(self, x, y, delta_y):
        """The wheel turned over (x, y); a negative delta is forward."""
        self.page("Input.dispatchMouseEvent", type="mouseWheel", x=x, y=y, deltaX=0,
                  deltaY=delta_y)

    def touch(self, starts, ends, steps=4):
        """Fingers moving together, each from its start to its end (CSS pixels).
        The page takes touches once touch emulation is on (touch_screen)."""
        def points(t):
            return [{"x": x0 + (x1 - x0) * t, "y": y0 + (y1 - y0) * t, "id": i}
                    for i, ((x0, y0), (x1, y1)) in enumerate(zip(starts, ends))]
        self.page("Input.dispatchTouchEvent", type="touchStart", touchPoints=points(0))
        for i in range(1, steps + 1):
            self.page("Input.dispatchTouchEvent", type="touchMove", touchPoints=points(i / steps))
        self.page("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def touch_screen(self, on=True):
        self.page("Emulation.setTouchEmulationEnabled", enabled=on, maxTouchPoints=2)

    def problems(self):
        """Every error and warning that the page's console, its scripts and the
        browser's log have said since the page was opened, as texts."""
        said = []
        for method, params in self.events:
            if method == "Runtime.consoleAPICalled" and params["type"] in (
                    "error", "warning", "assert"):
                said.append("console %s: %s" % (params["type"], " ".join(
                    str(arg.get("value", arg.get("description", ""))) for arg in params["args"])))
            elif method == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                said.append("exception: %s %s" % (details.get("text"), details.get(
                    "exception", {}).get("description", "")))
            elif method == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
                said.append("log %s: %s" % (params["entry"]["level"], params["entry"]["text"]))
        return said
