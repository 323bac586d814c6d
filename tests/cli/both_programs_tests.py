#!/usr/bin/env python3
"""The same case through both programs: the native w7p (W7P_NATIVE, run as it is) and w7p.exe
on the DLL under Wine (through the ./w7p launcher); both must give what the case expects.

  both_programs_tests.py [GROUP ...]     GROUP: Xml, Reading, Targets, Launcher, Messages,
                                         Losses, CodePages, Hints, Locales, Temporaries, Destinations,
                                         Folders, Merges, Json, Exports
                                         (default: all)

The environment is that of run_cli_tests.py, with W7P_NATIVE naming the native w7p.
"""
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import time
import unicodedata
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from run_cli_tests import (ENV, FIXTURES, GUESSES, LAUNCHER, ROOT, RUSSIAN_W7P, SAMPLE, W7pTest,  # noqa: E402
                           extensions, format_names, guess_warning)
import read_cases  # noqa: E402

XSPF_HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<playlist version="1" xmlns="http://xspf.org/ns/0/"><trackList>')
XSPF_TAIL = "</trackList></playlist>\n"


def track(location, title, duration_ms=None):
    duration = "" if duration_ms is None else f"<duration>{duration_ms}</duration>"
    return f"<track><location>{location}</location><title>{title}</title>{duration}</track>"


def xspf(*tracks, head=XSPF_HEAD):
    return head + "".join(tracks) + XSPF_TAIL


DATE = re.compile(rb"^(@PlayList Info: [^\r\n]*?; Date )[^\r\n]*", re.M)


def program_run(wine, args, cwd, input=None, locale=None):
    """(status, stdout, stderr) of one program, the Windows one through the launcher; locale,
    if given, holds the locale variables in place of those of the environment."""
    env = dict(ENV)
    if locale is not None:
        env = {k: v for k, v in env.items() if k not in ("LC_ALL", "LC_CTYPE", "LANG")} | locale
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
    def both(self, *args, input=None, written=None, what=None, locale=None):
        """What both programs say to these arguments, run in the test folder, and what they leave
        in the file written (its info line's date aside), if named; the two must agree."""
        results = []
        for wine in (False, True):
            result = program_run(wine, args, self.dir, input, locale)
            if written:
                path = self.dir / written
                result += (DATE.sub(rb"\1<date>", path.read_bytes()) if path.exists() else None,)
                path.unlink(missing_ok=True)
            results.append(result)
        self.assertEqual(results[0], results[1], what or args)
        return results[0]


class Xml(BothTest):
    def test_every_xspf_reads_alike_on_both(self):
        cases = [
            # name, text, status, stderr, entries (path, title, duration)
            ("cut after an end tag",
             xspf(track("C:\\a.mp3", "A", 5000))[:-len(XSPF_TAIL)] + "<track><location>C:\\b.mp3</location>",
             1, "in.xspf:2: the XML is not well-formed (no element found); read up to here\n", [("C:\\a.mp3", "A", 5)]),
            ("character references",
             xspf(track("C:\\a&#x1F3B5;b&#9;c.mp3", "T&#x1F3B5;x&#9;y&#10;z&#13;w", 1000)),
             0, "", [("C:\\a\U0001F3B5b\tc.mp3", "T\U0001F3B5x\ty\nz\rw", 1)]),
            ("600 KB of references", xspf(track("C:\\a.mp3", "a&amp;" * 100_000, 2000)),
             0, "", [("C:\\a.mp3", "a&" * 100_000, 2)]),
            ("a zero byte before the root", b"\0" + xspf(track("C:\\a.mp3", "A")).encode(), 2,
             "w7p: in.xspf: not read: it holds a zero byte (byte 1), which no text does: binary data, no playlist\n", []),
            ("a UTF-32 byte-order mark", b"\xff\xfe\0\0" + xspf(track("C:\\a.mp3", "A")).encode("utf-32-le"), 2,
             "w7p: in.xspf: not read: the UTF-16 LE text holds a zero character (byte 3), which no text does: "
             "binary data, no playlist\n", []),
            ("254 nested elements", xspf(track("C:\\a.mp3", "A" + "<x>" * 254 + "</x>" * 254)),
             0, "", [("C:\\a.mp3", "A", None)]),
            ("UTF-16 without a byte-order mark",
             xspf(track("C:\\a.mp3", "Café"), head=XSPF_HEAD.replace("UTF-8", "UTF-16")).encode("utf-16-le"),
             0, "", [("C:\\a.mp3", "Café", None)]),
            ("UTF-16 big-endian without a byte-order mark",
             xspf(track("C:\\a.mp3", "Café"), head=XSPF_HEAD.replace("UTF-8", "UTF-16")).encode("utf-16-be"),
             0, "", [("C:\\a.mp3", "Café", None)]),
        ]
        for name, text, status, err, expected in cases:
            self.file("in.xspf", text if isinstance(text, bytes) else text.encode())
            got_status, out, got_err = self.both("list", "--json", "in.xspf", what=name)
            got = [(e["path"], e["title"], e["duration"]) for e in map(json.loads, out.decode().splitlines())]
            self.assertEqual((got_status, got_err, got), (status, err, expected), name)
            for target in ["out.w7p", "out.xspf", "out.m3u8"]:
                self.both("convert", "in.xspf", target, written=target, what=(name, target))


class Reading(BothTest):
    def test_a_file_is_read_whole_in_part_or_not_at_all(self):
        for what, name, data, status, err, paths in read_cases.CASES:
            self.file(name, data)
            got_status, out, got_err = self.both("list", "--json", name, what=what)
            listed = [line.get("path", line.get("name")) for line in map(json.loads, out.decode().splitlines())]
            self.assertEqual((got_status, got_err, listed), (status, err, paths), what)
            if name.endswith(".xml"):
                (self.dir / name).unlink()
                continue
            converted = self.both("convert", name, "out.m3u8", written="out.m3u8", what=(what, "convert"))
            self.assertEqual(converted[0], status, what)
            # Nothing was read, so nothing is written: not even an empty playlist, nor a temporary.
            self.assertEqual(converted[3] is None, status == 2, what)
            self.assertFilesAre([name])
            (self.dir / name).unlink()

    def test_usage_errors_and_messages_name_what_is_empty(self):
        self.file("a.pls", b"[playlist]\r\nFile1=C:\\a.mp3\r\n")
        cases = [
            # arguments, status, stderr
            (["check", "--relink", "", "a.pls"], 2,
             'w7p: --relink "": the empty name is no folder; name one (. for the current folder)\n'),
            (["convert", "--relink", "", "--relink", ".", "a.pls", "out.m3u"], 2,
             'w7p: --relink "": the empty name is no folder; name one (. for the current folder)\n'),
            # Said before the file is read: this one is not there.
            (["convert", "--relink", "", "gone.pls", "out.m3u"], 2,
             'w7p: --relink "": the empty name is no folder; name one (. for the current folder)\n'),
            (["convert", "--map", "", "a.pls", "out.m3u"], 2, 'w7p: --map "": it is not FROM=TO: there is no "="\n'),
            (["completion", ""], 2, 'w7p: completion "": not a shell that w7p knows (bash, zsh, fish or powershell)\n'),
        ]
        for args, status, err in cases:
            self.assertEqual(self.both(*args, written="out.m3u")[:3], (status, b"", err), args)

    def test_a_path_that_the_output_cannot_hold_is_named(self):
        # Not there, so only placed, not spelled on disk: the message names what it would write.
        # Kept as it was, it still names the same file from the output's folder.
        self.file("odd.m3u8", b"caf\xe9.mp3\n")
        (self.dir / "lists").mkdir()
        for wine in (False, True):
            status, _, err = program_run(wine, ["convert", "--relative", "odd.m3u8", "lists/out.m3u8"], self.dir)
            separator = "\\" if wine else "/"
            self.assertEqual((status, err), (1, f"odd.m3u8: entry 1: to be written as ..{separator}caf\\xE9.mp3, which "
                                                "UTF-8 cannot hold; kept as it was\n"), "Windows" if wine else "native")
            self.assertEqual((self.dir / "lists" / "out.m3u8").read_bytes(),
                             b"#EXTM3U\r\n.." + separator.encode() + b"caf\xe9.mp3\r\n")


SAMPLE_M3U = (b"#EXTM3U\r\n#EXTINF:215,First Song\r\nC:\\Music\\first.mp3\r\nC:\\Music\\second.mp3\r\n"
              b"#EXTINF:-1,Live, Part Two\r\nD:\\Audio\\third.wav\r\n"
              b"#EXTINF:245,AC\\DC - T.N.T.\r\nE:\\Rock\\AC-DC\\tnt.flac\r\n")
READ_ONLY = "w7p: cannot write out.m3u: it is read-only; it is left as it was\n"
SOCKET = "w7p: cannot write out.m3u: it is a socket, which takes no file; it is left as it was\n"


class Targets(BothTest):
    """Targets that are not plain files: written as the shell's "> target" writes them, or
    refused, and never replaced."""

    def make(self, kind):
        """out.m3u as this kind of target; returns what must read from it afterwards, if anything."""
        out = self.dir / "out.m3u"
        if kind in ("device", "link to a device"):
            os.mknod(self.dir / "null", 0o666 | stat.S_IFCHR, os.makedev(1, 3))  # a /dev/null of our own
            os.chmod(self.dir / "null", 0o666)
            if kind == "device":
                os.rename(self.dir / "null", out)
            else:
                out.symlink_to("null")
        elif kind in ("fifo", "link to a fifo"):
            os.mkfifo(self.dir / "fifo")
            if kind == "fifo":
                os.rename(self.dir / "fifo", out)
            else:
                out.symlink_to("fifo")
            # Open for reading first, so that the writer finds a reader there, as it would after cat.
            return os.open(out, os.O_RDONLY | os.O_NONBLOCK)
        elif kind == "socket":
            self.socket = socket.socket(socket.AF_UNIX)
            self.socket.bind(str(out))
        elif kind == "read-only":
            out.write_bytes(b"old")
            out.chmod(0o444)
        elif kind == "dangling link":
            out.symlink_to("named.m3u")
        return None

    def test_devices_pipes_sockets_read_only_files_and_links_are_never_replaced(self):
        cases = [
            # kind, needs root, status, stderr, what the reader gets
            ("device", True, 0, "", None),
            ("link to a device", True, 0, "", None),
            ("fifo", False, 0, "", SAMPLE_M3U),
            ("link to a fifo", False, 0, "", SAMPLE_M3U),
            ("socket", False, 2, SOCKET, None),
            ("read-only", False, 2, READ_ONLY, None),
            ("dangling link", False, 0, "", None),
        ]
        for kind, needs_root, status, err, received in cases:
            if needs_root and os.geteuid() != 0:
                continue
            for wine in (False, True):
                what = (kind, "Windows" if wine else "native")
                for entry in list(self.dir.iterdir()):
                    entry.unlink()
                reader = self.make(kind)
                before = os.lstat(self.dir / "out.m3u")
                final_before = os.stat(self.dir / "out.m3u") if kind != "dangling link" else None
                got_status, out, got_err = program_run(wine, ["convert", SAMPLE, "out.m3u"], self.dir)
                self.assertEqual((got_status, out, got_err), (status, b"", err), what)
                after = os.lstat(self.dir / "out.m3u")
                self.assertEqual((stat.S_IFMT(after.st_mode), after.st_ino), (stat.S_IFMT(before.st_mode), before.st_ino),
                                 what)
                if final_before:
                    final_after = os.stat(self.dir / "out.m3u")
                    self.assertEqual((final_after.st_ino, final_after.st_mode), (final_before.st_ino, final_before.st_mode),
                                     what)
                if reader is not None:
                    with os.fdopen(reader, "rb") as pipe:
                        self.assertEqual(pipe.read(), received, what)
                if kind == "read-only":
                    self.assertEqual((self.dir / "out.m3u").read_bytes(), b"old", what)
                if kind == "dangling link":
                    self.assertEqual((self.dir / "named.m3u").read_bytes(), SAMPLE_M3U, what)
                if kind == "socket":
                    self.socket.close()

    def test_a_replaced_target_keeps_its_permission_bits_natively_and_gets_a_new_files_under_wine(self):
        # Win32 has no room for the Linux mode bits, and Wine keeps none of them through a
        # replacement: the file that the Windows program writes has the mode of any new file.
        umask = os.umask(0)
        os.umask(umask)
        new_file = 0o666 & ~umask
        target = self.dir / "kept.m3u"
        for mode in [0o600, 0o640, 0o755, 0o604, 0o200]:
            for wine, expected in [(False, mode), (True, new_file)]:
                target.write_bytes(b"old")
                target.chmod(mode)
                status, out, err = program_run(wine, ["convert", SAMPLE, target.name], self.dir)
                self.assertEqual((status, err), (0, ""), (oct(mode), wine))
                self.assertEqual((oct(stat.S_IMODE(target.stat().st_mode)), target.read_bytes()),
                                 (oct(expected), SAMPLE_M3U), (oct(mode), wine))
        self.assertFilesAre(["kept.m3u"])


