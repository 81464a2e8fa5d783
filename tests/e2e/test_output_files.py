"""End-to-end table of relief-export's file writing, for each of png, glb, stl,
html and video (an MP4, which ffmpeg writes into the temporary file): links
planted at every name the writer could write through (the output
name, the temporary name it draws, the temporary name of earlier versions),
outputs that are links, folders or files the user may not write, names at the
system's limits, an output that is one of the run's inputs, a file-size
limit, signals that come while the file is written, which drop it unless the
caller ignores them, standard descriptors left closed, and a sync or a close
that fails. Each row gives the
exit status, the last line on standard error and what the folder holds
afterwards; no row may leave a temporary file."""

import os
import resource
import shutil
import signal
import stat
import subprocess
import time
import unittest

from test_bad_inputs import AS_NOBODY, unprivileged_run_skipped
from viewer_harness import DATA, FIXTURES, SHADERS, make_run_folder

EXPORT = os.environ["RELIEF_EXPORT"]
PLANT_LINK = os.environ["RELIEF_PLANT_LINK"]
FAILING_CLOSE = os.environ["RELIEF_FAILING_CLOSE"]
TIMEOUT = 120  # seconds for one run

# Each kind of file on the small alps data (in the run folder's "x"), quickly:
# its subcommand and options.
SUBCOMMANDS = {"png": ("png", ["--size", "64x40"]), "glb": ("glb", []), "stl": ("stl", []),
               "html": ("html", []),
               "mp4": ("video", ["--size", "64x40", "--seconds", "0.2", "--fps", "10"])}
VICTIM = b"the victim's own content\n"


def folder_with_data(data=os.path.join(FIXTURES, "alps")):
    """A run folder holding the data files in x/ and a file named victim."""
    folder = make_run_folder(shaders=False)
    shutil.copytree(data, os.path.join(folder, "x"))
    with open(os.path.join(folder, "victim"), "wb") as f:
        f.write(VICTIM)
    return folder


def export(kind, output, folder, extra=(), env=None, preexec=None, prefix=()):
    subcommand, defaults = SUBCOMMANDS[kind]
    if "--size" in extra:
        defaults = []
    command = [*prefix, EXPORT, subcommand, output, "--data", "x", *defaults, *extra]
    run_env = dict(os.environ)
    run_env.update(env or {})
    return subprocess.run(command, cwd=folder, env=run_env, capture_output=True, text=True,
                          timeout=TIMEOUT, preexec_fn=preexec)


def content(path):
    with open(path, "rb") as f:
        return f.read()


def temporaries(folder):
    """The writer's temporary files left in `folder` (planted links aside)."""
    return [name for name in os.listdir(folder)
            if name.endswith(".part") and not os.path.islink(os.path.join(folder, name))]


def signal_while_written(process, folder, sent):
    """Sends `sent` to the run once its temporary file is in `folder`, and
    returns its standard error when it has ended (killed if it does not)."""
    try:
        deadline = time.monotonic() + TIMEOUT
        while not temporaries(folder):
            if process.poll() is not None:
                raise AssertionError("ended before its temporary file")
            if time.monotonic() > deadline:
                raise AssertionError("no temporary file")
            time.sleep(0.005)
        process.send_signal(sent)
        return process.communicate(timeout=TIMEOUT)[1]
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def planted_links(folder):
    return [name for name in os.listdir(folder)
            if name.endswith(".part") and os.path.islink(os.path.join(folder, name))]


def is_whole(subcommand, path):
    """Whether `path` is a regular file (not a link) that begins as its kind does."""
    if os.path.islink(path) or not os.path.isfile(path):
        return False
    head = content(path)[:8]
    return {"png": head == b"\x89PNG\r\n\x1a\n", "glb": head[:4] == b"glTF",
            "stl": len(content(path)) > 84, "html": head == b"<!DOCTYP",
            "mp4": head[4:8] == b"ftyp"}[subcommand]


class Case(unittest.TestCase):

    def assert_run(self, result, status, last_line):
        lines = result.stderr.splitlines()
        self.assertEqual(result.returncode, status, result.stderr)
        self.assertTrue(lines, "a line on standard error")
        self.assertEqual(lines[-1] if status != 0 else lines[-1][:len(last_line)], last_line)
        self.assertTrue(all(line.startswith("relief-export: ") for line in lines[:-1]),
                        "one line of error, after progress lines only: %s" % lines)


