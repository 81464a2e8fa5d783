"""The parsed form of a package kept beside its tarball: a file of numpy arrays, keyed by
the tarball's SHA-1 and the layout of the arrays, read instead of parsing the package
again. One that is missing, unreadable or made from another tarball is made again; it
is written whole (under a new name, then renamed) or not at all."""

import os
import tempfile
import zipfile

import numpy as np

from .report import say

# The layout of the arrays, and what they hold (atlas.valid_polygons mends polygons): a
# change of either must change it, which makes every kept file stale.
LAYOUT = "2"


def kept_arrays(path, key):
    """The arrays of the file at `path` when it was made under `key`, else None."""
    try:
        with open(path, "rb") as f, np.load(f, allow_pickle=False) as kept:
            if str(kept["key"]) != key:
                return None
            return {name: kept[name] for name in kept.files if name != "key"}
    except (OSError, ValueError, KeyError, EOFError, zipfile.BadZipFile):
        return None


def keep_arrays(path, key, arrays):
    """Writes the arrays to `path` under `key`, whole or not at all; a folder that cannot
    be written to only costs the next run the parsing."""
    folder = os.path.dirname(path) or "."
    temporary = None
    try:
        fd, temporary = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".", dir=folder)
        umask = os.umask(0)
        os.umask(umask)
        os.fchmod(fd, 0o666 & ~umask)  # as any file the user makes, not mkstemp's 0600
        with os.fdopen(fd, "wb") as f:
            np.savez(f, key=np.array(key), **arrays)
        os.replace(temporary, path)
        temporary = None
    except OSError as e:
        say("  {}: not kept: {}".format(path, e.strerror or e))
    finally:
        if temporary is not None:
            try:
                os.remove(temporary)
            except OSError:
                pass


def cached(tarball, sha1, member, parse, keep=True):
    """The arrays of `parse()` (a dict of name to array) for one member of a tarball, taken
    from the file beside the tarball when it holds them for this SHA-1; otherwise parsed,
    and kept there for the next run (unless `keep` is false: a tarball downloaded for this
    run alone)."""
    path = "{}.{}.npz".format(tarball[:-len(".tgz")] if tarball.endswith(".tgz") else tarball,
                              os.path.basename(member).rsplit(".", 1)[0])
    key = "{} {} {}".format(sha1, member, LAYOUT)
    arrays = kept_arrays(path, key) if keep else None
    if arrays is None:
        arrays = parse()
        if keep:
            keep_arrays(path, key, arrays)
    return arrays