class Messages(BothTest):
    def test_each_failure_says_what_it_is_on_both(self):
        self.file("long.m3u", b"#EXTM3U\r\n\\\\?\\C:\\Music\\a.mp3\r\nC:\\ok.mp3\r\n")
        self.file("drive.m3u", b"#EXTM3U\r\nc:x.mp3\r\nC:\\ok.mp3\r\n")
        self.file("odd.m3u8", "\ufeff#EXTINF:5,Five\r\nC:\\a.mp3\r\n".encode("utf-16-le") + b"\x00")
        (self.dir / "folder").mkdir()
        left_out = "; entry left out (--map FROM=TO rewrites the beginnings of paths)\n"
        cases = [
            # arguments, standard input ("folder", "closed" or None), standard output, status, stderr
            (["--help"], None, "/dev/full", 2, "w7p: cannot write the output: No space left on device\n"),
            (["convert", "long.m3u", "out.w7p"], None, None, 1,
             'long.m3u: entry 1: "\\\\?\\C:\\Music\\a.mp3" cannot be a W7P path line (a name with the \\\\?\\ or '
             '\\\\.\\ prefix, which the plug-in does not take for a path)' + left_out + "w7p: 1 of 2 entries written\n"),
            (["convert", "drive.m3u", "out.w7p"], None, None, 1,
             'drive.m3u: entry 1: "c:x.mp3" cannot be a W7P path line (a drive-relative name, which means a file in '
             "that drive's current folder, whatever it is then)" + left_out + "w7p: 1 of 2 entries written\n"),
            (["list", "odd.m3u8"], None, None, 1,
             "odd.m3u8: the UTF-16 LE text holds 1 piece that is no character (a lone surrogate or a last odd byte); "
             "read as replacement characters\n"),
            (["list", "--from", "m3u", "-"], "folder", None, 2, "w7p: cannot read standard input: it is a folder\n"),
            (["list", "--from", "m3u", "-"], "closed", None, 2, "w7p: cannot read standard input: it is closed\n"),
        ]
        for args, stdin, stdout, status, err in cases:
            for wine in (False, True):
                command = [str(LAUNCHER)] if wine else [os.environ.get("W7P_NATIVE", "")]
                opened = {"folder": os.open(self.dir / "folder", os.O_RDONLY | os.O_DIRECTORY),
                          "closed": None}.get(stdin, subprocess.DEVNULL) if stdin else subprocess.DEVNULL
                out = open(stdout, "wb") if stdout else subprocess.PIPE
                # A closed standard input, as "<&-" leaves it.
                closing = (lambda: os.close(0)) if stdin == "closed" else None
                p = subprocess.run(command + args, stdin=opened, stdout=out, stderr=subprocess.PIPE, env=ENV,
                                   cwd=self.dir, timeout=120, preexec_fn=closing)
                if stdout:
                    out.close()
                if isinstance(opened, int) and opened > 0:
                    os.close(opened)
                what = (args, stdin, "Windows" if wine else "native")
                self.assertEqual((p.returncode, p.stderr.decode(errors="replace")), (status, err), what)
                (self.dir / "out.w7p").unlink(missing_ok=True)


class Losses(BothTest):
    def test_only_the_bytes_that_are_no_utf8_are_replaced(self):
        self.file("o.m3u8", b"#EXTINF:5,Ol\xe9!\nC:\\a.mp3\n")
        # E9 80 is the start of a character cut short: one replacement, as Windows makes it.
        self.file("sq.w7p", b"C:\\a\xf0Sq\r\nC:\\b\xe9\x80!.mp3\r\n")
        status, _, err, written = self.both("convert", "o.m3u8", "o.m3u", written="o.m3u")
        self.assertEqual((status, written), (1, b"#EXTM3U\r\n#EXTINF:5,Ol?!\r\nC:\\a.mp3\r\n"))
        self.assertEqual(err, "o.m3u8: entry 1: the title holds bytes that are no text in UTF-8; "
                              "written with a replacement character\n")
        status, out, _ = self.both("list", "--json", "--codepage", "65001", "sq.w7p")
        self.assertEqual([json.loads(line)["path"] for line in out.decode().splitlines()],
                         ["C:\\a\ufffdSq", "C:\\b\ufffd!.mp3"])


    def test_a_guess_that_is_not_clear_cut_is_said_alike_on_both(self):
        for name, data, options, guess, _ in GUESSES:
            self.file(name, data)
            status, _, err = self.both("list", *options, name, what=name)
            self.assertEqual("the text holds UTF-8" in err, guess is not None, (name, err))
            if guess:
                self.assertEqual(err.splitlines()[:1], [guess_warning(name, guess)], name)
            target = "out.m3u8"
            status, _, err, _ = self.both("convert", *options, name, target, written=target, what=(name, target))
            self.assertEqual("the text holds UTF-8" in err, guess is not None, (name, err))
            if guess:
                self.assertIn(guess_warning(name, guess), err, name)

    def test_a_track_with_a_duration_and_no_title_keeps_its_duration(self):
        self.file("in.xspf", xspf("<track><location>file:///C:/a.mp3</location><duration>7000</duration></track>").encode())
        status, _, err, written = self.both("convert", "in.xspf", "out.xspf", written="out.xspf")
        self.assertEqual((status, err), (0, ""))
        self.file("back.xspf", written)
        status, out, _ = self.both("list", "--json", "back.xspf")
        self.assertEqual([(e["path"], e["duration"]) for e in map(json.loads, out.decode().splitlines())],
                         [("C:\\a.mp3", 7)])


    def test_a_plain_list_says_that_it_leaves_titles_and_durations_out(self):
        self.file("in.m3u", b"#EXTM3U\r\n#EXTINF:5,Five\r\nC:\\five.mp3\r\nC:\\bare.mp3\r\n")
        status, _, err, written = self.both("convert", "in.m3u", "out.txt", written="out.txt")
        self.assertEqual((status, err, written), (1, "in.m3u: the titles and durations of 1 entry have no place in "
                                                     "a plain list; left out\n", b"C:\\five.mp3\r\nC:\\bare.mp3\r\n"))


    def test_tag_lines_read_as_paths_are_reported_and_left_out_unless_kept(self):
        read_as_path = ("sample.w7p: entry 4: a tag line, which with tags ignored the plug-in reads as a path line "
                        "(it holds a backslash and a dot)\n")
        left_out = "sample.w7p: entry 4: a tag line read as a path line; left out (--keep-tag-lines keeps it)\n"
        paths = [b"C:\\Music\\first.mp3", b"C:\\Music\\second.mp3", b"D:\\Audio\\third.wav"]
        tag_line, last = b"@TAG:245,AC\\DC - T.N.T. ", b"E:\\Rock\\AC-DC\\tnt.flac"
        shutil.copy(SAMPLE, self.dir / "sample.w7p")
        cases = [
            # options, target, stderr, the lines written
            ([], "out.txt", read_as_path + left_out + "w7p: 4 of 5 entries written\n", paths + [last]),
            (["--keep-tag-lines"], "out.txt", read_as_path, paths + [tag_line, last]),
        ]
        for options, target, err, lines in cases:
            status, _, got_err, written = self.both("convert", "--no-tags", *options, "sample.w7p", target,
                                                    written=target)
            self.assertEqual((status, got_err, written), (1, err, b"".join(line + b"\r\n" for line in lines)), options)


    def test_the_attributes_of_a_second_extm3u_line_are_reported(self):
        self.file("two.m3u8", b'#EXTM3U url-tvg="a.xml"\r\n#EXTINF:5,Five\r\nC:\\five.mp3\r\n'
                              b'#EXTM3U url-tvg="b.xml"\r\nC:\\six.mp3\r\n')
        status, _, err, written = self.both("convert", "two.m3u8", "out.m3u8", written="out.m3u8")
        self.assertEqual((status, err), (1, "two.m3u8:4: a second #EXTM3U line; its attributes are left out, "
                                            "the first line's stay\n"))
        self.assertTrue(written.startswith(b'#EXTM3U url-tvg="a.xml"\r\n'), written)


class CodePages(BothTest):
    def test_every_code_page_is_taken_or_refused_alike_on_both(self):
        # Every byte beyond ASCII, in paths of a byte or a byte pair each (a lead byte takes the next).
        self.file("bytes.w7p", b"".join(b"C:\\%c.mp3\r\nC:\\%c%c.mp3\r\n" % (b, b, b) for b in range(0x80, 0x100)))
        unknown = "not a code page that w7p can convert without loss going unnoticed"
        cases = [
            # code page, status, stderr's first line
            (737, 0, ""), (775, 0, ""), (10000, 1, None),
            (864, 1, None), (28597, 1, None), (28598, 1, None), (1252, 1, None), (932, 1, None),
            (708, 2, f"w7p: --codepage 708: {unknown}"), (720, 2, f"w7p: --codepage 720: {unknown}"),
            (1361, 2, f"w7p: --codepage 1361: {unknown}"), (10001, 2, f"w7p: --codepage 10001: {unknown}"),
            (20932, 2, f"w7p: --codepage 20932: {unknown}"), (54936, 2, f"w7p: --codepage 54936: {unknown}"),
            (28596, 2, f"w7p: --codepage 28596: {unknown}"), (1200, 2, f"w7p: --codepage 1200: {unknown}"),
        ]
        for cp, status, first in cases:
            got, out, err = self.both("list", "--json", "--codepage", cp, "bytes.w7p", what=cp)
            self.assertEqual(got, status, (cp, err))
            if first is not None:
                self.assertEqual(err.splitlines()[:1], [first] if first else [], cp)
            if status != 2:
                self.assertEqual(len(out.splitlines()), 256, cp)
                # Written back in the same code page, every path that read as text comes back as it was.
                self.both("convert", "--codepage", cp, "bytes.w7p", "back.w7p", written="back.w7p", what=(cp, "back"))

    def test_every_code_page_described_is_taken_alike_on_both(self):
        status, out, err = self.both("--describe")
        self.assertEqual((status, err), (0, ""))
        described = json.loads(out)
        self.assertEqual(described["limits"], {"inputBytes": 1 << 30, "warningsPerList": 100})
        names = {page["number"]: page["name"] for page in described["codePages"]}
        for number, name in ((65001, "UTF-8"), (1252, "Western European"), (1251, "Cyrillic"), (866, "DOS, Cyrillic"),
                             (20866, "KOI8-R"), (28605, "ISO 8859-15"), (37, None), (20127, None)):
            self.assertEqual(names.get(number), name, number)
        self.file("one.w7p", b"C:\\Music\\a.mp3\r\n")
        for number in names:
            status, out, err = self.both("list", "--json", "--codepage", number, "one.w7p", what=number)
            self.assertEqual((status, err), (0, ""), number)


HINTS = json.loads((pathlib.Path(__file__).resolve().parent / "code_page_hints.json").read_text())


def hint(name, read, page, option="--codepage"):
    return (f"{name}: the text reads as code page {page} ({HINTS['names'][str(page)]}), not {read}; "
            f"{option} {page} reads it so")