class LinksAndNames(Case):
    """Rows run for each subcommand: (what, set-up of the folder returning the
    output name and the run's extra settings, status, last line, check)."""

    def rows(self, kind):
        out = "out." + kind

        def plant_each_creation(times):
            def setup(folder):
                env = {"LD_PRELOAD": PLANT_LINK, "RELIEF_PLANT_FOLDER": folder,
                       "RELIEF_PLANT_TARGET": os.path.join(folder, "victim")}
                if times is not None:
                    env["RELIEF_PLANT_TIMES"] = str(times)
                return out, {"env": env}
            return setup

        def old_temporary_name(folder):
            # The name of earlier versions, .NAME.PID.part, planted by the
            # shell that then becomes relief-export with the same process id.
            return out, {"prefix": ["sh", "-c", 'ln -s victim ".$1.$$.part"; shift; exec "$@"',
                                    "sh", out]}

        def link(target, kind_of_link=os.symlink):
            def setup(folder):
                kind_of_link(target if kind_of_link is os.symlink else
                             os.path.join(folder, target), os.path.join(folder, out))
                return out, {}
            return setup

        def folder_named(name):
            def setup(folder):
                if name != ".":
                    os.mkdir(os.path.join(folder, name))
                return name, {}
            return setup

        def named(name):
            return lambda folder: (name, {})

        def existing_with_mode(mode):
            def setup(folder):
                path = os.path.join(folder, out)
                with open(path, "wb") as f:
                    f.write(b"old")
                os.chmod(path, mode)
                return out, {}
            return setup

        long_name = "n" * (244 - len(kind) - 1) + "." + kind
        line_break = "two\nlines." + kind
        written = "relief-export: " + ("wrote " if kind == "stl" else "written ")
        return [
            ("a link at the temporary name, planted as it is created: the writer draws another",
             plant_each_creation(1), 0, written + out,
             lambda folder: self.assertEqual(len(planted_links(folder)), 1,
                                             "the planted link, left as it was")),
            ("a link at every temporary name drawn", plant_each_creation(None), 1,
             out + ": cannot be written: File exists",
             lambda folder: (self.assertFalse(os.path.lexists(os.path.join(folder, out))),
                             self.assertEqual(len(planted_links(folder)), 100))),
            ("a link at the temporary name of earlier versions", old_temporary_name, 0,
             written + out, None),
            ("the output a link to a file: the link is replaced", link("victim"), 0,
             written + out, None),
            ("the output a link to nothing: nothing is made where it points",
             link("made-through-the-link"), 0, written + out,
             lambda folder: self.assertFalse(
                 os.path.exists(os.path.join(folder, "made-through-the-link")))),
            ("the output a hard link: the victim keeps its content", link("victim", os.link), 0,
             written + out,
             lambda folder: self.assertEqual(os.stat(os.path.join(folder, "victim")).st_nlink,
                                             1)),
            ("the output a link to a folder", link("x"), 1,
             out + ": cannot be written: Is a directory",
             lambda folder: self.assertTrue(os.path.islink(os.path.join(folder, out)))),
            ("the output a folder", folder_named("taken." + kind), 1,
             "taken.%s: cannot be written: Is a directory" % kind, None),
        ] + ([] if kind == "mp4" else [  # "." is no video's name: a usage fault
            ("the output the working folder", folder_named("."), 1,
             ".: cannot be written: Is a directory", None),
        ]) + [
            ("a 244-byte name", named(long_name), 0, written + long_name,
             lambda folder: self.assertTrue(is_whole(kind, os.path.join(folder, long_name)))),
            ("a line break in the name: escaped in the progress line", named(line_break), 0,
             written + "two\\nlines." + kind,
             lambda folder: self.assertTrue(is_whole(kind, os.path.join(folder, line_break)))),
            ("a line break in a name that cannot be written", named("no\nsuch/out." + kind), 1,
             "no\\nsuch/out.%s: cannot be written: No such file or directory" % kind, None),
            ("an existing file of mode 600 keeps its mode", existing_with_mode(0o600), 0,
             written + out,
             lambda folder: self.assertEqual(
                 stat.S_IMODE(os.stat(os.path.join(folder, out)).st_mode), 0o600)),
        ]

    def test_each_row_for_each_subcommand(self):
        for kind in SUBCOMMANDS:
            for what, setup, status, last_line, check in self.rows(kind):
                with self.subTest(kind=kind, row=what):
                    folder = folder_with_data()
                    output, settings = setup(folder)
                    result = export(kind, output, folder, **settings)
                    self.assert_run(result, status, last_line)
                    self.assertEqual(content(os.path.join(folder, "victim")), VICTIM,
                                     "the victim untouched")
                    self.assertEqual(temporaries(folder), [], "no temporary file")
                    if status == 0 and output == "out." + kind:
                        self.assertTrue(is_whole(kind, os.path.join(folder, output)),
                                        "a file of its own at the output name")
                    if check:
                        check(folder)


