"""The viewer built with AddressSanitizer and UndefinedBehaviorSanitizer: one
run on the shipped data (start-up, every key held for a moment, a drag, the
wheel, Home, a picture, Escape) and
one that stops at a malformed row of the shipped town table. Any report
of the sanitizers (a memory error, undefined behaviour, a leak outside the GL
driver and the X libraries) lands on standard error and changes the exit
status; both must stay as after a clean run. Run by scripts/test-reliability
with RELIEF_VIEWER naming the sanitized build and RELIEF_LSAN_SUPPRESSIONS the
suppressions file."""

import os
import re
import subprocess
import time
import unittest

from viewer_harness import DATA_FILES, Viewer, ViewerTestCase, make_run_folder

SUPPRESSIONS = os.environ["RELIEF_LSAN_SUPPRESSIONS"]
# Sanitized start-up on the shipped data and the leak check at exit are slow
# on a small machine.
WINDOW_TIMEOUT = 300
EXIT_TIMEOUT = 300

SANITIZER_ENV = {
    "ASAN_OPTIONS": "detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1",
    "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
    "LSAN_OPTIONS": "suppressions=%s:print_suppressions=1" % SUPPRESSIONS,
}
# glfwTerminate, on the failure path, unloads the GL driver, and the leak check
# at exit can then no longer name the library of the driver's allocations, so
# no suppression matches them. RELIEF_SANITIZER_PRELOAD names the ASan runtime
# (which must come first) and the driver, which stays loaded when preloaded.
if os.environ.get("RELIEF_SANITIZER_PRELOAD"):
    SANITIZER_ENV["LD_PRELOAD"] = os.environ["RELIEF_SANITIZER_PRELOAD"]


# LeakSanitizer's table of the suppressions that matched: the only text
# allowed on standard error.
SUPPRESSIONS_USED = re.compile(r"-+\nSuppressions used:\n(?:  .*\n)+-+\n\n?")


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=10)


class SanitizedViewer(ViewerTestCase):

    def test_shipped_data_with_every_key_then_escape(self):
        viewer = Viewer(make_run_folder(files=DATA_FILES()), env=SANITIZER_ENV)
        viewer.wait_window(timeout=WINDOW_TIMEOUT)
        try:
            # Each held key rebuilds the mesh and uploads it once per frame.
            for key in ("Up", "Down", "Right", "Left", "e"):
                viewer.hold(key, 1.0)
            # A drag, the wheel both ways, Home and a picture.
            xdotool("mousemove", "--window", viewer.window, "1280", "800")
            xdotool("mousedown", "1")
            xdotool("mousemove", "--window", viewer.window, "1400", "900")
            xdotool("mouseup", "1")
            for button in ("4", "4", "5"):
                xdotool("click", button)
            viewer.key("Home")
            viewer.key("p")
            deadline = time.monotonic() + WINDOW_TIMEOUT
            while "picture saved" not in viewer.stdout() and time.monotonic() < deadline:
                time.sleep(0.2)
        finally:
            viewer.key("Escape")
        status = viewer.wait_exit(timeout=EXIT_TIMEOUT)
        stderr = viewer.stderr()
        used = SUPPRESSIONS_USED.findall(stderr)
        report = SUPPRESSIONS_USED.sub("", stderr)
        print("".join(used).strip() or "no leak suppression used")
        print(report.strip() or "no sanitizer report")
        self.assertEqual(status, 0, stderr)
        self.assertEqual(report, "", "a sanitizer report or another message")
        self.assertIn("Linking program", viewer.stdout())
        self.assertIn("picture saved: relief-", viewer.stdout())

    def test_malformed_row_stops_with_only_its_message(self):
        towns = DATA_FILES()["villes.csv"].split(b"\n")
        towns[3] = b"1;A;100;01;0.1;abc;10;1"
        viewer = Viewer(make_run_folder(files={"villes.csv": b"\n".join(towns)}),
                        env=SANITIZER_ENV)
        self.assertEqual(viewer.wait_exit(timeout=EXIT_TIMEOUT), 255)
        self.assertEqual(viewer.stderr(), 'villes.csv: row 3, field 6: no number in "abc"\n')


if __name__ == "__main__":
    unittest.main()