class Hints(BothTest):
    def test_text_in_another_code_page_is_said_to_be_alike_on_both(self):
        for name, read, page in HINTS["cases"]:
            self.file(name, (FIXTURES / name).read_bytes())
            status, _, err = self.both("list", "--json", "--codepage", read, name, what=(name, read))
            said = [line for line in err.splitlines() if "the text reads as" in line]
            self.assertEqual(said, [hint(name, read, page)] if page else [], (name, read))
            if page:
                self.assertEqual(status, 1, (name, read))

    def test_the_hint_changes_nothing_that_is_read_or_written(self):
        data = (FIXTURES / "ann_ru.w7p").read_bytes()
        self.file("ann_ru.w7p", data)
        # Read in 1252 as asked: the paths are those bytes in 1252, not in 1251.
        paths = [line.decode("cp1252") for line in data.split(b"\r\n") if line.startswith(b"C:\\")]
        status, out, err = self.both("list", "--json", "--codepage", "1252", "ann_ru.w7p")
        self.assertEqual([json.loads(line)["path"] for line in out.decode().splitlines()], paths)
        # Said once for a conversion, naming the option that sets the input's code page alone.
        status, _, err, written = self.both("convert", "--in-codepage", "1252", "ann_ru.w7p", "out.m3u8",
                                            written="out.m3u8")
        self.assertEqual((status, err), (1, hint("ann_ru.w7p", 1252, 1251, "--in-codepage") + "\n"))
        self.assertEqual([line for line in written.decode().split("\r\n") if line.startswith("C:")], paths)
        # --strict stops at it, as at every warning, and nothing is written.
        status, _, err, written = self.both("convert", "--strict", "--codepage", "1252", "ann_ru.w7p", "out.m3u8",
                                            written="out.m3u8")
        self.assertEqual((status, written), (1, None), err)


class Locales(BothTest):
    def test_the_ansi_code_page_comes_from_the_locale_alike_on_both(self):
        self.file("e1.w7p", b"C:\\\xe1\xe1.mp3\r\n")
        installed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
        cases = [
            # the locale variables, the code page that E1 E1 is read in
            ({"LC_ALL": "el_GR.UTF-8"}, 1253), ({"LC_ALL": "he_IL.UTF-8"}, 1255), ({"LC_ALL": "th_TH.UTF-8"}, 874),
            ({"LC_ALL": "pl_PL.UTF-8"}, 1250), ({"LC_ALL": "zh_CN.UTF-8"}, 936), ({"LC_ALL": "ko_KR.UTF-8"}, 949),
            ({"LC_ALL": "ru_RU.KOI8-R"}, 1251), ({"LC_ALL": "ru_RU.UTF-8"}, 1251), ({"LC_ALL": "ja_JP.UTF-8"}, 932),
            ({"LC_ALL": "de_DE.UTF-8"}, 1252), ({"LC_ALL": "zh_TW"}, 950), ({"LC_ALL": "pt_BR"}, 1252),
            ({"LC_ALL": "sr_RS@latin"}, 1250), ({"LC_ALL": "sr_RS"}, 1252), ({"LC_ALL": "en"}, 1252),
            ({"LC_ALL": "C"}, 1252), ({"LC_ALL": "POSIX"}, 1252), ({"LC_ALL": "C.UTF-8"}, 1252), ({}, 1252),
            ({"LC_ALL": "", "LANG": "ru_RU.UTF-8"}, 1251),
            ({"LC_CTYPE": "ru_RU.UTF-8", "LANG": "ja_JP.UTF-8"}, 1251),
            # LC_CTYPE and LANG count when their locale is installed, LC_ALL as it is named.
            ({"LANG": "el_GR.UTF-8"}, 1252), ({"LC_CTYPE": "el_GR.UTF-8", "LANG": "ru_RU.UTF-8"}, 1252),
            ({"LC_ALL": "el_GR.UTF-8", "LANG": "ru_RU.UTF-8"}, 1253),
            # A locale that Windows has only in Unicode: the W7P is read as UTF-8.
            ({"LC_ALL": "hi_IN.UTF-8"}, 65001),
        ]
        # The page reads a browser's language (sr-Latn-RS for sr_RS@latin) by the description's table,
        # which must give what the locale gives.
        languages = json.loads(self.both("--describe")[1])["languages"]
        tag = {"sr_RS@latin": "sr-Latn-RS", "C": "en-US", "POSIX": "en-US", "C.UTF-8": "en-US"}
        for locale, cp in cases:
            if not locale.get("LC_ALL"):
                continue  # the locale that counts is not the one named
            language = tag.get(locale["LC_ALL"], locale["LC_ALL"].split(".")[0].replace("_", "-"))
            looked_up = next((page for known, page in languages["codePages"].items()
                              if known.lower() == language.lower()), languages["otherwise"])
            self.assertEqual(looked_up, cp, (locale, language))
        for locale, cp in cases:
            for name in ("el_GR.utf8", "he_IL.utf8"):
                self.assertNotIn(name, installed, "the cases want locales that are not installed")
            status, out, err = self.both("list", "--json", "e1.w7p", locale=locale, what=locale)
            path = json.loads(out)["path"]
            expected = "\ufffd" * 2 if cp == 65001 else b"\xe1\xe1".decode(f"cp{cp}")
            self.assertEqual(path, "C:\\" + expected + ".mp3", locale)


def pipe_holders(pipe_fd):
    """The processes other than this one that hold the pipe whose end pipe_fd is."""
    pipe = os.readlink(f"/proc/self/fd/{pipe_fd}")
    holders = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) == os.getpid():
            continue
        try:
            fds = os.listdir(f"/proc/{pid}/fd")
            if any(os.readlink(f"/proc/{pid}/fd/{fd}") == pipe for fd in fds):
                holders.append(pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode())
        except OSError:
            pass  # ended meanwhile, or not ours to look into
    return holders


def nfd(text):
    return unicodedata.normalize("NFD", text)


# A Windows player's W7P in code page 1252, and a Linux player's list.
WINDOWS_W7P = "@TAG:296,Björk - Jóga \r\nC:\\Users\\Ann\\Music\\Björk\\Jóga.mp3\r\n".encode("cp1252")
LINUX_M3U8 = "#EXTM3U\n#EXTINF:296,Björk - Jóga\n/home/ann/Music/Björk/Jóga.mp3\n".encode()
TO_LINUX = "C:\\Users\\Ann\\Music=/home/ann/Music"
MAP_NAMED = "(--map FROM=TO rewrites the beginnings of paths)"


class Destinations(BothTest):
    """The system that plays the playlist: its text, its separators and the paths it can open."""

    def test_the_text_and_paths_are_those_of_the_system_that_plays_it(self):
        self.file("ann.w7p", WINDOWS_W7P)
        self.file("linux.m3u8", LINUX_M3U8)
        self.file("ru.m3u8", "/home/ann/Music/Кино.mp3\n".encode())
        self.file("mixed.m3u8", b"/home/ann/a.mp3\nD:\\Old\\b.mp3\nhttp://radio.example.org/live\n")
        jóga_1252 = "#EXTINF:296,Björk - Jóga\r\nC:\\Users\\Ann\\Music\\Björk\\Jóga.mp3\r\n".encode("cp1252")
        jóga_utf8 = "#EXTINF:296,Björk - Jóga\r\n/home/ann/Music/Björk/Jóga.mp3\r\n".encode()
        cases = [
            # input, options, output, status, its bytes, stderr
            ("ann.w7p", [], "out.m3u", 0, b"#EXTM3U\r\n" + jóga_1252, ""),
            ("ann.w7p", ["--map", TO_LINUX], "out.m3u", 0, b"#EXTM3U\r\n" + jóga_utf8, ""),
            ("ann.w7p", ["--map", TO_LINUX, "--for", "windows"], "out.m3u", 0,
             b"#EXTM3U\r\n" + jóga_utf8.decode().encode("cp1252"), ""),
            # --out-codepage still decides, for Linux too.
            ("ann.w7p", ["--map", TO_LINUX, "--out-codepage", "850"], "out.m3u", 0,
             b"#EXTM3U\r\n" + jóga_utf8.decode().encode("cp850"), ""),
            ("linux.m3u8", [], "out.pls", 0,
             "[playlist]\r\nFile1=/home/ann/Music/Björk/Jóga.mp3\r\nTitle1=Björk - Jóga\r\nLength1=296\r\n"
             "NumberOfEntries=1\r\nVersion=2\r\n".encode(), ""),
            ("linux.m3u8", ["--for", "mac", "--lf"], "out.txt", 1, "/home/ann/Music/Björk/Jóga.mp3\n".encode(),
             "linux.m3u8: the titles and durations of 1 entry have no place in a plain list; left out\n"),
            ("ru.m3u8", [], "out.pls", 0,
             "[playlist]\r\nFile1=/home/ann/Music/Кино.mp3\r\nLength1=-1\r\nNumberOfEntries=1\r\n"
             "Version=2\r\n".encode(), ""),
            ("ru.m3u8", ["--for", "windows"], "out.pls", 1, b"[playlist]\r\nNumberOfEntries=0\r\nVersion=2\r\n",
             'ru.m3u8: entry 1: the path holds "Кино": U+041A, which code page 1252 cannot hold; entry left out\n'
             "w7p: 0 of 1 entry written\n"),
            # W7P is the Windows player's, whatever --map makes of its paths.
            ("linux.m3u8", ["--map", "/home/ann/Music=C:\\Music"], "out.w7p", 0, None, ""),
            ("mixed.m3u8", [], "out.m3u8", 1,
             b"#EXTM3U\r\n/home/ann/a.mp3\r\nD:\\Old\\b.mp3\r\nhttp://radio.example.org/live\r\n",
             f'mixed.m3u8: entry 2: "D:\\Old\\b.mp3" is a Windows path, which no player on Linux opens {MAP_NAMED}\n'),
            ("mixed.m3u8", ["--for", "mac"], "out.m3u8", 1, None,
             f'mixed.m3u8: entry 2: "D:\\Old\\b.mp3" is a Windows path, which no player on a Mac opens {MAP_NAMED}\n'),
            ("mixed.m3u8", ["--for", "windows"], "out.m3u8", 0, None, ""),
        ]
        for name, options, target, status, written, err in cases:
            what = (name, *options, target)
            got_status, _, got_err, got = self.both("convert", *options, name, target, written=target, what=what)
            self.assertEqual((got_status, got_err), (status, err), what)
            if written is not None:
                self.assertEqual(got, written, what)

    def test_relative_paths_alone_are_for_the_system_that_w7p_runs_on(self):
        self.file("rel.w7p", "..\\Music\\Café\\a.mp3\r\n".encode("cp1252"))
        self.file("rel.m3u8", "../Music/Café/a.mp3\n".encode())
        for name in ("rel.m3u8", "rel.w7p"):
            for wine, text in ((False, "../Music/Café/a.mp3".encode()),
                               (True, "..\\Music\\Café\\a.mp3".encode("cp1252"))):
                status, out, err = program_run(wine, ["convert", "--to", "m3u", name, "-"], self.dir)
                self.assertEqual((status, out, err), (0, b"#EXTM3U\r\n" + text + b"\r\n", ""), (name, wine))

    def test_a_system_that_is_none_of_the_three_is_a_usage_error(self):
        self.file("linux.m3u8", LINUX_M3U8)
        for args in (["convert", "--for", "bsd", "linux.m3u8", "out.m3u"], ["check", "--for", "Win", "linux.m3u8"]):
            status, out, err = self.both(*args)
            self.assertEqual((status, out), (2, b""), args)
            self.assertEqual(err, f"w7p: --for {args[2]}: not a system that w7p writes for (windows, linux or mac)\n")
        self.assertFilesAre(["linux.m3u8"])

    def test_relative_paths_are_moved_to_the_outputs_folder(self):
        (self.dir / "lists").mkdir()
        (self.dir / "out" / "deep").mkdir(parents=True)
        climbing = "..\\" * (len(self.dir.parts) + 2) + "x.mp3"
        self.file("lists/party.wpl", ('<?wpl version="1.0"?><smil><body><seq>'
                                      '<media src="..\\Music\\07 #1 Crush.mp3"/><media src="Album\\b.mp3"/>'
                                      f'<media src="{climbing}"/><media src="http://radio.example.org/a"/>'
                                      '</seq></body></smil>\n').encode())
        climbs = f'lists/party.wpl: entry 3: "{climbing}" climbs above the root of the folder it is relative to; ' \
                 "kept as it was\n"
        cases = [
            # options, output, status, the paths written, stderr
            (["--for", "linux"], "out/deep/b.m3u8", 1,
             ["../../Music/07 #1 Crush.mp3", "../../lists/Album/b.mp3", climbing, "http://radio.example.org/a"],
             climbs),
            (["--for", "windows"], "out/deep/b.m3u8", 1,
             ["..\\..\\Music\\07 #1 Crush.mp3", "..\\..\\lists\\Album\\b.mp3", climbing,
              "http://radio.example.org/a"], climbs),
            (["--for", "windows", "--slashes"], "out/deep/b.m3u8", 1,
             ["../../Music/07 #1 Crush.mp3", "../../lists/Album/b.mp3", climbing, "http://radio.example.org/a"],
             climbs),
            # Standard output has no folder: the paths stay relative to the input's.
            (["--for", "linux", "--to", "m3u8"], "-", 0,
             ["../Music/07 #1 Crush.mp3", "Album/b.mp3", climbing.replace("\\", "/"), "http://radio.example.org/a"],
             ""),
            (["--for", "linux", "--base", "lists/sub"], "out/deep/b.m3u8", 1,
             ["../../lists/Music/07 #1 Crush.mp3", "../../lists/sub/Album/b.mp3", climbing,
              "http://radio.example.org/a"], climbs),
            ([], "out/b.w7p", 1, ["..\\Music\\07 #1 Crush.mp3", "..\\lists\\Album\\b.mp3", climbing],
             climbs + 'lists/party.wpl: entry 4: "http://radio.example.org/a" cannot be a W7P path line (a URL or a '
                      f"POSIX path); entry left out {MAP_NAMED}\n"
                      "w7p: 3 of 4 entries written\n"),
        ]
        for options, target, status, paths, err in cases:
            what = (*options, target)
            got_status, out, got_err, *rest = self.both("convert", *options, "lists/party.wpl", target,
                                                        written=None if target == "-" else target, what=what)
            text = out if target == "-" else rest[0]
            self.assertEqual((got_status, got_err), (status, err), what)
            lines = [line for line in text.decode("cp1252").split("\r\n") if line and not line.startswith(("#", "@"))]
            self.assertEqual(lines, paths, what)

    def test_a_decomposed_name_goes_into_a_code_page_composed(self):
        names = ["Björk/Jóga.flac", "Beyoncé/Halo.mp3", "Édith Piaf/La Vie en rose.mp3", "Motörhead/Ace.mp3",
                 "Spin\u0308al Tap/Stonehenge.mp3"]
        self.file("mac.m3u8", "".join(f"/Users/ann/Music/{nfd(name)}\n" for name in names).encode())
        cases = [
            # code page, the entries written, stderr
            ("1252", names[:4], 'mac.m3u8: entry 5: the path holds "Spin\u0308al": U+0308, which code page 1252 '
                                "cannot hold; entry left out\nw7p: 4 of 5 entries written\n"),
            ("1251", [], "".join(f'mac.m3u8: entry {n}: the path holds "{word}": U+{code}, which code page 1251 '
                                 "cannot hold; entry left out\n"
                                 for n, word, code in [(1, "Björk", "00F6"), (2, "Beyoncé", "00E9"),
                                                       (3, "Édith", "00C9"), (4, "Motörhead", "00F6"),
                                                       (5, "Spin\u0308al", "0308")]) + "w7p: 0 of 5 entries written\n"),
        ]
        for cp, written, err in cases:
            status, _, got_err, got = self.both("convert", "--codepage", cp, "--map", "/Users/ann/Music=C:\\Music",
                                                "mac.m3u8", "out.w7p", written="out.w7p", what=cp)
            self.assertEqual((status, got_err), (1, err), cp)
            self.assertEqual(got.split(b"\r\n")[2:-1],
                             [("C:\\Music\\" + name.replace("/", "\\")).encode("cp" + cp) for name in written], cp)
        # Into UTF-8 the names stay as they were.
        status, _, err, got = self.both("convert", "mac.m3u8", "out.m3u", written="out.m3u")
        self.assertEqual((status, err, got), (0, "", b"#EXTM3U\r\n" + (self.dir / "mac.m3u8").read_bytes().replace(
            b"\n", b"\r\n")))

    def test_asx_for_linux_holds_urls_that_its_players_follow(self):
        self.file("in.m3u8", "/home/ann/Music/07 #1 Crush.mp3\nMusic/Café 100%.mp3\nhttp://radio.example.org/a?b#c\n"
                             "C:\\Win\\x.mp3\n".encode())
        cases = [
            ("linux", ["file:///home/ann/Music/07%20%231%20Crush.mp3", "Music/Café 100%25.mp3",
                       "http://radio.example.org/a?b#c", "C:\\Win\\x.mp3"]),
            ("windows", ["/home/ann/Music/07 #1 Crush.mp3", "Music\\Café 100%.mp3", "http://radio.example.org/a?b#c",
                         "C:\\Win\\x.mp3"]),
        ]
        for system, hrefs in cases:
            status, _, _, got = self.both("convert", "--for", system, "in.m3u8", "out.asx", written="out.asx",
                                          what=system)
            self.assertEqual(re.findall(r'<ref href="([^"]*)"', got.decode()), hrefs, system)

    def test_help_says_the_rule_and_lists_only_the_formats_written(self):
        status, out, err = self.both("convert", "--help")
        text = " ".join(out.decode().split())
        self.assertIn(f"--to FORMAT the output's format, whatever its extension: {format_names(writes=True)} ", text)
        self.assertIn("Without --for, a W7P file is for Windows", text)
        self.assertIn("Without --for, a W7P file is for Windows", " ".join(self.both("check", "--help")[1].decode().split()))