class InputsOfTheRun(Case):
    """An output that is one of the run's inputs is refused before anything is
    read, by what the name reaches, not by the name."""

    def test_each_input_is_refused_and_kept(self):
        rows = [
            ("png", "x/villes.csv", [], "x/villes.csv"),
            ("png", "./x//fra.geo.json", [], "x/fra.geo.json"),
            ("png", "shader.txt", ["--shaders", "s"], "s/SimpleFragmentShader54.fragmentshader"),
            ("glb", "towns.csv", [], "x/villes.csv"),  # a hard link, made below
            ("stl", "border.json", [], "x/fra.geo.json"),  # a symbolic link
            ("mp4", "border.mp4", [], "x/fra.geo.json"),  # a symbolic link
        ]
        for kind, output, extra, input_file in rows:
            with self.subTest(kind=kind, output=output):
                folder = folder_with_data()
                shutil.copytree(SHADERS, os.path.join(folder, "s"))
                os.link(os.path.join(folder, "x/villes.csv"), os.path.join(folder, "towns.csv"))
                os.symlink("x/fra.geo.json", os.path.join(folder, "border.json"))
                os.symlink("x/fra.geo.json", os.path.join(folder, "border.mp4"))
                os.symlink("s/SimpleFragmentShader54.fragmentshader",
                           os.path.join(folder, "shader.txt"))
                before = content(os.path.join(folder, input_file))
                result = export(kind, output, folder, extra)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, output + ": is an input of this run\n",
                                 "before anything is read: no progress line")
                self.assertEqual(content(os.path.join(folder, input_file)), before)
                self.assertEqual(temporaries(folder), [])


class FileSizeLimit(Case):
    """`ulimit -f 100` (51,200 bytes) under files of the shipped data that are
    larger: a write error with its reason, no file, status 1. ffmpeg, which
    writes the video, is ended by the limit's signal, and says so."""

    def test_each_subcommand_says_file_too_large(self):
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (100 * 512, resource.RLIM_INFINITY))

        reasons = {"mp4": "ffmpeg was ended by a signal: File size limit exceeded"}
        for kind in SUBCOMMANDS:
            with self.subTest(kind=kind):
                folder = folder_with_data(DATA)
                extra = {"png": ["--size", "2560x1600"],
                         "mp4": ["--size", "640x400", "--seconds", "1", "--fps", "10"]}
                result = export(kind, "out." + kind, folder, extra.get(kind, []), preexec=limit)
                self.assert_run(result, 1, "out.%s: cannot be written: %s" % (
                    kind, reasons.get(kind, "File too large")))
                self.assertFalse(os.path.lexists(os.path.join(folder, "out." + kind)))
                self.assertEqual(temporaries(folder), [])


