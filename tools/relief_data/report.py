"""What a run tells its user: progress lines on standard output, and refusals (one line
per fault, status 1). Every line is shown with the bytes a terminal would act on
escaped, so that a file name or a field of the user's input cannot move the cursor,
change colours or turn text around."""

import os
import re
import sys


class Refused(Exception):
    """A run that cannot go on: bad input, a bad folder, a failed download. Its lines are
    what the user reads, one per fault; the run ends with status 1."""

    def __init__(self, *lines):
        super().__init__("\n".join(lines))
        self.lines = lines


# C0 and C1 control characters, DEL, and the marks that reorder text on a terminal
# (bidirectional embeddings, overrides and isolates); a byte of a name that is not
# UTF-8 arrives as a lone surrogate (os.fsdecode's surrogateescape).
_UNSAFE = re.compile("[\x00-\x1f\x7f-\x9f\u200e\u200f\u202a-\u202e\u2066-\u2069\udc80-\udcff]")
_NAMED = {"\n": "\\n", "\r": "\\r", "\t": "\\t"}


def _escape(match):
    c = match.group(0)
    if c in _NAMED:
        return _NAMED[c]
    code = ord(c)
    if 0xDC80 <= code <= 0xDCFF:
        return "\\x{:02x}".format(code - 0xDC00)
    return "\\x{:02x}".format(code) if code < 0x100 else "\\u{:04x}".format(code)


def shown(text):
    """A text as a terminal may show it: unsafe characters escaped (\\n, \\x1b, \\u202e)."""
    return _UNSAFE.sub(_escape, str(text))


def say(*parts):
    """A progress line on standard output. Progress is a side channel: when standard
    output fails (a closed pipe, a full disk), the lines stop and the work goes on."""
    try:
        print(shown(" ".join(str(p) for p in parts)), flush=True)
    except OSError:
        # Later lines and the flush at exit go to /dev/null instead of failing again.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        os.close(devnull)


def complain(lines):
    """The lines of a refusal on standard error, each shown safely."""
    for line in lines:
        print(shown(line), file=sys.stderr)


def counted(n, noun):
    """'1 town', '2 towns'."""
    return "{} {}{}".format(n, noun, "" if n == 1 else "s")