class Launcher(W7pTest):
    def test_the_w7p_that_users_run_is_the_optimised_build(self):
        env = {k: v for k, v in ENV.items() if k not in ("W7P_EXE", "W7P_WINE")}
        # Asked for help, the sanitizers' run-time lists its options before the program starts.
        p = subprocess.run([str(LAUNCHER), "--version"], capture_output=True, timeout=60,
                           env=dict(env, ASAN_OPTIONS="help=1", UBSAN_OPTIONS="help=1"))
        self.assertEqual((p.returncode, p.stderr.decode(errors="replace")), (0, ""))
        self.assertTrue(p.stdout.startswith(b"w7p "), p.stdout)

    def test_the_wine_server_holds_none_of_the_callers_streams(self):
        # A prefix of this test's own, so that its Wine server is started by this run.
        prefix = self.dir / "prefix"
        # A copy of the prefix that the launcher uses: the user's own, or else the build's.
        shutil.copytree(os.environ.get("WINEPREFIX") or ROOT / "build" / "wineprefix", prefix, symlinks=True)
        env = dict(ENV, WINEPREFIX=str(prefix))
        read_end, write_end = os.pipe()
        try:
            p = subprocess.Popen([str(LAUNCHER), "about"], stdin=subprocess.DEVNULL, stdout=write_end,
                                 stderr=write_end, env=env)
            os.close(write_end)
            self.assertEqual(p.wait(timeout=120), 0)
            self.assertEqual(pipe_holders(read_end), [])
        finally:
            os.close(read_end)
            subprocess.run(["wineserver", "-k"], env=env, timeout=60)

    def test_its_own_failures_are_status_2(self):
        self.file("a file", b"")
        cases = [("a relative prefix", "prefix"), ("a file for a prefix", str(self.dir / "a file"))]
        if os.geteuid() == 0:
            other = self.dir / "not mine"
            other.mkdir()
            os.chown(other, 65534, 65534)
            cases.append(("a prefix of another user's", str(other)))
        for what, prefix in cases:
            p = subprocess.run([str(LAUNCHER), "list", str(SAMPLE)], capture_output=True, cwd=self.dir, timeout=120,
                               stdin=subprocess.DEVNULL, env=dict(ENV, WINEPREFIX=prefix, W7P_WINE="1"))
            err = p.stderr.decode(errors="replace")
            # Wine says why in its own words; the launcher's line closes it.
            self.assertEqual((p.returncode, p.stdout), (2, b""), (what, err))
            self.assertRegex(err, r"\nw7p: Wine could not run .*w7p\.exe \(it ended with status \d+\)\n$", what)

    def test_the_programs_own_status_comes_through_from_a_long_temporary_folder(self):
        # The launcher's folder for the program is made in TMPDIR, here longer than MAX_PATH.
        tmp = self.dir / ("d" * 120) / ("e" * 120)
        tmp.mkdir(parents=True)
        self.file("w.pls", b"[playlist]\r\nFile1=C:\\a.mp3\r\nnonsense\r\n")
        p = subprocess.run([str(LAUNCHER), "list", "w.pls"], capture_output=True, cwd=self.dir, timeout=120,
                           stdin=subprocess.DEVNULL, env=dict(ENV, TMPDIR=str(tmp), W7P_WINE="1"))
        self.assertEqual((p.returncode, p.stderr), (1, b"w.pls:3: neither a key nor a section; ignored\n"))

    def test_a_signal_that_the_caller_ignores_stays_ignored(self):
        # Long enough to be at work when the signals come.
        src = self.file("big.w7p", b"".join(b"@TAG:%d,Title %d \r\nC:\\Music\\song%d.mp3\r\n" % (i, i, i)
                                            for i in range(300_000)))
        for wine in (False, True):
            out = self.dir / "out.m3u"
            out.unlink(missing_ok=True)
            command = [str(LAUNCHER)] if wine else [os.environ.get("W7P_NATIVE", "")]
            p = subprocess.Popen(command + ["convert", str(src), str(out)], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=ENV,
                                 preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
            # As nohup leaves it, then hung up on again and again while it works.
            while p.poll() is None:
                os.kill(p.pid, signal.SIGHUP)
                time.sleep(0.05)
            self.assertEqual((p.returncode, p.stderr.read()), (0, b""), "Windows" if wine else "native")
            p.stderr.close()
            self.assertTrue(out.exists())


def library(*playlists, location="file://localhost/C:/Music/one.mp3"):
    """An iTunes library of one track, at location, and these playlists, each (name, kind): kind
    "", "master", "built in", "folder" or "smart"."""
    kinds = {"": "", "master": "<key>Master</key><true/>", "folder": "<key>Folder</key><true/>",
             "built in": "<key>Distinguished Kind</key><integer>10</integer>",
             "smart": "<key>Smart Info</key><data>AQ==</data>"}
    items = "<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict></array>"
    lists = "".join(f"<dict><key>Name</key><string>{name}</string>{kinds[kind]}<key>Playlist ID</key>"
                    f"<integer>{i}</integer>{items}</dict>\n" for i, (name, kind) in enumerate(playlists))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>Tracks</key><dict>'
            "<key>1</key><dict><key>Track ID</key><integer>1</integer><key>Name</key><string>One</string>"
            f"<key>Location</key><string>{location}</string></dict></dict>\n"
            f"<key>Playlists</key><array>\n{lists}</array></dict></plist>\n").encode()


ONE_M3U8 = b"#EXTM3U\r\n#EXTINF:-1,One\r\nC:\\Music\\one.mp3\r\n"
READ_ONLY_TEXT = b"read-only, by hand"


class FolderTest(BothTest):
    def tree(self, folder):
        """What the folder holds: {name: bytes (the info line's date aside), or "-> TARGET" for
        a link}; None when there is no folder."""
        if not folder.is_dir():
            return None
        return {p.name: f"-> {os.readlink(p)}" if p.is_symlink() else DATE.sub(rb"\1<date>", p.read_bytes())
                for p in folder.iterdir()}

    def both_into(self, args, prepare, folder="out", input=None):
        """Both programs, each in a folder of its own that prepare(folder) fills first; (status,
        stdout, stderr, what the output folder then holds), which must agree."""
        results = []
        for wine in (False, True):
            work = self.dir / ("windows" if wine else "native")
            shutil.rmtree(work, ignore_errors=True)
            work.mkdir()
            prepare(work)
            results.append(program_run(wine, args, work, input) + (self.tree(work / folder),))
        self.assertEqual(results[0], results[1], args)
        return results[0]