class SignalsWhileWriting(unittest.TestCase):
    """Every catchable signal that ends the program, sent while the picture is
    drawn and written, drops the file (an old one stays as it was) and then
    ends the program. The signal goes once the temporary file is there: the
    writer makes it only once it holds the signals, and draws and encodes a
    4096 x 4096 picture into it for a second or more."""

    def test_each_signal_drops_the_file_and_ends_the_program(self):
        for sent in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1,
                     signal.SIGALRM, signal.SIGPIPE, signal.SIGXFSZ):
            with self.subTest(signal=sent.name):
                folder = folder_with_data(DATA)
                with open(os.path.join(folder, "big.png"), "wb") as f:
                    f.write(b"old")
                process = subprocess.Popen(
                    [EXPORT, "png", "big.png", "--size", "4096x4096", "--data", "x"],
                    cwd=folder, stderr=subprocess.PIPE, text=True,
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
                rest = signal_while_written(process, folder, sent)
                self.assertEqual(process.returncode, -sent, "ended by the signal: " + rest)
                self.assertEqual(temporaries(folder), [], "no temporary file")
                self.assertEqual(content(os.path.join(folder, "big.png")), b"old",
                                 "the old file as it was")


class ClosedStandardDescriptors(Case):
    """Descriptors 0, 1 and 2 that the caller left closed (`2>&-`) are opened
    on /dev/null first: the temporary file never takes descriptor 2, where
    the progress lines would go into the file."""

    def test_each_subcommand_writes_its_file_whole(self):
        for kind in SUBCOMMANDS:
            for closed in ((2,), (0, 1, 2)):
                with self.subTest(kind=kind, closed=closed):
                    folder = folder_with_data()
                    result = export(kind, "out." + kind, folder,
                                    preexec=lambda closed=closed: [os.close(fd) for fd in closed])
                    self.assertEqual(result.returncode, 0)
                    path = os.path.join(folder, "out." + kind)
                    self.assertTrue(is_whole(kind, path))
                    self.assertNotIn(b"relief-export: ", content(path), "no progress line in it")
                    self.assertEqual(temporaries(folder), [])


class IgnoredSignals(unittest.TestCase):
    """A signal that the caller ignores (nohup's hangup, `trap '' TERM`,
    Ctrl-C in a background job) stays ignored: sent while the file is
    written, it changes nothing, and the file is written whole."""

    def test_each_ignored_signal_leaves_the_file_whole(self):
        rows = [(signal.SIGHUP, "png", ["--size", "4096x4096"]),
                (signal.SIGTERM, "png", ["--size", "4096x4096"]),
                (signal.SIGINT, "png", ["--size", "4096x4096"]),
                (signal.SIGHUP, "mp4", ["--size", "320x200", "--seconds", "2", "--fps", "10"])]
        for sent, kind, options in rows:
            with self.subTest(signal=sent.name, kind=kind):
                folder = folder_with_data(DATA)
                subcommand = SUBCOMMANDS[kind][0]
                process = subprocess.Popen(
                    [EXPORT, subcommand, "out." + kind, "--data", "x", *options], cwd=folder,
                    stderr=subprocess.PIPE, text=True,
                    preexec_fn=lambda sent=sent: signal.signal(sent, signal.SIG_IGN))
                rest = signal_while_written(process, folder, sent)
                self.assertEqual(process.returncode, 0, rest)
                self.assertTrue(is_whole(kind, os.path.join(folder, "out." + kind)))
                self.assertEqual(temporaries(folder), [])


class FailuresAtTheEnd(Case):
    """The sync or the close of the temporary file fails, as on network and
    FUSE file systems when the disk fills (a preloaded shim of the C
    library): the run says why with status 1, and the old file stays."""

    def test_each_subcommand_says_the_failure_and_keeps_the_old_file(self):
        for kind in SUBCOMMANDS:
            for call in ("fsync", "close"):
                with self.subTest(kind=kind, call=call):
                    folder = folder_with_data()
                    path = os.path.join(folder, "out." + kind)
                    with open(path, "wb") as f:
                        f.write(b"old")
                    result = export(kind, "out." + kind, folder,
                                    env={"LD_PRELOAD": FAILING_CLOSE, "RELIEF_FAIL": call})
                    self.assert_run(result, 1,
                                    "out.%s: cannot be written: Input/output error" % kind)
                    self.assertEqual(content(path), b"old")
                    self.assertEqual(temporaries(folder), [])


UNPRIVILEGED_SKIPPED = unprivileged_run_skipped()


@unittest.skipIf(UNPRIVILEGED_SKIPPED, UNPRIVILEGED_SKIPPED)
class NotTheUsersToWrite(Case):
    """Run as the user nobody in a folder of nobody's: an existing output that
    nobody may not write is refused as cp refuses it, and left as it was."""

    def test_read_only_and_another_owners_files_are_refused(self):
        for kind in SUBCOMMANDS:
            for what, mode, owner in [("mode 444, nobody's", 0o444, "nobody"),
                                      ("mode 644, root's", 0o644, "root")]:
                with self.subTest(kind=kind, file=what):
                    folder = folder_with_data()
                    path = os.path.join(folder, "out." + kind)
                    with open(path, "wb") as f:
                        f.write(b"old")
                    os.chmod(path, mode)
                    shutil.chown(path, owner)
                    shutil.chown(folder, "nobody")
                    os.chmod(folder, 0o755)
                    result = export(kind, "out." + kind, folder, prefix=AS_NOBODY)
                    self.assert_run(result, 1,
                                    "out.%s: cannot be written: Permission denied" % kind)
                    self.assertEqual(content(path), b"old")
                    self.assertEqual(temporaries(folder), [])


if __name__ == "__main__":
    unittest.main()
