"""Writing the output: a data folder is replaced as one step. Its files are written into a
new folder beside it, with every other entry of the old folder linked in, and the new
folder takes the old one's place by one exchange of names (renameat2 RENAME_EXCHANGE):
a run that fails, or that a signal ends, leaves the old folder as it was and no new one,
and no moment shows a new table beside an old border. A single file (plot's PNG) is
written under a new name in its folder and renamed over its target."""

import contextlib
import ctypes
import os
import secrets
import shutil
import signal
import stat
import tempfile

from .data_files import TOWNS_FILE, TOWNS_HEADER
from .report import Refused

# The signals whose default is to end the process and that can be caught. Python
# already ignores SIGPIPE and SIGXFSZ, so a closed pipe or a file-size limit comes back
# as a write error (EPIPE, EFBIG) with its message.
ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT,
                  signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM)

_AT_FDCWD = -100
_RENAME_EXCHANGE = 2
_libc = ctypes.CDLL(None, use_errno=True)


@contextlib.contextmanager
def signals_held():
    """Holds the ending signals back during a step that must not be cut in two: one that
    comes meanwhile takes effect once the step is done."""
    held = signal.pthread_sigmask(signal.SIG_BLOCK, ENDING_SIGNALS)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, held)


def cannot_write(path, error):
    return Refused("{}: cannot be written: {}".format(path, error.strerror or error))


def made_here(out):
    """Whether an existing folder may be replaced: it is empty, or its town table is one
    this generator wrote (its first line is the generator's header)."""
    try:
        names = os.listdir(out)
        if not names:
            return True
        with open(os.path.join(out, TOWNS_FILE), "rb") as f:
            return f.readline().rstrip(b"\r\n") == TOWNS_HEADER.encode()
    except OSError:
        return False


def check_out(out):
    """Refuses, before any work is done, an output that cannot become a data folder: a
    file, the working folder itself, or a folder that this generator did not make."""
    if os.path.lexists(out) and not os.path.isdir(out):
        raise Refused("{}: not a folder".format(out))
    if not os.path.lexists(out):
        parent = os.path.dirname(os.path.abspath(out))
        if not os.path.isdir(parent):
            raise Refused("{}: cannot be made: No such file or directory".format(out))
        return
    if os.path.samefile(out, "."):
        raise Refused("{}: the working folder cannot be replaced: give --out a folder in it"
                      .format(out))
    if not made_here(out):
        raise Refused("{}: a folder this generator did not make (it holds no town table of its "
                      "own): give --out a new or empty folder".format(out))


def _exchange(a, b):
    if _libc.renameat2(_AT_FDCWD, os.fsencode(a), _AT_FDCWD, os.fsencode(b), _RENAME_EXCHANGE):
        e = ctypes.get_errno()
        raise OSError(e, os.strerror(e), b)


def _write_new(path, data, mode):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
    try:
        os.fchmod(fd, mode)
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        os.fsync(fd)
    finally:
        os.close(fd)


def write_folder(out, contents, remove=()):
    """Makes folder `out` hold the files of `contents` ((name, bytes) pairs) in place of
    its old ones, and no longer the names of `remove`; every other entry of an old folder
    stays (linked into the new one). A replaced file keeps its mode, a new one gets 0666
    less the umask; a link at a file's name is replaced, not followed."""
    check_out(out)
    umask = os.umask(0)
    os.umask(umask)
    old = os.path.isdir(out)
    parent = os.path.dirname(os.path.abspath(out))
    base = os.path.basename(os.path.abspath(out))
    try:
        with signals_held():  # so that no new folder goes unrecorded
            new = tempfile.mkdtemp(prefix="." + base + ".", suffix=".new", dir=parent)
    except OSError as e:
        raise cannot_write(out, e)
    try:
        ours = {name for name, _ in contents} | set(remove)
        folder_mode = stat.S_IMODE(os.stat(out).st_mode) if old else 0o777 & ~umask
        for name in sorted(os.listdir(out)) if old else ():
            path = os.path.join(out, name)
            if name in ours:
                if os.path.isdir(path) and not os.path.islink(path) and name not in remove:
                    raise Refused("{}: cannot be written: Is a directory".format(path))
                continue
            if os.path.isdir(path) and not os.path.islink(path):
                raise Refused("{}: holds a folder of its own, {}, which cannot be carried over"
                              .format(out, name))
            os.link(path, os.path.join(new, name), follow_symlinks=False)
        for name, data in contents:
            path = os.path.join(out, name)
            # A replaced file keeps its mode; a link at the name is no file of ours.
            if old and os.path.isfile(path) and not os.path.islink(path):
                mode = stat.S_IMODE(os.stat(path).st_mode)
            else:
                mode = 0o666 & ~umask
            if old and os.path.exists(path) and not os.access(path, os.W_OK):
                raise Refused("{}: cannot be written: Permission denied".format(path))
            try:
                _write_new(os.path.join(new, name), data, mode)
            except OSError as e:
                raise cannot_write(path, e)
        os.chmod(new, folder_mode)
        with signals_held():
            try:
                if old:
                    _exchange(new, out)  # `new` now names the old folder
                else:
                    os.rename(new, out)
                    new = None
            except OSError as e:
                raise cannot_write(out, e)
    finally:
        if new is not None:
            shutil.rmtree(new, ignore_errors=True)


def write_file(path, data):
    """One file written whole or not at all: under a new name in its folder (created
    afresh, never through a link), then renamed over `path`, keeping an old file's mode."""
    if os.path.isdir(path):
        raise Refused("{}: cannot be written: Is a directory".format(path))
    umask = os.umask(0)
    os.umask(umask)
    try:
        mode = stat.S_IMODE(os.stat(path).st_mode)
        if not os.access(path, os.W_OK):
            raise Refused("{}: cannot be written: Permission denied".format(path))
    except FileNotFoundError:
        mode = 0o666 & ~umask
    except OSError as e:
        raise cannot_write(path, e)
    folder, name = os.path.split(path)
    temporary = os.path.join(folder, ".{}.{}.part".format(name, secrets.token_hex(8)))
    try:
        _write_new(temporary, data, mode)
        with signals_held():
            os.replace(temporary, path)
            temporary = None
    except OSError as e:
        raise cannot_write(path, e)
    finally:
        if temporary is not None:
            with contextlib.suppress(OSError):
                os.remove(temporary)
