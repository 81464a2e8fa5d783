"""relief-export run from the picture tests: the program the build names, a run
that must succeed (its standard error shown when it does not), and a picture's
pixels as an array."""

import os
import subprocess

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