class Folders(FolderTest):
    """Many playlists at once: several inputs, or a library's playlists, each into a folder
    under a name of its own, and what became of each said in the last line."""

    def test_several_inputs_go_into_the_folder_each_by_its_name(self):
        def prepare(work):
            (work / "list.w7p").write_bytes(SAMPLE.read_bytes())
            (work / "list.xspf").write_text(xspf(track("file:///C:/Music/x.mp3", "X", 2000)))
            (work / "sub").mkdir()
            (work / "sub" / "rel.m3u8").write_bytes(b"#EXTM3U\r\na.mp3\r\n")
            (work / "Library.xml").write_bytes((FIXTURES / "Library.xml").read_bytes())
            (work / "bad.m3u").write_bytes(b"#EXTM3U\r\n\0")
            (work / "odd.wma").write_bytes(b"")
        status, out, err, made = self.both_into(
            ["convert", "list.w7p", "list.xspf", "sub/rel.m3u8", "Library.xml", "bad.m3u", "odd.wma", "out/",
             "--to", "m3u8", "--for", "windows"], prepare)
        self.assertEqual((status, out), (2, b""))
        self.assertEqual(err.splitlines(), [
            'Library.xml (playlist 4):93: track 204 ("Cloud Song") has no Location (a stream, or a track in the '
            "cloud); left out",
            "w7p: bad.m3u: not read: it holds a zero byte (byte 10), which no text does: binary data, no playlist",
            f"w7p: odd.wma: not a playlist extension that w7p knows ({extensions()})",
            "w7p: 6 playlists written, 2 not written (see above), 2 built-in playlists left out (Library, Music), "
            "1 folder of playlists left out (Road Trips)"])
        self.assertEqual(sorted(made), ["Recently Played.m3u8", "Summer_ 2019_2020 (2).m3u8",
                                        "Summer_ 2019_2020.m3u8", "list (from XSPF).m3u8", "list.m3u8", "rel.m3u8"])
        self.assertEqual(made["list.m3u8"], SAMPLE_M3U)
        self.assertEqual(made["list (from XSPF).m3u8"], b"#EXTM3U\r\n#EXTINF:2,X\r\nC:\\Music\\x.mp3\r\n")
        # Relative paths move from each input's folder to the folder written.
        self.assertEqual(made["rel.m3u8"], b"#EXTM3U\r\n..\\sub\\a.mp3\r\n")

    def test_a_library_of_hostile_names_ends_with_each_written_or_named(self):
        names = [("COM¹", ""), ("Library", "master"), ("Music", "built in"), ("Äpfel", ""), ("äpfel", "smart"),
                 ("Locked", ""), ("Podcasts", "built in"), ("Lists", "folder")] + [("Mix", "")] * 5000

        def prepare(work):
            (work / "Library.xml").write_bytes(library(*names))
            (work / "out").mkdir()
            (work / "out" / "Mix.m3u8").write_bytes(b"hand-made")
            (work / "out" / "Locked.m3u8").write_bytes(READ_ONLY_TEXT)
            (work / "out" / "Locked.m3u8").chmod(0o444)
        status, _, err, made = self.both_into(["convert", "--playlist", "all", "Library.xml", "out", "--to", "m3u8"],
                                              prepare)
        self.assertEqual((status, err.splitlines()), (1, [
            "w7p: out/Locked.m3u8 is kept: w7p did not write it (--force replaces it)",
            "w7p: out/Mix.m3u8 is kept: w7p did not write it (--force replaces it)",
            "w7p: 5002 playlists written, 2 files that w7p did not write kept (Locked.m3u8, Mix.m3u8; --force "
            "replaces them), 3 built-in playlists left out (Library, Music, Podcasts), 1 folder of playlists left "
            "out (Lists)"]))
        expected = {"_COM¹.m3u8", "Äpfel.m3u8", "äpfel (2).m3u8", "Locked.m3u8", "Mix.m3u8"}
        expected |= {f"Mix ({n}).m3u8" for n in range(2, 5001)}
        self.assertEqual(set(made), expected)
        self.assertEqual((made["Mix.m3u8"], made["Locked.m3u8"], made["Mix (5000).m3u8"]),
                         (b"hand-made", READ_ONLY_TEXT, ONE_M3U8))

    def test_force_replaces_what_was_there_and_writes_through_links(self):
        def prepare(work):
            for name in ["Mix", "Link", "Dangling", "Locked", "New"]:
                (work / f"{name}.w7p").write_bytes(b"@TAG:-1,One\r\nC:\\Music\\one.mp3\r\n")
            (work / "target.m3u8").write_bytes(b"old")
            (work / "out").mkdir()
            (work / "out" / "Mix.m3u8").write_bytes(b"hand-made")
            (work / "out" / "Link.m3u8").symlink_to("../target.m3u8")
            (work / "out" / "Dangling.m3u8").symlink_to("../nowhere.m3u8")
            (work / "out" / "Locked.m3u8").write_bytes(READ_ONLY_TEXT)
            (work / "out" / "Locked.m3u8").chmod(0o444)
        inputs = ["Mix.w7p", "Link.w7p", "Dangling.w7p", "Locked.w7p", "New.w7p", "out", "--to", "m3u8"]
        kept = {"Mix.m3u8": b"hand-made", "Link.m3u8": "-> ../target.m3u8", "Dangling.m3u8": "-> ../nowhere.m3u8",
                "Locked.m3u8": READ_ONLY_TEXT}
        status, _, err, made = self.both_into(["convert", *inputs], prepare)
        self.assertEqual((status, err.splitlines()[-1], made), (1,
            "w7p: 1 playlist written, 4 files that w7p did not write kept (Mix.m3u8, Link.m3u8, Dangling.m3u8, "
            "Locked.m3u8; --force replaces them)", dict(kept, **{"New.m3u8": ONE_M3U8})))
        for work in ["native", "windows"]:
            self.assertEqual(((self.dir / work / "target.m3u8").read_bytes(), (self.dir / work / "nowhere.m3u8").exists()),
                             (b"old", False))
        status, _, err, made = self.both_into(["convert", "--force", *inputs], prepare)
        self.assertEqual((status, err.splitlines()), (2, [
            "w7p: cannot write out/Locked.m3u8: it is read-only; it is left as it was",
            "w7p: 4 playlists written, 1 not written (see above)"]))
        self.assertEqual(made, dict(kept, **{"Mix.m3u8": ONE_M3U8, "New.m3u8": ONE_M3U8}))
        for work in ["native", "windows"]:
            self.assertEqual(((self.dir / work / "target.m3u8").read_bytes(), (self.dir / work / "nowhere.m3u8").read_bytes()),
                             (ONE_M3U8, ONE_M3U8))

    def test_a_request_that_cannot_be_met_writes_nothing(self):
        to = f"({format_names(writes=True)})"
        usage = "\nRun 'w7p --help' (or 'w7p COMMAND --help') for more information."
        cases = [
            # arguments, stderr
            (["convert"], "w7p: IN is required" + usage),
            (["convert", "a.w7p"], "w7p: OUT is required" + usage),
            (["convert", "a.w7p", "b.w7p", "out/"], f"w7p: the playlists go into the folder out/: name their format "
                                                   f"with --to {to}"),
            (["convert", "a.w7p", "out/"], f"w7p: a.w7p goes into the folder out/: name its format with --to {to}"),
            (["convert", "--playlist", "all", "Library.xml", "out"],
             f"w7p: --playlist all writes a file for each playlist into the folder out: name their format with --to {to}"),
            (["convert", "a.w7p", "b.w7p", "out", "--to", "m3u8"],
             "w7p: out is no folder: the playlists go into a folder (end its name with / to have it made)"),
            (["convert", "a.w7p", "b.w7p", "file.m3u8", "--to", "m3u8"],
             "w7p: file.m3u8 is a file, not a folder: the playlists go into a folder"),
            (["convert", "a.w7p", "b.w7p", "file.m3u8/", "--to", "m3u8"],
             "w7p: file.m3u8/ is a file, not a folder: the playlists go into a folder"),
            (["convert", "a.w7p", "-", "out/", "--to", "m3u8"],
             "w7p: - (standard input) cannot be one of several inputs: convert it alone"),
            (["convert", "--from", "w7p", "-", "out/", "--to", "m3u8"],
             "w7p: standard input has no name for its file in the folder out/: convert it into a file"),
            (["convert", "a.w7p", "b.w7p", "-", "--to", "m3u8"],
             "w7p: the playlists go into a folder, not to standard output"),
            (["convert", "a.w7p", "b.w7p", "out/", "--to", "zpl"], "w7p: w7p reads ZPL but does not write it"),
            (["check", "a.w7p", "-"], "w7p: - (standard input) cannot be one of several inputs: check it alone"),
        ]

        def prepare(work):
            for name in ["a.w7p", "b.w7p", "file.m3u8"]:
                (work / name).write_bytes(SAMPLE.read_bytes())
            (work / "Library.xml").write_bytes(library(("Mix", "")))
        for args, message in cases:
            status, out, err, made = self.both_into(args, prepare, input=SAMPLE.read_bytes())
            self.assertEqual((status, out, err, made), (2, b"", message + "\n", None), args)
            for work in ["native", "windows"]:
                self.assertEqual(sorted(os.listdir(self.dir / work)), ["Library.xml", "a.w7p", "b.w7p", "file.m3u8"],
                                 args)

    def test_a_folder_on_a_read_only_file_system_is_refused_before_anything_is_read(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a read-only file system takes root")
        self.file("a.w7p", SAMPLE.read_bytes())
        folder = self.dir / "ro"
        folder.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "ro", "tmpfs", str(folder)], check=True)
        try:
            # Wine reports a read-only file system as a denied access.
            for wine, reason in [(False, "it is on a read-only file system"), (True, "Access denied")]:
                for out, message in [("ro", f"cannot write into the folder ro: {reason}; nothing written"),
                                     ("ro/new/", f"cannot make the folder ro/new/: {reason}")]:
                    status, stdout, err = program_run(wine, ["convert", "a.w7p", "gone.w7p", out, "--to", "m3u8"],
                                                      self.dir)
                    self.assertEqual((status, stdout, err), (2, b"", f"w7p: {message}\n"), (wine, out))
            self.assertEqual(os.listdir(folder), [])
        finally:
            subprocess.run(["umount", str(folder)], check=True)

    def test_check_takes_several_and_ends_with_a_line_over_all(self):
        def prepare(work):
            (work / "x.mp3").write_bytes(b"")
            (work / "a.m3u8").write_bytes(b"x.mp3\nhttp://radio.example.org/live\n")
            (work / "b.pls").write_bytes(b"[playlist]\r\nFile1=x.mp3\r\n")
            (work / "bad.m3u").write_bytes(b"\0")
            (work / "Library.xml").write_bytes(library(("Library", "master"), ("Radio", ""), ("Mix", ""),
                                                       location="http://radio.example.org/one"))
        status, out, err, _ = self.both_into(["check", "a.m3u8", "b.pls", "bad.m3u", "Library.xml"], prepare)
        one = "1 remote: http://radio.example.org/one\n1 entry: 0 found, 0 respelled, 0 relinked, 0 missing, 0 ambiguous, 1 remote\n"
        self.assertEqual((status, out.decode(), err), (2,
            "a.m3u8:\n2 remote: http://radio.example.org/live\n"
            "2 entries: 1 found, 0 respelled, 0 relinked, 0 missing, 0 ambiguous, 1 remote\n"
            "b.pls:\n1 entry: 1 found, 0 respelled, 0 relinked, 0 missing, 0 ambiguous, 0 remote\n"
            "bad.m3u:\n"
            f"Library.xml:\nplaylist 2: Radio\n{one}playlist 3: Mix\n{one}"
            "4 playlists, 5 entries: 2 found, 0 respelled, 0 relinked, 0 missing, 0 ambiguous, 3 remote; "
            "1 file not read (see above)\n",
            "w7p: bad.m3u: not read: it holds a zero byte (byte 1), which no text does: binary data, no playlist\n"))
        # The paths on disk are each system's own.
        for wine in (False, True):
            status, out, _ = program_run(wine, ["check", "--json", "a.m3u8", "b.pls"], self.dir / "native")
            *lines, last = json_lines(out)
            self.assertEqual((status, [(line["file"], line["number"], line["state"]) for line in lines]),
                             (0, [("a.m3u8", 1, "found"), ("a.m3u8", 2, "remote"), ("b.pls", 1, "found")]), wine)
            # The summary counts them all, and each file read.
            self.assertEqual(last["summary"], {"playlists": 2, "notRead": 0, "entries": 3, "states": {
                "found": 2, "respelled": 0, "relinked": 0, "missing": 0, "ambiguous": 0, "remote": 1}}, wine)

    def test_a_command_that_a_message_suggests_is_quoted_for_the_shell(self):
        cases = [
            # file, as the native w7p and the Windows program quote it
            ("iTunes Music Library.xml", "'iTunes Music Library.xml'", '"iTunes Music Library.xml"'),
            ("Library.xml", "Library.xml", "Library.xml"),
            ("it's.xml", "'it'\\''s.xml'", '"it\'s.xml"'),
            ("-lib.xml", "./-lib.xml", ".\\-lib.xml"),
        ]
        for name, native, windows in cases:
            self.file(name, library(("Mix", "")))
            for wine, quoted in [(False, native), (True, windows)]:
                status, _, err = program_run(wine, ["convert", "--", name, "x.m3u8"], self.dir)
                self.assertEqual((status, err), (2, f"w7p: {name} is an iTunes or Music library of 1 playlist: choose "
                                                    f"one with --playlist NAME or NUMBER (w7p list {quoted} shows them), "
                                                    "or write them all into a folder with --playlist all\n"), (name, wine))


