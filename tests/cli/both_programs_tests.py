#!/usr/bin/env python3
"""The same case through both programs: the native w7p (W7P_NATIVE) and w7p.exe on the DLL
under Wine, each through the ./w7p launcher; both must give what the case expects.

  both_programs_tests.py [GROUP ...]     GROUP: Xml (default: all)

The environment is that of run_cli_tests.py, with W7P_NATIVE naming the native w7p.
"""
import json
import os
import pathlib
import re
import sys
import subprocess
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from run_cli_tests import ENV, LAUNCHER, W7pTest  # noqa: E402

XSPF_HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<playlist version="1" xmlns="http://xspf.org/ns/0/"><trackList>')
XSPF_TAIL = "</trackList></playlist>\n"


def track(location, title, duration_ms=None):
    duration = "" if duration_ms is None else f"<duration>{duration_ms}</duration>"
    return f"<track><location>{location}</location><title>{title}</title>{duration}</track>"


def xspf(*tracks, head=XSPF_HEAD):
    return head + "".join(tracks) + XSPF_TAIL


DATE = re.compile(rb"^(@PlayList Info: [^\r\n]*?; Date )[^\r\n]*", re.M)


def program_run(wine, args, cwd, input=None):
    """(status, stdout, stderr) of one program, the Windows one through the launcher."""
    env = dict(ENV)
    if wine:
        command = [str(LAUNCHER)]
    else:
        native = os.environ.get("W7P_NATIVE", "")
        if not os.access(native, os.X_OK):
            raise AssertionError(f"W7P_NATIVE ({native!r}) names no native w7p; build the native tree first")
        command = [native]
    p = subprocess.run(command + [str(a) for a in args], capture_output=True, env=env, cwd=cwd, input=input,
                       stdin=subprocess.DEVNULL if input is None else None, timeout=120)
    return p.returncode, p.stdout, p.stderr.decode(errors="replace")


class BothTest(W7pTest):
    def both(self, *args, input=None, written=None, what=None):
        """What both programs say to these arguments, run in the test folder, and what they leave
        in the file written (its info line's date aside), if named; the two must agree."""
        results = []
        for wine in (False, True):
            result = program_run(wine, args, self.dir, input)
            if written:
                path = self.dir / written
                result += (DATE.sub(rb"\1<date>", path.read_bytes()) if path.exists() else None,)
                path.unlink(missing_ok=True)
            results.append(result)
        self.assertEqual(results[0], results[1], what or args)
        return results[0]


class Xml(BothTest):
    def test_every_xspf_reads_alike_on_both(self):
        ok = 0
        cases = [
            # name, text, status, entries (path, title, duration) or the message
            ("cut after an end tag",
             xspf(track("C:\\a.mp3", "A", 5000))[:-len(XSPF_TAIL)] + "<track><location>C:\\b.mp3</location>",
             1, "in.xspf:2: the XML is not well-formed (no element found); nothing read\n"),
            ("character references",
             xspf(track("C:\\a&#x1F3B5;b&#9;c.mp3", "T&#x1F3B5;x&#9;y&#10;z&#13;w", 1000)),
             ok, [("C:\\a\U0001F3B5b\tc.mp3", "T\U0001F3B5x\ty\nz\rw", 1)]),
            ("600 KB of references", xspf(track("C:\\a.mp3", "a&amp;" * 100_000, 2000)),
             ok, [("C:\\a.mp3", "a&" * 100_000, 2)]),
            ("a zero byte before the root", b"\0" + xspf(track("C:\\a.mp3", "A")).encode(),
             1, "in.xspf:1: the XML is not well-formed (not well-formed (invalid token)); nothing read\n"),
            ("a UTF-32 byte-order mark", b"\xff\xfe\0\0" + xspf(track("C:\\a.mp3", "A")).encode("utf-32-le"),
             1, "in.xspf:3: the XML is not well-formed (unclosed token); nothing read\n"),
            ("254 nested elements", xspf(track("C:\\a.mp3", "A" + "<x>" * 254 + "</x>" * 254)),
             ok, [("C:\\a.mp3", "A", None)]),
            ("UTF-16 without a byte-order mark",
             xspf(track("C:\\a.mp3", "Café"), head=XSPF_HEAD.replace("UTF-8", "UTF-16")).encode("utf-16-le"),
             ok, [("C:\\a.mp3", "Café", None)]),
            ("UTF-16 big-endian without a byte-order mark",
             xspf(track("C:\\a.mp3", "Café"), head=XSPF_HEAD.replace("UTF-8", "UTF-16")).encode("utf-16-be"),
             ok, [("C:\\a.mp3", "Café", None)]),
        ]
        for name, text, status, expected in cases:
            self.file("in.xspf", text if isinstance(text, bytes) else text.encode())
            got_status, out, err = self.both("list", "--json", "in.xspf", what=name)
            if status == ok:
                got = [(e["path"], e["title"], e["duration"]) for e in map(json.loads, out.decode().splitlines())]
                self.assertEqual((got_status, err, got), (ok, "", expected), name)
            else:
                self.assertEqual((got_status, out, err), (status, b"", expected), name)
            for target in ["out.w7p", "out.xspf", "out.m3u8"]:
                self.both("convert", "in.xspf", target, written=target, what=(name, target))


if __name__ == "__main__":
    groups = sys.argv[1:] or ["Xml"]
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(globals()[g]) for g in groups)
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
