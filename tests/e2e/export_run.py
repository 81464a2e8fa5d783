"""relief-export run from the picture tests: the program the build names, a run
that must succeed (its standard error shown when it does not), and a picture's
pixels as an array; a test class with a folder for its pictures."""

import os
import shutil
import subprocess
import tempfile
import unittest

import numpy
from PIL import Image

EXPORT = os.environ["RELIEF_EXPORT"]
TIMEOUT = 120


def run(*arguments):
    result = subprocess.run([EXPORT, *arguments], capture_output=True, text=True, timeout=TIMEOUT)
    if result.returncode != 0:
        raise AssertionError(f"relief-export {' '.join(arguments)}: status {result.returncode}\n"
                             f"{result.stderr}")
    return result


def pixels(path):
    """The picture's pixels, rows by columns by red, green, blue, as integers."""
    with Image.open(path) as picture:
        return numpy.asarray(picture.convert("RGB"), dtype=int)


class PictureCase(unittest.TestCase):
    """A test class whose pictures go into one temporary folder of its own,
    removed when its tests are done; `out(name)` is a path in it."""

    prefix = "relief-pictures-"

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix=cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def out(self, name):
        return os.path.join(self.folder, name)