class Merges(FolderTest):
    """merge: the entries of several playlists in one, in their order; and --dedupe."""

    def prepare(self, work):
        (work / "one.m3u8").write_bytes(b'#EXTM3U x-tvg-url="http://epg.example/a.xml"\r\n'
                                        b'#EXTINF:-1 tvg-id="n1",News\r\nhttp://tv.example/news\r\n')
        (work / "ru.w7p").write_bytes(RUSSIAN_W7P)
        (work / "two.m3u").write_bytes(b'#EXTM3U x-tvg-url="http://epg.example/b.xml"\r\nC:\\Music\\a.mp3\r\n')
        (work / "sub").mkdir()
        (work / "sub" / "rel.m3u8").write_bytes(b"..\\Music\\b.mp3\r\n")
        (work / "Library.xml").write_bytes(library(("Other", ""), ("Mix", "")))

    def test_the_entries_of_each_in_their_order(self):
        inputs = ["one.m3u8", "ru.w7p", "two.m3u", "sub/rel.m3u8", "Library.xml", "--playlist", "Mix",
                  "--in-codepage", "1251"]
        status, _, err, made = self.both_into(["merge", *inputs, "out/all.m3u8"],
                                              lambda work: (self.prepare(work), (work / "out").mkdir()))
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(made["all.m3u8"].decode(), (
            '#EXTM3U x-tvg-url="http://epg.example/a.xml"\r\n#EXTINF:-1 tvg-id="n1",News\r\nhttp://tv.example/news\r\n'
            "#EXTINF:200,Кино - Группа крови\r\nC:\\Музыка\\кино.mp3\r\nC:\\Музыка\\ДДТ.mp3\r\n"
            "C:\\Music\\a.mp3\r\n..\\Music\\b.mp3\r\n#EXTINF:-1,One\r\nC:\\Music\\one.mp3\r\n"))
        # Each warning names the input and the entry's number in it.
        status, _, err, made = self.both_into(["merge", *inputs, "--for", "linux", "--lf", "out/all.m3u8"],
                                              lambda work: (self.prepare(work), (work / "out").mkdir()))
        warning = '"{}" is a Windows path, which no player on Linux opens (--map FROM=TO rewrites the beginnings of paths)'
        self.assertEqual((status, err.splitlines()), (1, [
            "ru.w7p: entry 1: " + warning.format("C:\\Музыка\\кино.mp3"),
            "ru.w7p: entry 2: " + warning.format("C:\\Музыка\\ДДТ.mp3"),
            "two.m3u: entry 1: " + warning.format("C:\\Music\\a.mp3"),
            "Library.xml: entry 1: " + warning.format("C:\\Music\\one.mp3")]))
        self.assertIn(b"\n../Music/b.mp3\n", made["all.m3u8"])

    def test_what_stops_a_merge_writes_nothing(self):
        cases = [
            (["merge", "one.m3u8", "gone.xspf", "all.m3u8"], 2, "w7p: cannot read gone.xspf: "),
            (["merge", "one.m3u8", "Library.xml", "all.m3u8"], 2,
             "w7p: Library.xml is an iTunes or Music library of 2 playlists: choose one with --playlist NAME or NUMBER"),
            (["merge", "one.m3u8", "-", "all.m3u8"], 2,
             "w7p: - (standard input) cannot be one of several inputs: convert it alone"),
            (["merge", "--strict", "two.m3u", "one.m3u8", "--for", "linux", "all.m3u8"], 1,
             "two.m3u: entry 1: "),
        ]
        for args, status, start in cases:
            for wine in (False, True):
                work = self.dir / "work"
                shutil.rmtree(work, ignore_errors=True)
                work.mkdir()
                self.prepare(work)
                got_status, out, err = program_run(wine, args, work)
                self.assertEqual((got_status, out, err[:len(start)], (work / "all.m3u8").exists()),
                                 (status, b"", start, False), (args, wine))

    def test_dedupe_leaves_out_what_names_a_file_named_before(self):
        def prepare(work):
            for name in ["a.mp3", "two.mp3", "TWO.mp3", "sub/c.mp3"]:
                (work / name).parent.mkdir(exist_ok=True)
                (work / name).write_bytes(b"")
            (work / "d.m3u8").write_bytes(b"a.mp3\nA.mp3\n./a.mp3\nx.mp3\nX.MP3\ntwo.mp3\nTWO.mp3\nsub/c.mp3\n"
                                          b"http://r.example/Live\nhttp://r.example/Live\nhttp://r.example/live\n")
            (work / "sub" / "e.m3u8").write_bytes(b"c.mp3\n../A.mp3\nnew.mp3\n")
        kept = "../a.mp3\n../x.mp3\n../two.mp3\n../TWO.mp3\n../sub/c.mp3\nhttp://r.example/Live\nhttp://r.example/live\n"
        for args, written, tally in [
            (["convert", "--dedupe", "d.m3u8", "out/d.m3u8"], kept, "7 of 11 entries written; 4 left out"),
            (["merge", "--dedupe", "d.m3u8", "sub/e.m3u8", "out/d.m3u8"], kept + "../sub/new.mp3\n",
             "8 of 14 entries written; 6 left out"),
            # --resolve writes each as it is spelled on disk; the same are left out.
            (["merge", "--dedupe", "--resolve", "sub/e.m3u8", "d.m3u8", "out/d.m3u8"],
             "../sub/c.mp3\n../a.mp3\n../sub/new.mp3\n../x.mp3\n../two.mp3\n../TWO.mp3\nhttp://r.example/Live\n"
             "http://r.example/live\n",
             "8 of 14 entries written; 6 left out"),
        ]:
            status, _, err, made = self.both_into(args + ["--for", "linux", "--lf"],
                                                  lambda work: (prepare(work), (work / "out").mkdir()))
            self.assertEqual((err.splitlines()[-1].split(" by --dedupe")[0], made["d.m3u8"].decode()),
                             ("w7p: " + tally, "#EXTM3U\n" + written), args)


def write_wav(path):
    """A tenth of a second of silence, which a player plays."""
    import wave
    path.parent.mkdir(parents=True, exist_ok=True)
    with wave.open(str(path), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(8000)
        f.writeframes(b"\0\0" * 800)


def played_by_mpv(playlist):
    """The files that mpv plays of the playlist, run from its folder, as real paths."""
    marker = "w7p-test-played: "
    p = subprocess.run(["mpv", "--no-config", "--ao=null", "--ao-null-untimed", "--vo=null",
                        f"--term-playing-msg={marker}${{path}}", f"--playlist={playlist}"],
                       capture_output=True, timeout=120, cwd=playlist.parent, stdin=subprocess.DEVNULL)
    return {os.path.realpath(playlist.parent / line[len(marker):])
            for line in p.stdout.decode("utf-8", "surrogateescape").splitlines() if line.startswith(marker)}


FAT_REFUSES = set('\\/:*?"<>|') | {chr(c) for c in range(0x20)}
DEVICES = {"con", "prn", "aux", "nul"} | {f"{p}{d}" for p in ("com", "lpt") for d in range(10)}


def fat_problem(part):
    """Why FAT32 or exFAT refuses the name, or None."""
    if FAT_REFUSES & set(part):
        return "a character that FAT refuses"
    if part != part.strip(" ") or part.endswith("."):
        return "a blank or a dot at an end"
    if len(part.encode("utf-16-le")) // 2 > 255:
        return "more than 255 UTF-16 units"
    if part.split(".")[0].rstrip(" ").lower() in DEVICES:
        return "a device's name"
    return None


class Exports(FolderTest):
    """export: the music of playlists copied onto a stick, with the playlists beside it."""

    def tree(self, folder):
        """{path in the folder: bytes} of each file under it; None when there is no folder."""
        if not folder.is_dir():
            return None
        return {p.relative_to(folder).as_posix(): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}

    def prepare(self, work):
        # Two roots of music; one album folder in another letter case, one file name in both.
        for name in ["music/Kino/Gruppa krovi/01 Gruppa krovi.wav", "music/Kino/Gruppa krovi/02 Zakrytaya dver.wav",
                     "more/Bands/kino/gruppa krovi/01 Gruppa krovi.wav", "more/Bands/Äpfel/Live/Zugabe.wav",
                     "deep/a/b/c/Solo.wav"]:
            write_wav(work / name)
        (work / "more/Bands/kino/gruppa krovi/01 Gruppa krovi.wav").write_bytes(
            (work / "more/Bands/kino/gruppa krovi/01 Gruppa krovi.wav").read_bytes() + b"\0\0")
        (work / "road.m3u8").write_bytes(
            "#EXTM3U\n#EXTINF:1,Gruppa krovi\nmusic/Kino/Gruppa krovi/01 Gruppa krovi.wav\n"
            "music/kino/gruppa krovi/02 zakrytaya dver.wav\nmusic/gone.wav\nhttp://radio.example/live\n".encode())
        (work / "lists").mkdir()
        (work / "lists" / "party.xspf").write_text(xspf(
            track("../more/Bands/kino/gruppa%20krovi/01%20Gruppa%20krovi.wav", "Live take", 1000),
            track("../more/Bands/%C3%84pfel/Live/Zugabe.wav", "Zugabe"),
            track("../deep/a/b/c/Solo.wav", "Solo"),
            track("../music/Kino/Gruppa%20krovi/01%20Gruppa%20krovi.wav", "Again")))

    def copies(self, stick):
        """{path in the stick: (bytes, modification time)} of each file but the playlists."""
        return {str(p.relative_to(stick)): (p.read_bytes(), p.stat().st_mtime_ns) for p in sorted(stick.rglob("*"))
                if p.is_file() and p.suffix == ".wav"}

    def test_two_playlists_go_onto_the_stick_play_there_and_a_second_run_copies_nothing(self):
        args = ["export", "road.m3u8", "lists/party.xspf", "stick", "--for", "linux"]
        status, out, err, made = self.both_into(args, self.prepare, folder="stick")
        self.assertEqual((status, out), (1, b""))
        self.assertEqual(err.splitlines(), [
            "road.m3u8: entry 3: missing on disk: music/gone.wav; left out",
            "w7p: 5 files to copy: 8,222 bytes",
            "w7p: 5 files copied (8,222 bytes), 2 playlists written, 1 entry left out"])
        self.assertEqual(made["road.m3u8"].decode(), (
            "#EXTM3U\n#EXTINF:1,Gruppa krovi\nKino/Gruppa krovi/01 Gruppa krovi.wav\n"
            "Kino/Gruppa krovi/02 Zakrytaya dver.wav\nhttp://radio.example/live\n").replace("\n", "\r\n"))
        self.assertEqual(made["party.m3u8"].decode(), (
            "#EXTM3U\n#EXTINF:1,Live take\nKino/Gruppa krovi/01 Gruppa krovi (2).wav\n#EXTINF:-1,Zugabe\n"
            "Äpfel/Live/Zugabe.wav\n#EXTINF:-1,Solo\nb/c/Solo.wav\n#EXTINF:-1,Again\n"
            "Kino/Gruppa krovi/01 Gruppa krovi.wav\n").replace("\n", "\r\n"))
        work = self.dir / "windows"
        stick = work / "stick"
        for path in stick.rglob("*"):
            for part in path.relative_to(stick).parts:
                self.assertIsNone(fat_problem(part), path)
        # Each copy is its source, with its source's time (to 2 s, as FAT keeps it).
        sources = {"Kino/Gruppa krovi/01 Gruppa krovi.wav": "music/Kino/Gruppa krovi/01 Gruppa krovi.wav",
                   "Kino/Gruppa krovi/01 Gruppa krovi (2).wav": "more/Bands/kino/gruppa krovi/01 Gruppa krovi.wav",
                   "Kino/Gruppa krovi/02 Zakrytaya dver.wav": "music/Kino/Gruppa krovi/02 Zakrytaya dver.wav",
                   "Äpfel/Live/Zugabe.wav": "more/Bands/Äpfel/Live/Zugabe.wav", "b/c/Solo.wav": "deep/a/b/c/Solo.wav"}
        copies = self.copies(stick)
        self.assertEqual(sorted(copies), sorted(sources))
        for copy, source in sources.items():
            self.assertEqual(copies[copy][0], (work / source).read_bytes(), copy)
            self.assertLess(abs(copies[copy][1] - (work / source).stat().st_mtime_ns), 2_000_000_000, copy)
        # What mpv plays of each, from the stick: every entry's copy.
        self.assertEqual(played_by_mpv(stick / "road.m3u8") - {"http://radio.example/live"} & set(
            str(p) for p in stick.rglob("*")), {os.path.realpath(stick / p) for p in [
                "Kino/Gruppa krovi/01 Gruppa krovi.wav", "Kino/Gruppa krovi/02 Zakrytaya dver.wav"]})
        self.assertEqual(played_by_mpv(stick / "party.m3u8"), {os.path.realpath(stick / p) for p in [
            "Kino/Gruppa krovi/01 Gruppa krovi (2).wav", "Äpfel/Live/Zugabe.wav", "b/c/Solo.wav",
            "Kino/Gruppa krovi/01 Gruppa krovi.wav"]})

        # Again, by each program onto its own stick: nothing copied, the playlists written again.
        for wine in (False, True):
            work = self.dir / ("windows" if wine else "native")
            before = self.copies(work / "stick")
            (work / "stick" / "road.m3u8").write_bytes(b"changed by hand")
            status, _, err = program_run(wine, args, work)
            self.assertEqual((status, err.splitlines()[-1]),
                             (1, "w7p: 0 files copied (0 bytes), 2 playlists written, 1 entry left out"), wine)
            self.assertEqual(self.copies(work / "stick"), before, wine)
            self.assertEqual((work / "stick" / "road.m3u8").read_bytes(), made["road.m3u8"], wine)
            # A changed source replaces its copy; a file that export did not write is kept.
            write_wav(work / "deep/a/b/c/Solo.wav")
            (work / "deep/a/b/c/Solo.wav").write_bytes((work / "deep/a/b/c/Solo.wav").read_bytes() + b"new")
            (work / "stick" / "Kino" / "Gruppa krovi" / "01 Gruppa krovi.wav").unlink()
            (work / "stick" / "Kino" / "Gruppa krovi" / "mine.txt").write_bytes(b"by hand")
            status, _, err = program_run(wine, args, work)
            self.assertEqual((status, err.splitlines()[-2:]), (1, [
                "w7p: 2 files to copy: 3,291 bytes",
                "w7p: 2 files copied (3,291 bytes), 2 playlists written, 1 entry left out"]), wine)
            self.assertEqual((work / "stick/b/c/Solo.wav").read_bytes(), (work / "deep/a/b/c/Solo.wav").read_bytes())
            self.assertEqual((work / "stick/Kino/Gruppa krovi/mine.txt").read_bytes(), b"by hand")

    def test_a_file_that_export_did_not_write_is_kept_unless_force(self):
        def prepare(work):
            self.prepare(work)
            (work / "stick" / "Kino" / "Gruppa krovi").mkdir(parents=True)
            (work / "stick" / "Kino" / "Gruppa krovi" / "01 Gruppa krovi.wav").write_bytes(b"mine")
            (work / "stick" / "road.m3u8").write_bytes(b"mine too")
        status, _, err, made = self.both_into(["export", "road.m3u8", "stick", "--for", "linux"], prepare, "stick")
        self.assertEqual((status, err.splitlines()[-1], made["road.m3u8"]), (1, (
            "w7p: 1 file copied (1,644 bytes), 0 playlists written, 1 entry left out, 2 files that w7p did not write "
            "kept (Kino/Gruppa krovi/01 Gruppa krovi.wav, road.m3u8; --force replaces them)"), b"mine too"))
        # A copy's place kept, the playlist written: it names no file that is not the music.
        def prepare_copy(work):
            prepare(work)
            (work / "stick" / "road.m3u8").unlink()
        status, _, err, made = self.both_into(["export", "road.m3u8", "stick", "--for", "linux"], prepare_copy, "stick")
        self.assertEqual((status, err.splitlines()[-3:]), (1, [
            "road.m3u8: entry 1: Kino/Gruppa krovi/01 Gruppa krovi.wav is a file that w7p did not write, kept; left out",
            "w7p: 1 file to copy: 1,644 bytes",
            "w7p: 1 file copied (1,644 bytes), 1 playlist written, 2 entries left out, 1 file that w7p did not write "
            "kept (Kino/Gruppa krovi/01 Gruppa krovi.wav; --force replaces it)"]))
        self.assertEqual(made["road.m3u8"].decode(), (
            "#EXTM3U\nKino/Gruppa krovi/02 Zakrytaya dver.wav\nhttp://radio.example/live\n").replace("\n", "\r\n"))
        status, _, err, made = self.both_into(["export", "--force", "road.m3u8", "stick", "--for", "windows"],
                                              prepare, "stick")
        self.assertEqual((status, err.splitlines()[-1]),
                         (1, "w7p: 2 files copied (3,288 bytes), 1 playlist written, 1 entry left out"))
        self.assertEqual(made["road.m3u8"].decode("utf-8-sig"), (
            "#EXTM3U\r\n#EXTINF:1,Gruppa krovi\r\nKino\\Gruppa krovi\\01 Gruppa krovi.wav\r\n"
            "Kino\\Gruppa krovi\\02 Zakrytaya dver.wav\r\nhttp://radio.example/live\r\n"))

    def test_names_that_fat_refuses_are_made_safe(self):
        # Linux names that the Windows program cannot see: the native w7p alone.
        work = self.dir / "fat"
        names = ["music/AC: DC?/Live./CON.wav", "music/AC: DC?/Live./a*b.wav", "music/x/y/" + "é" * 120 + ".wav"]
        for name in names:
            write_wav(work / name)
        (work / "fat.m3u").write_bytes("".join(n + "\n" for n in names).encode())
        status, _, err = program_run(False, ["export", "fat.m3u", "stick", "--for", "linux"], work)
        self.assertEqual((status, err.splitlines()[-1]),
                         (0, "w7p: 3 files copied (4,932 bytes), 1 playlist written, 0 entries left out"))
        self.assertEqual((work / "stick" / "fat.m3u8").read_text(), "#EXTM3U\nAC_ DC_/Live/_CON.wav\nAC_ DC_/Live/a_b.wav\n"
                         "x/y/" + "é" * 120 + ".wav\n")
        self.assertEqual(played_by_mpv(work / "stick" / "fat.m3u8"),
                         {os.path.realpath(p) for p in (work / "stick").rglob("*.wav")})

    def test_what_cannot_be_exported_writes_nothing(self):
        cases = [
            (["export", "road.m3u8", "road.m3u8"], "w7p: road.m3u8 is a file, not a folder: export copies into a folder"),
            (["export", "road.m3u8", "music/stick"],
             "w7p: music/stick is inside {music}, the music that road.m3u8 names; export into a folder outside it"),
            (["export", "road.m3u8", "music/Kino/Gruppa krovi/stick"],
             "w7p: music/Kino/Gruppa krovi/stick is inside {music}, the music that road.m3u8 names; export into a "
             "folder outside it"),
            (["export", "road.m3u8", "."], "w7p: . holds {music}{sep}Kino{sep}Gruppa krovi{sep}01 Gruppa krovi.wav, "
             "which road.m3u8 names; export into a folder outside the music"),
            (["export", "-", "stick"],
             "w7p: - (standard input) cannot be exported: its entries have no folder to be found from"),
            (["export", "stick"], "Run 'w7p --help'"),
        ]
        for args, message in cases:
            for wine in (False, True):
                work = self.dir / "work"
                shutil.rmtree(work, ignore_errors=True)
                work.mkdir()
                self.prepare(work)
                before = sorted(work.rglob("*"))
                status, out, err = program_run(wine, args, work)
                music = "Z:" + str(work / "music").replace("/", "\\") if wine else str(work / "music")
                expected = message.format(music=music, sep="\\" if wine else "/")
                self.assertEqual((status, out, err.splitlines()[-1][:len(expected)]), (2, b"", expected), (args, wine))
                self.assertEqual(sorted(work.rglob("*")), before, (args, wine))

    def test_on_a_terminal_a_progress_line_counts_files_and_bytes(self):
        for wine in (False, True):
            work = self.dir / "progress"
            shutil.rmtree(work, ignore_errors=True)
            for i in range(3):
                (work / "music" / "A" / "B").mkdir(parents=True, exist_ok=True)
                (work / "music" / "A" / "B" / f"{i}.mp3").write_bytes(bytes(3 << 20))
            (work / "p.m3u8").write_text("".join(f"music/A/B/{i}.mp3\n" for i in range(3)))
            command = [str(LAUNCHER)] if wine else [os.environ["W7P_NATIVE"]]
            p = subprocess.run(command + ["export", "p.m3u8", "stick"], capture_output=True, cwd=work,
                               env=dict(ENV, W7P_STDERR_IS_TERMINAL="1", W7P_PROGRESS_AFTER_MS="0"), timeout=120)
            err = p.stderr.decode()
            self.assertEqual(p.returncode, 0, err)
            self.assertIn("\rw7p: copying file 1 of 3, 1,048,576 of 9,437,184 bytes 11%\x1b[K", err, wine)
            self.assertTrue(err.endswith("\r\x1b[Kw7p: 3 files copied (9,437,184 bytes), 1 playlist written, "
                                         "0 entries left out\n"), (wine, err[-200:]))

    def test_dry_run_lists_what_it_would_copy_and_writes_nothing(self):
        for wine in (False, True):
            work = self.dir / "dry"
            shutil.rmtree(work, ignore_errors=True)
            work.mkdir()
            self.prepare(work)
            status, out, err = program_run(wine, ["export", "--dry-run", "road.m3u8", "stick"], work)
            music = "Z:" + str(work / "music").replace("/", "\\") if wine else str(work / "music")
            sep = "\\" if wine else "/"
            self.assertEqual((status, out.decode().splitlines(), err.splitlines()[-2:]), (1, [
                f"copy {music}{sep}Kino{sep}Gruppa krovi{sep}01 Gruppa krovi.wav -> Kino/Gruppa krovi/01 Gruppa krovi.wav",
                f"copy {music}{sep}Kino{sep}Gruppa krovi{sep}02 Zakrytaya dver.wav -> Kino/Gruppa krovi/02 Zakrytaya dver.wav",
                "write road.m3u8"], ["w7p: 2 files to copy: 3,288 bytes", "w7p: dry run: nothing written"]), wine)
            self.assertFalse((work / "stick").exists(), wine)


class Temporaries(W7pTest):
    """A temporary file that a killed w7p left beside its target is removed by the next w7p
    of the same kind that writes that target; one still written, one of the other program's
    kind and one of another target stay."""

    KINDS = {False: "native", True: "Windows"}

    def start(self, wine, source, target):
        """A w7p at work on target, caught once its temporary file is there (the Windows program
        run by Wine alone, so that no launcher removes what it leaves); the process and that
        file's name."""
        before = set(os.listdir(self.dir))
        if wine:
            command = [str(ROOT / "scripts" / "wine-run"), os.environ["W7P_EXE"]]
        else:
            command = [os.environ.get("W7P_NATIVE", "")]
        p = subprocess.Popen(command + ["convert", str(source), str(target)], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
        while True:
            made = [n for n in set(os.listdir(self.dir)) - before if n.endswith(".tmp")]
            if made:
                return p, made[0]
            self.assertIsNone(p.poll(), f"the {self.KINDS[wine]} w7p ended before it wrote")
            time.sleep(0.001)

    def left_by_a_killed(self, wine, source, target):
        p, temporary = self.start(wine, source, target)
        p.kill()
        p.wait(timeout=60)
        self.assertTrue((self.dir / temporary).exists(), self.KINDS[wine])
        return temporary

    def test_what_a_killed_w7p_left_is_removed_by_the_next_that_writes_its_target(self):
        source = self.file("big.m3u", b"#EXTM3U\r\n" + b"".join(
            b"#EXTINF:%d,Title %d\r\nC:\\Music\\song%d.mp3\r\n" % (i, i, i) for i in range(1_000_000)))
        cases = [
            # what the second run finds beside out.m3u8, whether it removes it
            ("left by a killed w7p of its kind", "same", "out.m3u8", True),
            ("left by a killed w7p of the other kind", "other", "out.m3u8", False),
            ("left by a killed w7p of another target", "same", "other.m3u8", False),
        ]
        for wine in (False, True):
            for what, kind, killed_target, removed in cases:
                case = (self.KINDS[wine], what)
                temporary = self.left_by_a_killed(wine if kind == "same" else not wine, source, self.dir / killed_target)
                status, out, err = program_run(wine, ["convert", SAMPLE, "out.m3u8"], self.dir)
                self.assertEqual((status, err), (0, ""), case)
                self.assertEqual((self.dir / "out.m3u8").read_bytes(), SAMPLE_M3U, case)
                self.assertEqual((self.dir / temporary).exists(), not removed, case)
                self.assertFilesAre(["big.m3u", "out.m3u8"] + ([] if removed else [temporary]))
                (self.dir / "out.m3u8").unlink()
                (self.dir / temporary).unlink(missing_ok=True)

    def test_a_temporary_file_still_written_stays_and_is_put_in_place(self):
        source = self.file("big.m3u", b"#EXTM3U\r\n" + b"".join(
            b"#EXTINF:%d,Title %d\r\nC:\\Music\\song%d.mp3\r\n" % (i, i, i) for i in range(1_000_000)))
        for wine in (False, True):
            # Stopped while it writes: its lock held, as by a w7p at work that is slow.
            p, temporary = self.start(wine, source, self.dir / "out.m3u8")
            p.send_signal(signal.SIGSTOP)
            try:
                status, out, err = program_run(wine, ["convert", SAMPLE, "out.m3u8"], self.dir)
                self.assertEqual((status, err), (0, ""), self.KINDS[wine])
                self.assertEqual((self.dir / "out.m3u8").read_bytes(), SAMPLE_M3U, self.KINDS[wine])
                self.assertTrue((self.dir / temporary).exists(), self.KINDS[wine])
            finally:
                p.send_signal(signal.SIGCONT)
            self.assertEqual(p.wait(timeout=300), 0, self.KINDS[wine])
            self.assertEqual((self.dir / "out.m3u8").read_bytes(), source.read_bytes(), self.KINDS[wine])
            self.assertFilesAre(["big.m3u", "out.m3u8"])
            (self.dir / "out.m3u8").unlink()


def json_lines(text):
    return [json.loads(line) for line in text.decode().splitlines()]


class Json(BothTest):
    """What the page and scripts read: the description, check's summary and convert's messages."""

    def test_the_description_gives_the_commands_as_their_help_does(self):
        described = json.loads(self.both("--describe")[1])
        commands = {c["name"]: {o["name"]: o for o in c["options"]} for c in described["commands"]}
        self.assertEqual(sorted(commands), ["about", "check", "completion", "convert", "export", "list", "merge"])
        self.assertEqual(described["entryStates"], ["found", "respelled", "relinked", "missing", "ambiguous", "remote"])
        written = [f["name"] for f in described["formats"] if f["writes"]]
        for command, options in commands.items():
            help_text = self.both(command, "--help")[1].decode()
            for name, option in options.items():
                # The help wraps its lines; its words are the description's.
                self.assertIn(" ".join(option["help"].split()[:6]), " ".join(help_text.split()), (command, name))
                if not name.startswith("-"):
                    self.assertTrue(option["required"], (command, name))
        convert = commands["convert"]
        self.assertEqual(convert["--to"]["values"], written)
        self.assertEqual(convert["--for"]["values"], ["windows", "linux", "mac"])
        self.assertEqual((convert["--map"]["repeatable"], convert["--relink"]["repeatable"]), (True, True))
        self.assertEqual([convert[o].get("implies") for o in ("--relink", "--drop-missing", "--resolve")],
                         ["--resolve", "--resolve", None])
        self.assertEqual((convert["--lf"]["kind"], convert["--codepage"]["kind"]), ("flag", "number"))

    def test_check_json_ends_with_a_summary_of_its_entries(self):
        (self.dir / "Music").mkdir()
        (self.dir / "Music" / "Here.mp3").write_bytes(b"")
        self.file("list.m3u8", b"Music/Here.mp3\nMusic\\Here.mp3\nMusic/Gone.mp3\nhttp://radio.example.org/live\n")
        self.file("ru.w7p", (FIXTURES / "ann_ru.w7p").read_bytes())
        states = lambda found, respelled: {"found": found, "respelled": respelled, "relinked": 0, "missing": 1,
                                           "ambiguous": 0, "remote": 1}
        cases = [
            # playlist, options, the summary
            ("list.m3u8", ["--for", "linux"], {"entries": 4, "states": states(1, 1), "for": "linux", "codePage": 65001}),
            ("list.m3u8", ["--for", "windows"], {"entries": 4, "states": states(2, 0), "for": "windows",
                                                 "codePage": 65001}),
            # Read in 1252, the Russian W7P plainly reads as 1251: the summary says both.
            ("ru.w7p", ["--codepage", "1252"], {"entries": 6, "states": {**states(0, 0), "missing": 6, "remote": 0},
                                                "for": "windows", "codePage": 1252, "readsAs": 1251}),
        ]
        for name, options, summary in cases:
            for wine in (False, True):
                what = (name, options, "Windows" if wine else "native")
                status, out, err = program_run(wine, ["check", "--json", *options, name], self.dir)
                lines = json_lines(out)
                self.assertEqual((status, lines[-1]), (1, {"summary": summary}), (what, err))
                # Each entry's object keeps its shape.
                self.assertEqual({tuple(line) for line in lines[:-1]},
                                 {("number", "path", "state", "disk", "candidates", "looked")}, what)

    def test_convert_json_says_its_warnings_and_summary_on_standard_error(self):
        self.file("ann.w7p", b"@TAG:12,First \r\nC:\\Music\\a.mp3\r\n@TAG:twelve,Second \r\nC:\\Music\\b.mp3\r\n"
                             b"C:\\Music\\c.mp3\r\nhttp://radio.example.org/live\r\n")
        self.file("ru.w7p", (FIXTURES / "ann_ru.w7p").read_bytes())
        self.file("cut.xspf", b"<?xml version='1.0'?><playlist><trackList><track><location>a.mp3")
        self.file("page.wpl", b"<html><body>no playlist</body></html>")
        windows_path = ("windowsPath", 'is a Windows path, which no player on Linux opens')
        cases = [
            # input, options, status, the kinds and words of the warnings, the summary or the error
            ("ann.w7p", ["--for", "linux"], 1,
             [("refusedLine", "'twelve' is not a valid integer value"), (None, "line ignored"), windows_path, windows_path,
              windows_path], {"summary": {"entries": 3, "written": 3, "for": "linux", "codePage": 1252}}),
            ("ann.w7p", ["--to", "pls"], 1, [("refusedLine", "'twelve' is not a valid integer value"), (None, "line ignored")],
             {"summary": {"entries": 3, "written": 3, "for": "windows", "codePage": 1252}}),
            ("ru.w7p", ["--codepage", "1252"], 1, [("readsAs", "the text reads as code page 1251 (Cyrillic), not 1252")],
             {"summary": {"entries": 6, "written": 6, "for": "windows", "codePage": 1252, "readsAs": 1251}}),
            ("cut.xspf", [], 2, [], {"error": {"message": "cut.xspf: not read: the XML is not well-formed at line 1 "
                                               "(no element found)",
                                               "notRead": "the XML is not well-formed at line 1 (no element found)"}}),
            ("page.wpl", [], 2, [], "notRead"),
            ("ann.w7p", ["--map", "no equals sign"], 2, [],
             {"error": {"message": '--map no equals sign: it is not FROM=TO: there is no "="'}}),
        ]
        for name, options, status, warnings, last in cases:
            what = (name, options)
            target = ["--to", "m3u8"] if "--to" not in options else []
            got, out, err = self.both("convert", "--json", *target, *options, name, "-", what=what)
            lines = [json.loads(line) for line in err.splitlines()]
            self.assertEqual(got, status, (what, err))
            said = [line["warning"] for line in lines[:-1]]
            self.assertEqual(len(said), len(warnings), (what, err))
            for warning, (kind, words) in zip(said, warnings):
                self.assertEqual((warning["file"], warning.get("kind")), (name, kind), (what, warning))
                self.assertIn(words, warning["message"], what)
            if last == "notRead":
                self.assertEqual(list(lines[-1]["error"]), ["message", "notRead"], what)
            else:
                self.assertEqual(lines[-1], last, what)
            # The playlist goes where it went without --json, byte for byte; nothing where nothing was read.
            plain = self.both("convert", *target, *options, name, "-", what=what)
            self.assertEqual((got, out), plain[:2], what)
            if status == 2:
                self.assertEqual(out, b"", what)


    def test_convert_json_into_a_folder_sums_up_every_input(self):
        self.file("a.m3u8", b"#EXTM3U\n#EXTINF:1,A\n/home/me/a.mp3\nhttp://radio.example.org/live\n")
        self.file("b.pls", b"[playlist]\nFile1=/home/me/b.mp3\nNumberOfEntries=1\n")
        self.file("bad.m3u", b"\0nothing")
        for wine in (False, True):
            status, _, err = program_run(wine, ["convert", "--json", "--to", "m3u8", "a.m3u8", "bad.m3u", "b.pls", "out/"],
                                         self.dir)
            lines = [json.loads(line) for line in err.splitlines()]
            self.assertEqual((status, [list(line) for line in lines]), (2, [["error"], ["summary"]]), (wine, err))
            self.assertEqual(lines[0]["error"]["notRead"],
                             "it holds a zero byte (byte 1), which no text does: binary data, no playlist", wine)
            # Three taken, one of which could not be read; two written.
            self.assertEqual(lines[1]["summary"], {"playlists": 3, "playlistsWritten": 2, "entries": 3, "written": 3}, wine)
            self.assertEqual(sorted(p.name for p in (self.dir / "out").iterdir()), ["a.m3u8", "b.m3u8"], wine)
            shutil.rmtree(self.dir / "out")


if __name__ == "__main__":
    groups = sys.argv[1:] or ["Xml", "Reading", "Targets", "Launcher", "Messages", "Losses", "CodePages", "Hints",
                              "Locales", "Temporaries", "Destinations", "Folders", "Merges", "Json"]
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(globals()[g]) for g in groups)
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
