#!/usr/bin/env python3
"""w7p under Wine, run through the ./w7p launcher exactly as a user runs it.

  run_cli_tests.py [GROUP ...]     GROUP: List, Convert, Codepages, Dialects, Paths, Pipes,
                                   Errors, About, Libraries (default: all)

W7P_EXE may name the w7p.exe to run, W7P_SETUP_FAILURE_PLUGIN the stand-in plug-in whose
shared-heap set-up fails, W7P_TEST_TMP the folder for the tests' files; LC_ALL chooses the
user's code page (en_US.UTF-8: 1252).
"""
import json
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
LAUNCHER = ROOT / "w7p"
SAMPLE = ROOT / "examples" / "sample.w7p"
ENV = dict(os.environ, LC_ALL=os.environ.get("LC_ALL", "en_US.UTF-8"))
# A progress line from the first step, as on a terminal once a second has gone by.
PROGRESS_AT_ONCE = dict(ENV, W7P_STDERR_IS_TERMINAL="1", W7P_PROGRESS_AFTER_MS="0")

SAMPLE_ENTRIES = [
    {"number": 1, "path": "C:\\Music\\first.mp3", "title": "First Song", "duration": 215, "tagged": True},
    {"number": 2, "path": "C:\\Music\\second.mp3", "title": "second.mp3", "duration": None, "tagged": False},
    {"number": 3, "path": "D:\\Audio\\third.wav", "title": "Live, Part Two", "duration": None, "tagged": True},
    {"number": 4, "path": "E:\\Rock\\AC-DC\\tnt.flac", "title": "AC\\DC - T.N.T.", "duration": 245, "tagged": True},
]

# W7P in Windows-1251: a tagged Russian entry and an untagged one.
RUSSIAN_W7P = "@TAG:200,Кино - Группа крови\r\nC:\\Музыка\\кино.mp3\r\nC:\\Музыка\\ДДТ.mp3\r\n".encode("cp1251")
RUSSIAN_ENTRIES = [
    {"number": 1, "path": "C:\\Музыка\\кино.mp3", "title": "Кино - Группа крови", "duration": 200, "tagged": True},
    {"number": 2, "path": "C:\\Музыка\\ДДТ.mp3", "title": "ДДТ.mp3", "duration": None, "tagged": False},
]


def run(*args, env=None, cwd=None, input=None):
    """(status, stdout, stderr) of ./w7p with these arguments, input (bytes) on stdin; output as bytes."""
    p = subprocess.run([str(LAUNCHER), *map(str, args)], capture_output=True, env=env or ENV, cwd=cwd,
                       input=input, stdin=subprocess.DEVNULL if input is None else None, timeout=120)
    return p.returncode, p.stdout, p.stderr


_described = []


def described():
    """The formats, as w7p --describe lists them: each one's name, extensions, whether w7p
    writes it and whether it has room for titles."""
    if not _described:
        status, out, err = run("--describe")
        assert status == 0, err
        _described.extend(json.loads(out)["formats"])
    return _described


def listed(items):
    """"a, b or c", as w7p's messages list formats."""
    return ", ".join(items[:-1]) + " or " + items[-1]


def format_names(writes=False):
    """"w7p, m3u, ... or txt": the formats that --from takes, or with writes those that --to takes."""
    return listed([f["name"] for f in described() if f["writes"] or not writes])


def extensions():
    """".w7p, .m3u, ... or .lst": every extension that names a format."""
    return listed([e for f in described() for e in f["extensions"]])


class W7pTest(unittest.TestCase):
    def setUp(self):
        work = os.environ.get("W7P_TEST_TMP")
        if work:
            os.makedirs(work, exist_ok=True)
        self._dir = tempfile.TemporaryDirectory(prefix="w7p cli ", dir=work)
        self.dir = pathlib.Path(self._dir.name)

    def tearDown(self):
        self._dir.cleanup()

    def file(self, name, data):
        path = self.dir / name
        path.write_bytes(data)
        return path

    def ok(self, *args, env=None):
        status, out, err = run(*args, env=env)
        self.assertEqual((status, err.decode(errors="replace")), (0, ""), args)
        return out

    def entries(self, path, *options, env=None):
        out = self.ok("list", "--json", *options, path, env=env)
        return [json.loads(line) for line in out.decode().splitlines()]

    def tagged(self, path, *options):
        """(path, title or None when untagged, duration) of each entry."""
        return [(e["path"], e["title"] if e["tagged"] else None, e["duration"]) for e in self.entries(path, *options)]

    def assertFilesAre(self, names):
        """Exactly these files in the test folder: nothing partial or temporary left."""
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), sorted(names))


class List(W7pTest):
    def test_table_aligns_columns_ends_lines_in_lf_and_shows_titles_without_the_tag_space(self):
        self.assertEqual(self.ok("list", SAMPLE).decode(),
                         "#  Duration  Title           Path\n"
                         "1       215  First Song      C:\\Music\\first.mp3\n"
                         "2            second.mp3      C:\\Music\\second.mp3\n"
                         "3            Live, Part Two  D:\\Audio\\third.wav\n"
                         "4       245  AC\\DC - T.N.T.  E:\\Rock\\AC-DC\\tnt.flac\n")

    def test_json_is_one_object_a_line_and_says_which_entries_were_tagged(self):
        out = self.ok("list", "--json", SAMPLE)
        self.assertNotIn(b"\r", out)
        self.assertEqual([json.loads(line) for line in out.decode().splitlines()], SAMPLE_ENTRIES)

    def test_json_escapes_quotes_backslashes_and_control_characters_and_keeps_other_text_as_it_is(self):
        path = self.file("escapes.w7p", b'@TAG:5,Tab\there "q" \x01\x1f\x7f caf\xe9 \r\nC:\\a\\b.mp3\r\n'
                                        b'D:\\\xc0 b.ogg\r\n')
        self.assertEqual(self.ok("list", "--json", path),
                         b'{"number":1,"path":"C:\\\\a\\\\b.mp3","title":"Tab\\there \\"q\\" \\u0001\\u001f\x7f caf\xc3\xa9",'
                         b'"duration":5,"tagged":true}\n'
                         b'{"number":2,"path":"D:\\\\\xc3\x80 b.ogg","title":"\xc3\x80 b.ogg","duration":null,"tagged":false}\n')

    def test_json_escapes_plain_ascii_texts_short_and_long_alike(self):
        long_title = 'Bach "BWV 1007" \\ ' * 40  # past the length that is composed in one piece
        path = self.file("ascii.w7p", f'@TAG:7,Say "hi" \\o/\r\nC:\\"q"\\x.mp3\r\n'
                                      f'@TAG:8,{long_title}\r\nC:\\long.mp3\r\n'.encode())
        lines = self.ok("list", "--json", path).decode().splitlines()
        self.assertEqual(lines[0], '{"number":1,"path":"C:\\\\\\"q\\"\\\\x.mp3","title":"Say \\"hi\\" \\\\o/",'
                                   '"duration":7,"tagged":true}')
        self.assertEqual(json.loads(lines[1]), {"number": 2, "path": "C:\\long.mp3", "title": long_title.rstrip(),
                                                "duration": 8, "tagged": True})
        self.assertEqual(lines[1], json.dumps(json.loads(lines[1]), separators=(",", ":")))

    def test_flags_reach_the_plugin(self):
        # With tags ignored, the tag line with a backslash and a dot is a path line like any
        # other, and the plug-in makes no title for a line that holds the marker: the entry
        # shows the title still in place, as a player would.
        status, out, err = run("list", "--json", "--no-tags", SAMPLE)
        self.assertEqual((status, err.decode()), (1, f"{SAMPLE}: entry 4: a tag line, which with tags ignored the plug-in "
                                                     "reads as a path line (it holds a backslash and a dot)\n"))
        untagged = [json.loads(line) for line in out.decode().splitlines()]
        self.assertEqual([(e["path"], e["title"], e["duration"], e["tagged"]) for e in untagged],
                         [("C:\\Music\\first.mp3", "first.mp3", None, False),
                          ("C:\\Music\\second.mp3", "second.mp3", None, False),
                          ("D:\\Audio\\third.wav", "third.wav", None, False),
                          ("@TAG:245,AC\\DC - T.N.T. ", "third.wav", None, False),
                          ("E:\\Rock\\AC-DC\\tnt.flac", "tnt.flac", None, False)])
        stripped = self.entries(SAMPLE, "--strip-ext")
        self.assertEqual([e["title"] for e in stripped], ["First Song", "second", "Live, Part Two", "AC\\DC - T.N.T."])

    def test_every_line_break_and_a_byte_order_mark_are_read(self):
        cases = {
            "breaks.w7p": b"@TAG:1,One\rC:\\a\\1.mp3\nC:\\a\\2.mp3\r\n@TAG:3,Three\nC:\\a\\3.mp3",
            "breaks.m3u": b"\xef\xbb\xbf#EXTM3U\r#EXTINF:1,One\nC:\\a\\1.mp3\r\nC:\\a\\2.mp3\r#EXTINF:3,Three\nC:\\a\\3.mp3",
            "breaks.m3u8": b"\xef\xbb\xbf#EXTINF:1,One\rC:\\a\\1.mp3\rC:\\a\\2.mp3\n#EXTINF:3,Three\r\nC:\\a\\3.mp3\r\n",
            "breaks.pls": b"\xef\xbb\xbf[playlist]\rFile1=C:\\a\\1.mp3\nTitle1=One\r\nLength1=1\rFile2=C:\\a\\2.mp3\n"
                          b"File3=C:\\a\\3.mp3\r\nTitle3=Three\rLength3=3\rNumberOfEntries=3\n",
        }
        for name, data in cases.items():
            got = [(e["path"], e["title"] if e["tagged"] else None, e["duration"]) for e in self.entries(self.file(name, data))]
            self.assertEqual(got, [("C:\\a\\1.mp3", "One", 1), ("C:\\a\\2.mp3", None, None),
                                   ("C:\\a\\3.mp3", "Three", 3)], name)

    def test_control_characters_cannot_reach_the_terminal(self):
        path = self.file("esc.m3u8", b"#EXTINF:5,Red \x1b[31mAlert\x07\r\nC:\\a\\b.mp3\r\n")
        self.assertIn(b"Red ?[31mAlert?  C:\\a\\b.mp3\n", self.ok("list", path))
        self.assertEqual(self.entries(path)[0]["title"], "Red \x1b[31mAlert\x07")

    def test_a_title_made_from_the_path_stays_untagged_even_when_it_ends_in_a_space(self):
        path = self.file("spaces.w7p", b"@TAG:100,A \r\nC:\\a.mp3\r\nC:\\b.mp3 \r\nC:\\x\\Song .mp3\r\n")
        self.assertEqual([(e["title"], e["duration"], e["tagged"]) for e in self.entries(path)],
                         [("A", 100, True), ("b.mp3 ", None, False), ("Song .mp3", None, False)])
        self.assertEqual([(e["title"], e["tagged"]) for e in self.entries(path, "--strip-ext")],
                         [("A", True), ("b.", False), ("Song ", False)])

    def test_tag_lines_without_a_path_line_and_a_byte_order_mark_are_warned_about(self):
        path = self.file("tags.w7p", b"\xef\xbb\xbf@TAG:1,One\r\n@TAG:2,Two\r\nC:\\a\\two.mp3\r\n"
                                     b"@TAG:x,Bad\r\nC:\\a\\three.mp3\r\n@TAG:4,End\r\n")
        status, out, err = run("list", "--json", path)
        self.assertEqual(status, 1)
        self.assertEqual([line.split(": ", 1) for line in err.decode().splitlines()],
                         [[f"{path}:1", "the file starts with a UTF-8 byte-order mark, which W7P files have none of; "
                                        "it stays part of the first line, which is then no path line"],
                          [f"{path}:1", "tag line without a path line after it"],
                          [f"{path}:4", "'x' is not a valid integer value"],
                          [f"{path}:6", "tag line without a path line after it"]])
        self.assertEqual(len(out.splitlines()), 2)
        status, out, _ = run("list", "--strict", path)
        self.assertEqual((status, out), (1, b""))
        # Tag lines that the plug-in is told to ignore wait for nothing.
        self.assertEqual(run("list", "--no-tags", self.file("t.w7p", b"@TAG:1,One\r\n@TAG:2,Two\r\n"))[0], 0)

    def test_bad_durations_are_reported_with_their_line_and_skipped(self):
        path = self.file("bad.w7p", b"@TAG:abc,Bad\r\nC:\\a\\one.mp3\r\n@TAG:5,Good\r\nC:\\a\\two.mp3\r\n@TAG:1.5,x\r\n")
        status, out, err = run("list", "--json", path)
        self.assertEqual(status, 1)
        self.assertEqual(err.decode(), f"{path}:1: 'abc' is not a valid integer value\n"
                                       f"{path}:5: '1.5' is not a valid integer value\n")
        got = [(e["title"], e["duration"]) for e in map(json.loads, out.decode().splitlines())]
        self.assertEqual(got, [("one.mp3", None), ("Good", 5)])
        status, out, err = run("list", "--strict", path)
        self.assertEqual((status, out), (1, b""))
        self.assertTrue(err.decode().endswith("w7p: stopped by --strict; nothing listed\n"), err)

    def test_lines_the_plugin_passes_over_are_reported_and_a_stray_tag_spoils_only_its_entry(self):
        path = self.file("odd.w7p", b"@Brightmarrow PlayList\r\n"
                                    b"@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21\\12\\2024 10:30:05\r\n"
                                    b"http://radio.example.com/stream.mp3\r\n"
                                    b"/home/me/Music/a.mp3\r\n"
                                    b"@tag:5,Lower\r\n"
                                    b" \t\r\n"
                                    b"@TAG:7\r\n"
                                    b"C:\\Music\\good.mp3\r\n"
                                    b"@TAG:9,Stray\r\n"
                                    b"\r\n"
                                    b"C:\\Music\\after.mp3\r\n"
                                    b"@TAG:10,Ten\r\n"
                                    b"C:\\Music\\ten.mp3\r\n")
        status, out, err = run("list", "--json", path)
        self.assertEqual(status, 1)
        ignored = "line ignored: neither a tag line nor a path line (a path line has a drive, as in C:\\..., " \
                  "or a backslash and a dot)"
        self.assertEqual([line.split(": ", 1) for line in err.decode().splitlines()],
                         [[f"{path}:2", "the info line reads as a path line (its date holds a backslash) "
                                        "and is taken for an entry"],
                          [f"{path}:3", ignored],
                          [f"{path}:4", ignored],
                          [f"{path}:5", 'line ignored: the tag marker is "@TAG:", in capitals'],
                          [f"{path}:7", "'' is not a valid integer value; the tag line has no comma after its duration"],
                          [f"{path}:9", "tag line without a path line after it"]])
        got = [(e["path"], e["title"], e["duration"], e["tagged"]) for e in map(json.loads, out.decode().splitlines())]
        self.assertEqual(got, [("@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21\\12\\2024 10:30:05", "05",
                                None, False),
                               ("C:\\Music\\good.mp3", "good.mp3", None, False),
                               ("C:\\Music\\after.mp3", "after.mp3", None, False),
                               ("C:\\Music\\ten.mp3", "Ten", 10, True)])
        # A well-formed file draws none of these, header and info lines included.
        self.assertEqual(run("list", SAMPLE)[::2], (0, b""))


class Convert(W7pTest):
    def test_each_format_and_back_gives_the_same_entries(self):
        # Every format but W7P itself and those that hold no titles (the plain list, WPL).
        for ext in [f["extensions"][0][1:] for f in described() if f["writes"] and f["titles"] and f["name"] != "w7p"]:
            there, back = self.dir / f"sample.{ext}", self.dir / f"back-{ext}.w7p"
            self.ok("convert", SAMPLE, there)
            self.ok("convert", there, back)
            self.assertEqual(self.entries(back), SAMPLE_ENTRIES, ext)
            # The other format has the tagged entries as tagged and the others without a title.
            expected = [dict(e, title="") if not e["tagged"] else e for e in SAMPLE_ENTRIES]
            self.assertEqual(self.entries(there), expected, ext)

    def test_texts_written(self):
        m3u8 = self.dir / "sample.m3u8"
        self.ok("convert", SAMPLE, m3u8)
        self.assertEqual(m3u8.read_bytes(),
                         b"#EXTM3U\r\n#EXTINF:215,First Song\r\nC:\\Music\\first.mp3\r\nC:\\Music\\second.mp3\r\n"
                         b"#EXTINF:-1,Live, Part Two\r\nD:\\Audio\\third.wav\r\n"
                         b"#EXTINF:245,AC\\DC - T.N.T.\r\nE:\\Rock\\AC-DC\\tnt.flac\r\n")
        w7p = self.dir / "back.w7p"
        self.ok("convert", m3u8, w7p)
        lines = w7p.read_bytes().split(b"\r\n")
        self.assertEqual(lines[0], b"@Brightmarrow PlayList")
        self.assertTrue(lines[1].startswith(b"@PlayList Info: Filter #1 W7P version 1.0.0.15; Date "))
        self.assertEqual(lines[2:], [b"@TAG:215,First Song ", b"C:\\Music\\first.mp3", b"C:\\Music\\second.mp3",
                                     b"@TAG:-1,Live, Part Two ", b"D:\\Audio\\third.wav",
                                     b"@TAG:245,AC\\DC - T.N.T. ", b"E:\\Rock\\AC-DC\\tnt.flac", b""])

    def test_a_plain_list_keeps_the_paths(self):
        txt = self.dir / "sample.txt"
        status, _, err = run("convert", SAMPLE, txt)
        self.assertEqual((status, err.decode()), (1, f"{SAMPLE}: the titles and durations of 3 entries have no place in "
                                                     "a plain list; left out\n"))
        self.assertEqual(txt.read_bytes(), b"C:\\Music\\first.mp3\r\nC:\\Music\\second.mp3\r\n"
                                           b"D:\\Audio\\third.wav\r\nE:\\Rock\\AC-DC\\tnt.flac\r\n")
        self.ok("convert", txt, self.dir / "paths.w7p")
        self.assertEqual([(e["path"], e["tagged"]) for e in self.entries(self.dir / "paths.w7p")],
                         [(e["path"], False) for e in SAMPLE_ENTRIES])

    def test_what_w7p_cannot_read_back_is_left_out_with_a_warning(self):
        src = self.file("in.m3u8", b"#EXTINF:1,No drive\r\nsong.mp3\r\nC:\\a\\@TAG:5,x.mp3\r\n"
                                   b"#EXTINF:3,Fine\r\nC:\\a\\fine.mp3\r\n/home/me/b.mp3\r\nhttp://radio.example.org/live\r\n")
        out = self.dir / "out.w7p"
        status, _, err = run("convert", src, out)
        self.assertEqual(status, 1)
        self.assertEqual(err.decode().splitlines(), [
            f'{src}: entry 4: "/home/me/b.mp3" cannot be a W7P path line (a URL or a POSIX path); entry left out '
            "(--map FROM=TO rewrites the beginnings of paths)",
            f'{src}: entry 5: "http://radio.example.org/live" cannot be a W7P path line (a URL or a POSIX path); '
            "entry left out (--map FROM=TO rewrites the beginnings of paths)",
            f'{src}: entry 2: the path holds "@TAG:", which the plug-in reads as a tag line; entry left out',
            "w7p: 2 of 5 entries written"])
        # A bare name is made a relative path line.
        self.assertEqual([(e["path"], e["title"]) for e in self.entries(out)],
                         [(".\\song.mp3", "No drive"), ("C:\\a\\fine.mp3", "Fine")])
        status, _, err = run("convert", "--strict", src, self.dir / "strict.w7p")
        self.assertEqual(status, 1)
        self.assertFilesAre(["in.m3u8", "out.w7p"])

    def test_a_refused_duration_is_skipped_and_strict_leaves_the_old_output(self):
        src = self.file("bad.w7p", b"@TAG:abc,Bad\r\nC:\\a\\one.mp3\r\n@TAG:7,Seven\r\nC:\\a\\two.mp3\r\n")
        out = self.dir / "out.m3u"
        status, _, err = run("convert", src, out)
        self.assertEqual((status, err.decode()), (1, f"{src}:1: 'abc' is not a valid integer value\n"))
        self.assertEqual(out.read_bytes(), b"#EXTM3U\r\nC:\\a\\one.mp3\r\n#EXTINF:7,Seven\r\nC:\\a\\two.mp3\r\n")
        out.write_bytes(b"old")
        status, _, err = run("convert", "--strict", src, out)
        self.assertEqual(status, 1)
        self.assertIn(f"w7p: stopped by --strict; {out} not written", err.decode())
        self.assertEqual(out.read_bytes(), b"old")
        self.assertFilesAre(["bad.w7p", "out.m3u"])

    def test_strict_stops_at_the_writers_warnings_after_pieces_of_a_long_text(self):
        # Some megabytes of text, which go out a piece at a time before the last entry's warning:
        # its title begins with blanks (which PLS drops) and its path holds the W7P tag marker.
        lines = [b"#EXTM3U"]
        for i in range(40000):
            lines += [b"#EXTINF:%d,Artist - Song %d" % (i, i), b"C:\\Music\\Album %d\\track %d.mp3" % (i, i)]
        lines += [b"#EXTINF:1,  blanks first", b"C:\\Music\\@TAG:last.mp3", b""]
        src = self.file("long.m3u8", b"\r\n".join(lines))
        for out in (self.dir / "out.pls", self.dir / "out.w7p"):
            out.write_bytes(b"old")
            status, _, err = run("convert", "--strict", src, out)
            self.assertEqual(status, 1)
            self.assertIn(f"w7p: stopped by --strict; {out} not written", err.decode())
            self.assertEqual(out.read_bytes(), b"old")
        self.assertFilesAre(["long.m3u8", "out.pls", "out.w7p"])
        # Without --strict the file holds the very text that standard output gets whole.
        status, _, err = run("convert", src, self.dir / "out.pls")
        self.assertEqual(status, 1)
        status, text, _ = run("convert", "--to", "pls", src, "-")
        self.assertEqual(status, 1)
        self.assertGreater(len(text), 2 << 20)
        self.assertEqual((self.dir / "out.pls").read_bytes(), text)

    def test_file_names_with_spaces_quotes_and_other_characters(self):
        folder = self.dir / "a $(x) `y` 'z' ü Ж;&"
        folder.mkdir()
        src = folder / "my list ☃.w7p"
        src.write_bytes(SAMPLE.read_bytes())
        self.ok("convert", src, folder / "out €.pls")
        self.assertEqual(self.entries(folder / "out €.pls")[0]["title"], "First Song")
        # Relative to the working folder too.
        status, out, err = run("list", "--json", "my list ☃.w7p", cwd=folder)
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(len(out.splitlines()), 4)


    def big_w7p(self, first_line=b"", entries=3000000):
        """A W7P file that keeps w7p at work for a while after its progress line shows."""
        lines = b"".join(b"@TAG:%d,Title %d \r\nC:\\Music\\song%d.mp3\r\n" % (i, i, i) for i in range(entries))
        return self.file("big.w7p", first_line + lines)

    def test_an_interrupt_ends_the_run_with_130_and_leaves_no_file(self):
        src = self.big_w7p()
        p = subprocess.Popen([str(LAUNCHER), "convert", src, self.dir / "out.m3u"], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=PROGRESS_AT_ONCE)
        # The progress line shows that the program runs and is at work.
        seen = b""
        while b"w7p: " not in seen:
            piece = p.stderr.read(1)
            self.assertTrue(piece, "w7p ended before it showed a progress line")
            seen += piece
        p.send_signal(signal.SIGINT)
        p.stderr.read()
        self.assertEqual(p.wait(timeout=60), 130)
        self.assertFilesAre(["big.w7p"])

    def test_warnings_start_on_a_line_of_their_own_after_the_progress_line(self):
        src = self.big_w7p(b"@TAG:x,Bad\r\n", entries=100000)
        status, _, err = run("convert", src, self.dir / "out.m3u", env=PROGRESS_AT_ONCE)
        self.assertEqual(status, 1)
        self.assertIn(b"\rw7p: reading", err)
        self.assertTrue(err.endswith(b"\r\x1b[K" + f"{src}:1: 'x' is not a valid integer value\n".encode()), err[-200:])


class Codepages(W7pTest):
    def test_1251_to_m3u8_and_back(self):
        src = self.file("ru.w7p", RUSSIAN_W7P)
        self.assertEqual(self.entries(src, "--codepage", "1251"), RUSSIAN_ENTRIES)
        m3u8 = self.dir / "ru.m3u8"
        self.ok("convert", "--codepage", "1251", src, m3u8)
        self.assertEqual(m3u8.read_bytes().decode("utf-8"),
                         "#EXTM3U\r\n#EXTINF:200,Кино - Группа крови\r\nC:\\Музыка\\кино.mp3\r\nC:\\Музыка\\ДДТ.mp3\r\n")
        back = self.dir / "back.w7p"
        self.ok("convert", "--codepage", "1251", m3u8, back)
        self.assertEqual(self.entries(back, "--codepage", "1251"), RUSSIAN_ENTRIES)
        self.assertEqual(back.read_bytes().split(b"\r\n")[2:], RUSSIAN_W7P.replace(b"\r\n", b" \r\n", 1).split(b"\r\n"))

    def test_the_default_code_page_is_the_users(self):
        src = self.file("ru.w7p", RUSSIAN_W7P)
        self.assertEqual(self.entries(src, env=dict(ENV, LC_ALL="ru_RU.UTF-8")), RUSSIAN_ENTRIES)
        # en_US: Windows-1252, as asked, with a word of the page that reads it.
        status, out, err = run("list", "--json", src)
        self.assertEqual((status, err.decode()), (1, f"{src}: the text reads as code page 1251 (Cyrillic), not 1252; "
                                                      "--codepage 1251 reads it so\n"))
        as1252 = [json.loads(line) for line in out.decode().splitlines()]
        self.assertEqual(as1252[0]["title"], RUSSIAN_W7P.split(b",")[1].split(b"\r")[0].decode("cp1252"))

    def test_same_code_page_copies_bytes_unchanged(self):
        # 0x81 and 0x8D are no characters in Windows-1252; between two of its files they stay.
        m3u = b"#EXTM3U\r\n#EXTINF:5,Caf\xe9 \x81\x8d\xff\r\nC:\\M\xfcsik\\\x81.mp3\r\n"
        src = self.file("in.m3u", m3u)
        self.ok("convert", src, self.dir / "mid.w7p")
        self.assertIn(b"@TAG:5,Caf\xe9 \x81\x8d\xff \r\nC:\\M\xfcsik\\\x81.mp3\r\n", (self.dir / "mid.w7p").read_bytes())
        self.ok("convert", self.dir / "mid.w7p", self.dir / "back.m3u")
        self.assertEqual((self.dir / "back.m3u").read_bytes(), m3u)

    def test_what_the_target_cannot_hold_is_reported(self):
        src = self.file("in.m3u8", "#EXTINF:1,Жук\r\nC:\\a\\1.mp3\r\n#EXTINF:2,ok\r\nC:\\Ж\\2.mp3\r\n"
                                   "#EXTINF:3,ok\r\nC:\\a\\3.mp3\r\n".encode() + b"#EXTINF:4,bad \xff\r\nC:\\a\\4.mp3\r\n")
        for ext in ["m3u", "w7p"]:
            out = self.dir / f"out.{ext}"
            status, _, err = run("convert", src, out)
            self.assertEqual(status, 1, ext)
            self.assertEqual(err.decode().splitlines(), [
                f'{src}: entry 1: the title holds "Жук": U+0416, which code page 1252 cannot hold; '
                "written with a replacement character",
                f'{src}: entry 2: the path holds "Ж": U+0416, which code page 1252 cannot hold; entry left out',
                f"{src}: entry 4: the title holds bytes that are no text in UTF-8; written with a replacement character",
                "w7p: 3 of 4 entries written",
            ], ext)
            self.assertEqual([(e["path"], e["title"]) for e in self.entries(out)],
                             [("C:\\a\\1.mp3", "???"),
                              ("C:\\a\\3.mp3", "ok"), ("C:\\a\\4.mp3", "bad ?")], ext)
            status, _, _ = run("convert", "--strict", src, self.dir / f"strict.{ext}")
            self.assertEqual(status, 1)
        self.assertFilesAre(["in.m3u8", "out.m3u", "out.w7p"])


    def test_input_and_output_code_pages_apart(self):
        src = self.file("ru.w7p", RUSSIAN_W7P)
        out = self.dir / "ru.m3u"
        self.ok("convert", "--in-codepage", "1251", "--out-codepage", "866", src, out)
        self.assertEqual(out.read_bytes().decode("cp866"),
                         "#EXTM3U\r\n#EXTINF:200,Кино - Группа крови\r\nC:\\Музыка\\кино.mp3\r\nC:\\Музыка\\ДДТ.mp3\r\n")
        # --codepage stands for the side that has no option of its own.
        self.ok("convert", "--codepage", "1251", "--out-codepage", "866", src, self.dir / "same.m3u")
        self.assertEqual((self.dir / "same.m3u").read_bytes(), out.read_bytes())
        self.assertEqual(self.tagged(out, "--in-codepage", "866")[0][1], "Кино - Группа крови")
        status, _, err = run("convert", "--out-codepage", "50220", src, self.dir / "x.m3u")
        self.assertEqual((status, err.decode()), (2, "w7p: --out-codepage 50220: not a code page that w7p can convert "
                                                     "without loss going unnoticed\n"))

    def test_bytes_that_the_code_page_leaves_undefined_are_reported(self):
        # 0x81, 0x8D, 0x8F, 0x90 and 0x9D are no characters in Windows-1252.
        src = self.file("in.m3u", b"#EXTINF:1,Caf\xe9 \x8d\r\nC:\\a\\1.mp3\r\nC:\\a\\\x81.mp3\r\nC:\\a\\\x9d\x90.mp3\r\n")
        status, _, err = run("convert", src, self.dir / "out.m3u8")
        self.assertEqual(status, 1)
        self.assertEqual(err.decode().splitlines(), [
            f"{src}: entry 1: the title holds bytes that are no text in code page 1252; written with a replacement character",
            f"{src}: entry 2: the path holds bytes that are no text in code page 1252; entry left out",
            f"{src}: entry 3: the path holds bytes that are no text in code page 1252; entry left out",
            "w7p: 1 of 3 entries written",
        ])
        self.assertEqual(self.tagged(self.dir / "out.m3u8"), [("C:\\a\\1.mp3", "Café \ufffd", 1)])

    def test_a_guess_that_is_not_clear_cut_is_said_once(self):
        for name, data, options, guess, texts in GUESSES:
            self.file(name, data)
            status, out, err = run("list", "--json", *options, name, cwd=self.dir)
            lines = err.decode().splitlines()
            guessed = [line for line in lines if "the text holds UTF-8" in line]
            self.assertEqual(guessed, [guess_warning(name, guess)] if guess else [], name)
            self.assertEqual(status, 1 if lines else 0, (name, lines))
            entries = [json.loads(line) for line in out.decode().splitlines()]
            self.assertEqual([e["path"] if name.endswith(".txt") else e["title"] for e in entries], texts, name)

    def test_a_character_beyond_the_basic_plane_becomes_one_replacement(self):
        src = self.file("in.m3u8", "#EXTINF:1,🎵 Song 𝄞\r\nC:\\a\\1.mp3\r\n".encode())
        status, _, err = run("convert", src, self.dir / "out.m3u")
        self.assertEqual((status, err.decode()), (1, f'{src}: entry 1: the title holds "🎵": U+1F3B5, which code page '
                                                     "1252 cannot hold; written with a replacement character\n"))
        self.assertEqual((self.dir / "out.m3u").read_bytes(), b"#EXTM3U\r\n#EXTINF:1,? Song ?\r\nC:\\a\\1.mp3\r\n")


# Files that guess between UTF-8 and the code page: name, bytes, options, the warning's line and
# byte and code page (None: no word of the guess), the titles (or the paths, of a plain list).
MIXED_M3U = b"#EXTM3U\r\n#EXTINF:5,Caf\xc3\xa9\r\nC:\\a.mp3\r\n#EXTINF:5,Ol\xe9\r\nC:\\b.mp3\r\n"
GUESSES = [
    ("mixed.m3u", MIXED_M3U, [], (4, 0xE9, 1252), ["CafÃ©", "Olé"]),
    ("cr.m3u", MIXED_M3U.replace(b"\r\n", b"\r"), [], (4, 0xE9, 1252), ["CafÃ©", "Olé"]),
    ("named.m3u", MIXED_M3U, ["--codepage", "1251"], (4, 0xE9, 1251), ["CafГ©", "Olй"]),
    ("mixed.pls", b"[playlist]\nFile1=C:\\a.mp3\nTitle1=Caf\xc3\xa9\nFile2=C:\\b.mp3\nTitle2=Ol\xe9\nNumberOfEntries=2\n",
     [], (5, 0xE9, 1252), ["CafÃ©", "Olé"]),
    ("mixed.txt", b"C:\\Ol\xe9.mp3\r\nC:\\Caf\xc3\xa9.mp3\r\n", [], (1, 0xE9, 1252), ["C:\\Olé.mp3", "C:\\CafÃ©.mp3"]),
    ("mixed.asx", b'<asx version="3.0"><entry><title>Caf\xc3\xa9</title><ref href="C:\\a.mp3"/></entry>\n'
                  b'<entry><title>Ol\xe9</title><ref href="C:\\b.mp3"/></entry></asx>\n', [], (2, 0xE9, 1252),
     ["CafÃ©", "Olé"]),
    # Plainly one or the other, or chosen: no word of it.
    ("utf8.m3u", "#EXTINF:5,Café\r\nC:\\a.mp3\r\n".encode(), [], None, ["Café"]),
    ("ansi.m3u", b"#EXTINF:5,Ol\xe9\r\nC:\\b.mp3\r\n", [], None, ["Olé"]),
    ("ascii.m3u", b"#EXTINF:5,Ole\r\nC:\\b.mp3\r\n", [], None, ["Ole"]),
    ("chosen.m3u", MIXED_M3U, ["--in-codepage", "65001"], None, ["Café", "Ol\ufffd"]),
    ("bom.m3u", b"\xef\xbb\xbf" + MIXED_M3U, [], None, ["Café", "Ol\ufffd"]),
    # In code page 866 "рак" and "ыба" read as UTF-8, but no line does as a whole.
    ("dos.m3u", "#EXTINF:5,рак и рыба\r\nC:\\a.mp3\r\n#EXTINF:5,Кино\r\nC:\\b.mp3\r\n".encode("cp866"),
     ["--codepage", "866"], None, ["рак и рыба", "Кино"]),
    ("never.w7p", b"@TAG:5,Caf\xc3\xa9\r\nC:\\a.mp3\r\n@TAG:5,Ol\xe9\r\nC:\\b.mp3\r\n", [], None, ["CafÃ©", "Olé"]),
]


def guess_warning(name, guess):
    line, byte, cp = guess
    return (f"{name}:{line}: the text holds UTF-8, but this line's byte 0x{byte:02X} is no UTF-8; read in code page "
            f"{cp} (--in-codepage 65001 reads it as UTF-8)")


# What players and services write, each in its own style.
WINDOWS_PLAYER_M3U = (b"#EXTM3U\r\n#EXTINF:215,Artist - First Song\r\nC:\\Music\\Artist\\01 First Song.mp3\r\n"
                      b"#EXTINF:187,Artist - Second Song\r\nC:\\Music\\Artist\\02 Second Song.mp3\r\n")
LINUX_PLAYER_M3U = "#EXTM3U\n#EXTINF:296,Björk - Jóga\n/home/me/Music/Björk/Homogenic/03 Jóga.flac\n".encode()
IPTV_M3U = (b'#EXTM3U x-tvg-url="http://epg.example.org/guide.xml.gz" url-tvg="http://epg.example.org/guide.xml.gz"\n'
            b'#EXTINF:-1 tvg-id="news.example" tvg-name="News, Weather" tvg-logo="http://img.example.org/n.png" '
            b'group-title="News",News 24\n'
            b'#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko)\n'
            b'#EXTVLCOPT:http-referrer=http://www.example.org/\n'
            b'http://live.example.org/news/index.m3u8\n'
            b'#EXTGRP:Music\n'
            b'#EXTINF:-1 tvg-id="music.example" user-agent="Mozilla/5.0 (KHTML, like Gecko)",Music TV\n'
            b'#KODIPROP:inputstream.adaptive.manifest_type=hls\n'
            b'http://live.example.org/music/index.m3u8\n'
            b'#EXTINF:-1,Plain Channel\n'
            b'http://live.example.org/plain.ts\n')
INDENTED_M3U = (b"#EXTM3U\r\n\t#EXTINF:215.5 ,First\r\n\tC:\\Music\\first.mp3  \r\n  \r\n"
                b"  #EXTINF:7.4,Second\t\r\n    C:\\Music\\second.mp3\r\n")
STREAMING_PLS = (b"[playlist]\nNumberOfEntries=2\n\nFile1=http://stream.example.org:8000/live\n"
                 b"Title1=Radio Example (128k AAC)\nLength1=-1\n\nFile2=http://stream2.example.org/high.mp3\n"
                 b"Title2=Radio Example (320k MP3)\nLength2=-1\n\nVersion=2\n")
HLS_MANIFEST = (b"#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
                b"#EXTINF:9.009,\nsegment0.ts\n#EXTINF:9.009,\nsegment1.ts\n#EXT-X-ENDLIST\n")
NOTEPAD_UNICODE = "\ufeffC:\\Música\\canción.mp3\r\nD:\\Ünïcödé\\𝄞 clef.ogg\r\n"


class Dialects(W7pTest):
    def test_players_lists_are_read_as_their_players_meant_them(self):
        cases = [
            ("windows.m3u", WINDOWS_PLAYER_M3U,
             [("C:\\Music\\Artist\\01 First Song.mp3", "Artist - First Song", 215),
              ("C:\\Music\\Artist\\02 Second Song.mp3", "Artist - Second Song", 187)]),
            # UTF-8 without a byte-order mark, as Linux players write .m3u.
            ("linux.m3u", LINUX_PLAYER_M3U, [("/home/me/Music/Björk/Homogenic/03 Jóga.flac", "Björk - Jóga", 296)]),
            ("indented.m3u", INDENTED_M3U, [("C:\\Music\\first.mp3", "First", 216),
                                            ("C:\\Music\\second.mp3", "Second", 7)]),
            ("iptv.m3u", IPTV_M3U, [("http://live.example.org/news/index.m3u8", "News 24", -1),
                                    ("http://live.example.org/music/index.m3u8", "Music TV", -1),
                                    ("http://live.example.org/plain.ts", "Plain Channel", -1)]),
            ("radio.pls", STREAMING_PLS, [("http://stream.example.org:8000/live", "Radio Example (128k AAC)", None),
                                          ("http://stream2.example.org/high.mp3", "Radio Example (320k MP3)", None)]),
            ("notepad.txt", NOTEPAD_UNICODE.encode("utf-16-le"),
             [("C:\\Música\\canción.mp3", None, None), ("D:\\Ünïcödé\\𝄞 clef.ogg", None, None)]),
            ("big-endian.m3u", ("\ufeff#EXTM3U\r\n#EXTINF:3,Ünï\r\nC:\\ü.mp3\r\n").encode("utf-16-be"),
             [("C:\\ü.mp3", "Ünï", 3)]),
        ]
        for name, data, expected in cases:
            got = self.tagged(self.file(name, data))
            self.assertEqual(got, [(p, t, None if d == -1 else d) for p, t, d in expected], name)

    def test_what_is_no_utf16_is_read_as_a_replacement_with_a_warning(self):
        src = self.file("broken.txt", b"\xff\xfe" + "C:\\a.mp3\r\nC:\\".encode("utf-16-le") + b"\x00\xd8" +
                        ".mp3\r\n".encode("utf-16-le") + b"x")
        status, out, err = run("list", "--json", src)
        self.assertEqual((status, err.decode()), (1, f"{src}: the UTF-16 LE text holds 2 pieces that are no characters "
                                                     "(a lone surrogate or a last odd byte); read as replacement characters\n"))
        self.assertEqual([json.loads(line)["path"] for line in out.decode().splitlines()],
                         ["C:\\a.mp3", "C:\\\ufffd.mp3", "\ufffd"])

    def test_m3u_to_m3u8_and_back_keeps_attributes_and_directives_in_place(self):
        src = self.file("iptv.m3u", IPTV_M3U)
        self.ok("convert", "--lf", src, self.dir / "iptv.m3u8")
        self.assertEqual((self.dir / "iptv.m3u8").read_bytes(), IPTV_M3U)
        self.ok("convert", self.dir / "iptv.m3u8", self.dir / "back.m3u")
        self.assertEqual((self.dir / "back.m3u").read_bytes(), IPTV_M3U.replace(b"\n", b"\r\n"))

    def test_attributes_and_directives_stay_with_their_entries_when_others_are_left_out(self):
        src = self.file("in.m3u8", "#EXTM3U\n#EXTGRP:One\n#EXTINF:-1 tvg-id=\"1\",One\nC:\\Ж\\1.ts\n"
                                   "#EXTVLCOPT:a=2\n#EXTINF:-1 tvg-id=\"2\",Two\nC:\\a\\2.ts\nC:\\a\\3.ts\n"
                                   "#EXTGRP:Four\n#EXTINF:-1,Four\nC:\\a\\4.ts\n".encode())
        out = self.dir / "out.m3u"
        status, _, err = run("convert", "--lf", "--map", "C:\\a=D:\\b", src, out)
        self.assertEqual((status, err.decode().splitlines()[-1]), (1, "w7p: 3 of 4 entries written"))
        self.assertEqual(out.read_bytes(), b'#EXTM3U\n#EXTVLCOPT:a=2\n#EXTINF:-1 tvg-id="2",Two\nD:\\b\\2.ts\n'
                                           b"D:\\b\\3.ts\n#EXTGRP:Four\n#EXTINF:-1,Four\nD:\\b\\4.ts\n")

    def test_a_format_without_room_for_them_says_once_what_was_left_out(self):
        src = self.file("iptv.m3u", IPTV_M3U)
        status, _, err = run("convert", src, self.dir / "iptv.pls")
        self.assertEqual(status, 1)
        self.assertEqual(err.decode().splitlines(), [
            f"{src}: the attributes of the #EXTM3U line have no place in PLS; left out",
            f"{src}: the #EXTINF attributes of 2 entries have no place in PLS; left out",
            f"{src}: the directive lines (#EXTVLCOPT, #EXTGRP and the like) of 2 entries have no place in PLS; left out",
        ])
        self.assertEqual([e[:2] for e in self.tagged(self.dir / "iptv.pls")],
                         [("http://live.example.org/news/index.m3u8", "News 24"),
                          ("http://live.example.org/music/index.m3u8", "Music TV"),
                          ("http://live.example.org/plain.ts", "Plain Channel")])

    def test_a_stream_manifest_is_refused(self):
        src = self.file("stream.m3u8", HLS_MANIFEST)
        for args in [["list", src], ["convert", src, self.dir / "out.w7p"]]:
            status, out, err = run(*args)
            self.assertEqual((status, out), (2, b""), args)
            self.assertEqual(err.decode(), f"w7p: {src}: not read: #EXT-X- lines make this an HLS stream manifest "
                                           "(the pieces of one stream), not a list of tracks\n")
        self.assertFilesAre(["stream.m3u8"])

    def test_a_utf16_w7p_file_is_refused_for_what_it_is(self):
        for codec, name in [("utf-16-le", "UTF-16 LE"), ("utf-16-be", "UTF-16 BE")]:
            src = self.file("unicode.w7p", ("\ufeff" + SAMPLE.read_text(encoding="cp1252")).encode(codec))
            status, out, err = run("list", src)
            self.assertEqual((status, out), (2, b""))
            self.assertEqual(err.decode(), f"w7p: {src}: not read: the text is {name} (it starts with that "
                                           "byte-order mark), but W7P text is in an ANSI code page; saved from an "
                                           "editor as ANSI it reads\n")

    def test_pls_titles_with_blanks_at_either_end_are_reported(self):
        src = self.file("blanks.m3u8", b"#EXTINF:5, Leading\r\nC:\\a\\1.mp3\r\n#EXTINF:6,Fine\r\nC:\\a\\2.mp3\r\n")
        status, _, err = run("convert", src, self.dir / "out.pls")
        self.assertEqual((status, err.decode()), (1, f"{src}: entry 1: the title begins or ends with blanks, which PLS "
                                                     "readers drop; written without them\n"))
        self.assertIn(b"Title1=Leading\r\n", (self.dir / "out.pls").read_bytes())

    def test_lines_end_in_lf_when_asked(self):
        self.ok("convert", "--lf", SAMPLE, self.dir / "sample.m3u8")
        self.assertEqual((self.dir / "sample.m3u8").read_bytes(),
                         b"#EXTM3U\n#EXTINF:215,First Song\nC:\\Music\\first.mp3\nC:\\Music\\second.mp3\n"
                         b"#EXTINF:-1,Live, Part Two\nD:\\Audio\\third.wav\n"
                         b"#EXTINF:245,AC\\DC - T.N.T.\nE:\\Rock\\AC-DC\\tnt.flac\n")


VLC_FILE_URLS_M3U = ("#EXTM3U\n#EXTINF:201,Intro\nfile:///C:/My%20Music/Caf%C3%A9/01%20Intro.mp3\n"
                     "#EXTINF:-1,Share\nfile://NAS/share/Music/02%20Song.flac\n"
                     "file:///D:/Music/No%20Title.ogg\n").encode()
PLAYER_XSPF = """<?xml version="1.0" encoding="UTF-8"?>
<playlist version="1" xmlns="http://xspf.org/ns/0/" xmlns:vlc="http://www.videolan.org/vlc/playlist/ns/0/">
\t<title>Playlist</title>
\t<trackList>
\t\t<track>
\t\t\t<location>file:///C:/My%20Music/Caf%C3%A9/01%20Intro.mp3</location>
\t\t\t<title>Intro</title>
\t\t\t<creator>Somebody</creator>
\t\t\t<duration>201493</duration>
\t\t\t<extension application="http://www.videolan.org/vlc/playlist/0">
\t\t\t\t<vlc:id>0</vlc:id>
\t\t\t</extension>
\t\t</track>
\t\t<track>
\t\t\t<location>Album/02%20Song.ogg</location>
\t\t\t<meta rel="http://example.org/rating">5</meta>
\t\t</track>
\t</trackList>
</playlist>
""".encode()


class Paths(W7pTest):
    def test_linux_paths_mapped_into_w7p_and_back(self):
        src = self.file("linux.m3u8", LINUX_PLAYER_M3U + b"/home/me/Music/Live/2019/set.flac\n")
        w7p = self.dir / "player.w7p"
        self.ok("convert", "--map", "/home/me/Music=C:\\Music", "--map", "/home/me/Music/Live=D:\\Concerts", src, w7p)
        self.assertEqual(self.tagged(w7p), [("C:\\Music\\Björk\\Homogenic\\03 Jóga.flac", "Björk - Jóga", 296),
                                            ("D:\\Concerts\\2019\\set.flac", None, None)])
        back = self.dir / "back.m3u8"
        self.ok("convert", "--lf", "--map", "c:\\music=/home/me/Music", "--map", "D:/Concerts=/home/me/Music/Live", w7p, back)
        self.assertEqual(back.read_bytes(), src.read_bytes())

    def test_file_urls_and_slashed_paths_become_path_lines(self):
        for name, data in [("vlc.m3u", VLC_FILE_URLS_M3U), ("vlc.xspf", PLAYER_XSPF)]:
            src = self.file(name, data)
            w7p = self.dir / f"{name}.w7p"
            self.ok("convert", src, w7p)
            expected = {
                "vlc.m3u": [("C:\\My Music\\Café\\01 Intro.mp3", "Intro", 201),
                            ("\\\\NAS\\share\\Music\\02 Song.flac", "Share", None),
                            ("D:\\Music\\No Title.ogg", None, None)],
                "vlc.xspf": [("C:\\My Music\\Café\\01 Intro.mp3", "Intro", 201),
                             ("Album\\02 Song.ogg", None, None)],
            }[name]
            self.assertEqual(self.tagged(w7p), expected, name)
            # The W7P file is in the user's code page.
            self.assertIn("C:\\My Music\\Café\\01 Intro.mp3\r\n".encode("cp1252"), w7p.read_bytes())

    def test_a_rewritten_path_that_the_code_page_cannot_hold_is_left_out(self):
        src = self.file("ru.m3u8", b"file:///C:/%D0%96%D1%83%D0%BA.mp3\nfile:///C:/ok.mp3\n")
        status, _, err = run("convert", src, self.dir / "out.w7p")
        self.assertEqual(status, 1)
        self.assertEqual(err.decode().splitlines(), [
            f'{src}: entry 1: the path, rewritten as "C:\\Жук.mp3", holds characters that code page 1252 cannot '
            "hold; entry left out",
            "w7p: 1 of 2 entries written"])
        self.ok("convert", "--codepage", "1251", src, self.dir / "ru.w7p")
        self.assertEqual([e[0] for e in self.tagged(self.dir / "ru.w7p", "--codepage", "1251")],
                         ["C:\\Жук.mp3", "C:\\ok.mp3"])

    def test_out_of_w7p_paths_stay_unless_asked(self):
        src = self.file("rel.w7p", b"@TAG:5,Five \r\nMusic\\Disc 1\\five.mp3\r\nC:\\Music\\six.mp3\r\n")
        self.ok("convert", src, self.dir / "as-is.m3u")
        self.assertEqual((self.dir / "as-is.m3u").read_bytes(),
                         b"#EXTM3U\r\n#EXTINF:5,Five\r\nMusic\\Disc 1\\five.mp3\r\nC:\\Music\\six.mp3\r\n")
        self.ok("convert", "--slashes", "--lf", src, self.dir / "slashed.m3u")
        self.assertEqual((self.dir / "slashed.m3u").read_bytes(),
                         b"#EXTM3U\n#EXTINF:5,Five\nMusic/Disc 1/five.mp3\nC:\\Music\\six.mp3\n")
        self.ok("convert", src, self.dir / "out.xspf")
        xspf = (self.dir / "out.xspf").read_text()
        self.assertIn("<location>Music/Disc%201/five.mp3</location>", xspf)
        self.assertIn("<location>file:///C:/Music/six.mp3</location>", xspf)

    def test_map_options_that_are_not_from_equals_to(self):
        for value, reason in [("C:\\Music", 'it is not FROM=TO: there is no "="'),
                              ("=/home/me", 'FROM, before the "=", is empty')]:
            status, out, err = run("convert", "--map", value, SAMPLE, self.dir / "out.m3u")
            self.assertEqual((status, out, err.decode()), (2, b"", f"w7p: --map {value}: {reason}\n"))
        status, _, err = run("convert", "--slashes", SAMPLE, self.dir / "out.w7p")
        self.assertEqual((status, err.decode()), (2, "w7p: --slashes: W7P path lines take backslashes\n"))
        self.assertFilesAre([])


class Pipes(W7pTest):
    def test_standard_input_and_output_with_formats_named(self):
        status, out, err = run("convert", "--from", "w7p", "--to", "m3u8", "-", "-", input=SAMPLE.read_bytes())
        self.assertEqual((status, err), (0, b""))
        self.ok("convert", SAMPLE, self.dir / "file.m3u8")
        self.assertEqual(out, (self.dir / "file.m3u8").read_bytes())
        status, out, err = run("list", "--json", "--from", "m3u8", "-", input=out)
        self.assertEqual((status, err), (0, b""))
        self.assertEqual([json.loads(line)["path"] for line in out.decode().splitlines()],
                         [e["path"] for e in SAMPLE_ENTRIES])
        # A name whose extension says otherwise.
        listed = self.file("sample.dat", SAMPLE.read_bytes())
        self.assertEqual(self.entries(listed, "--from", "W7P"), SAMPLE_ENTRIES)

    def test_what_names_no_format_is_a_usage_error(self):
        cases = [
            (["list", "-"], "w7p: standard input has no extension to tell its format; name it with --from "
                            f"({format_names()})"),
            (["convert", SAMPLE, "-"], "w7p: standard output has no extension to tell its format; name it with --to "
                                       f"({format_names(writes=True)})"),
            (["convert", "--to", "wma", SAMPLE, "-"], f"w7p: --to wma: not a format that w7p knows "
                                                      f"({format_names(writes=True)})"),
            (["convert", "--lf", SAMPLE, self.dir / "out.w7p"],
             "w7p: --lf: W7P text ends every line in CR LF, as the plug-in writes it"),
        ]
        for args, message in cases:
            status, out, err = run(*args, input=b"")
            self.assertEqual((status, out, err.decode()), (2, b"", message + "\n"), args)
        self.assertFilesAre([])

    def test_an_empty_result_never_replaces_a_file(self):
        empty = self.file("empty.m3u", b"#EXTM3U\r\n")
        posix = self.file("posix.m3u8", b"#EXTINF:1,A\n/home/me/a.mp3\n")
        out = self.file("out.w7p", b"old")
        status, _, err = run("convert", empty, out)
        self.assertEqual((status, err.decode()),
                         (1, f"w7p: 0 of 0 entries written; {out} is left as it was rather than replaced by an empty playlist\n"))
        status, _, err = run("convert", posix, out)
        self.assertEqual(status, 1)
        self.assertEqual(err.decode().splitlines()[-1],
                         f"w7p: 0 of 1 entry written; {out} is left as it was rather than replaced by an empty playlist")
        self.assertEqual(out.read_bytes(), b"old")
        # A new file may well be an empty playlist.
        self.ok("convert", empty, self.dir / "new.pls")
        self.assertEqual((self.dir / "new.pls").read_bytes(), b"[playlist]\r\nNumberOfEntries=0\r\nVersion=2\r\n")


class Errors(W7pTest):
    def test_failures_say_what_and_leave_no_file(self):
        missing = self.dir / "missing.w7p"
        folder = self.dir / "folder.w7p"
        folder.mkdir()
        cases = [
            (["convert", missing, self.dir / "out.m3u8"], f"w7p: cannot read {missing}: File not found"),
            (["list", folder], f"w7p: cannot read {folder}: it is a folder"),
            (["convert", SAMPLE, folder], f"w7p: {SAMPLE} goes into the folder {folder}: name its format with --to "
                                          f"({format_names(writes=True)})"),
            (["convert", SAMPLE, self.dir / "OTHER.m3u"],
             f"w7p: cannot write {self.dir / 'OTHER.m3u'}: an existing file is named other.m3u, "
             "which differs only in case; it is left alone"),
            (["list", ""], f'w7p: "": not a playlist extension that w7p knows ({extensions()})'),
            (["convert", SAMPLE, self.dir / "no such folder" / "out.m3u8"],
             f"w7p: cannot write {self.dir / 'no such folder' / 'out.m3u8'}: Path not found"),
            (["convert", SAMPLE, self.dir / "out.wma"],
             f"w7p: {self.dir / 'out.wma'}: not a playlist extension that w7p knows ({extensions()})"),
            (["list", self.dir / "in.wma"], f"w7p: {self.dir / 'in.wma'}: not a playlist extension that w7p knows "
                                            f"({extensions()})"),
            (["--plugin", self.dir / "none.dll", "list", SAMPLE],
             f"w7p: cannot load the plug-in {self.dir / 'none.dll'}: Module not found"),
            (["list", "--codepage", "50220", SAMPLE],
             "w7p: --codepage 50220: not a code page that w7p can convert without loss going unnoticed"),
            (["list", "--codepage", "7", SAMPLE],
             "w7p: --codepage 7: not a code page that w7p can convert without loss going unnoticed"),
            (["list", "--codepage", "37", SAMPLE],
             "w7p: --codepage 37: a code page that does not keep ASCII as it is, which W7P needs"),
            (["list", "--codepage", "20127", SAMPLE],
             "w7p: --codepage 20127: US-ASCII, which drops the high bit of every other byte without a word"),
        ]
        self.file("other.m3u", b"old")
        for args, message in cases:
            status, out, err = run(*args)
            self.assertEqual((status, out, err.decode()), (2, b"", message + "\n"), args)
        self.assertFilesAre(["folder.w7p", "other.m3u"])
        self.assertEqual((self.dir / "other.m3u").read_bytes(), b"old")
        # The system's text names the file where it has a place for it.
        junk = self.file("junk.dll", b"not a DLL")
        status, _, err = run("--plugin", junk, "about")
        self.assertEqual(status, 2)
        self.assertRegex(err.decode(), rf"^w7p: cannot load the plug-in {junk}: .*junk\.dll\n$")

    def test_output_that_cannot_be_written_is_a_failure(self):
        with open("/dev/full", "wb") as full:
            p = subprocess.run([str(LAUNCHER), "list", SAMPLE], stdout=full, stderr=subprocess.PIPE, env=ENV, timeout=120)
        self.assertEqual((p.returncode, p.stderr), (2, b"w7p: cannot write the output: No space left on device\n"))

    def test_usage_errors(self):
        for args in [[], ["play"], ["list"], ["convert", SAMPLE], ["list", "--frob", SAMPLE],
                     ["list", "--codepage", "x", SAMPLE], ["about", "extra"]]:
            status, out, err = run(*args)
            self.assertEqual((status, out), (2, b""), args)
            self.assertTrue(err.startswith(b"w7p: "), (args, err))
            self.assertIn(b"Run 'w7p --help'", err, args)
        self.assertTrue(run("bogus", SAMPLE)[2].startswith(b"w7p: unknown command 'bogus'"))

    def test_help_for_the_program_and_each_command(self):
        for args, usage in [(["--help"], "Usage: w7p [OPTIONS] [SUBCOMMAND]"),
                            (["list", "--help"], "Usage: w7p list [OPTIONS] FILE"),
                            (["convert", "-h"], "Usage: w7p convert [OPTIONS] IN... OUT"),
                            (["about", "--help"], "Usage: w7p about")]:
            status, out, err = run(*args)
            self.assertEqual((status, err), (0, b""), args)
            self.assertIn(usage, out.decode(), args)
            self.assertNotIn(b".exe", out)
            self.assertNotIn(b"\r", out)
            self.assertEqual(b"--strict" in out, args[0] in ["list", "convert"], args)
        self.assertIn("print every warning, then list or write nothing", " ".join(run("list", "--help")[1].decode().split()))

    def test_a_failed_shared_heap_set_up_is_printed_not_shown_in_a_box(self):
        plugin = os.environ.get("W7P_SETUP_FAILURE_PLUGIN")
        if not plugin:
            self.skipTest("W7P_SETUP_FAILURE_PLUGIN is not set")
        status, _, err = run("--plugin", plugin, "list", SAMPLE)
        self.assertEqual(status, 2)
        lines = err.decode().splitlines()
        self.assertEqual(lines[0], "w7p: FastShareMem: Shared Memory Allocator setup failed: Address was relocated.")
        self.assertTrue(lines[1].startswith(f"w7p: cannot load the plug-in {plugin}: "), lines)


class About(W7pTest):
    def test_version_of_the_program_and_the_plugin(self):
        self.assertRegex(self.ok("--version").decode(),
                         r"^w7p 1\.0\.0\.15\nBMK_PL_W7P\.dll 1\.0\.0\.15: Brightmarrow PlayList \{Wolf 7 Park ver\. 1\.0\}\n$")
        status, out, err = run("--plugin", self.dir / "none.dll", "--version")
        self.assertEqual(status, 2)
        self.assertEqual(out.decode(), "w7p 1.0.0.15\n")
        self.assertTrue(err.startswith(b"w7p: cannot load the plug-in "), err)

    def test_identity_and_version_resource(self):
        self.assertEqual(self.ok("about").decode(), """\
BMK_PL_DllInfo     Brightmarrow PlayList {Wolf 7 Park ver. 1.0}
BMK_PL_About       PlayList Plugin W7P
                   Copyright ® 2026 W7P Plugin Authors
                   Library Brightmarrow PlayList Plugin
                   Version 1.0
BMK_PL_Info        |||||***************W7P***************|||||
                   Поддержка списков воспроизведения: W7P
                   Сайт разработчика: https://www.example.org/w7p
                   Электронная почта: w7p@example.org
                   |||||***************W7P***************|||||
BMK_PL_Count       1
BMK_PL_Ext(1)      *.W7P
BMK_PL_ExtInfo(1)  Brightmarrow PlayList

Version resource:
  File version     1.0.0.15
  Product version  1.0.0.15
  Translation      language 0x0409, code page 1252
  Strings 040904E4:
    CompanyName       W7P Plugin Authors
    FileDescription   PlayList Plugin W7P
    FileVersion       1.0.0.15
    InternalName      BMK_PL_W7P
    LegalCopyright    Copyright (C) 2026 W7P Plugin Authors
    OriginalFilename  BMK_PL_W7P.dll
    ProductName       W7P PlayList Plugin
    ProductVersion    1.0.0.0
    Comments          Brightmarrow PlayList Plugin
    E-mail:           w7p@example.org
    Web-sait:         https://www.example.org/w7p
""")


FIXTURES = ROOT / "tests" / "fixtures"


class Libraries(W7pTest):
    """The playlists of Windows players (WPL, ASX, B4S) and the iTunes or Music library."""

    def fixture(self, name):
        return self.file(name, (FIXTURES / name).read_bytes())

    def listed(self, path, *options):
        """(status, [(path, title or None, duration)], stderr lines) of list --json."""
        status, out, err = run("list", "--json", *options, path)
        entries = [json.loads(line) for line in out.decode().splitlines()]
        return status, [(e["path"], e["title"] if e["tagged"] else None, e["duration"]) for e in entries], \
            err.decode().splitlines()

    def test_players_playlists_are_read_as_their_players_wrote_them(self):
        cases = [
            ("media_player.wpl", 0, [("\\\\nas\\music\\Simon & Garfunkel\\01 Mrs. Robinson.mp3", None, None),
                                     ("..\\Music\\Café\\02 Noir.wma", None, None),
                                     ("C:\\Users\\me\\Music\\x.mp3", "Simon & Garfunkel - Mrs. Robinson", 244)]),
            ("no_wpl_line.wpl", 0, [("Music\\Kitchen\\01 Toast.mp3", None, None),
                                    ("D:\\Rock & Roll\\AC-DC\\T.N.T..flac", None, None)]),
            ("zune.zpl", 0, [("C:\\Users\\me\\Music\\Zune\\Daft Punk\\Discovery\\01 One More Time.mp3",
                              "Daft Punk - One More Time", 320), ("..\\Podcasts\\ep 12.mp3", "Episode 12", 62)]),
            # Windows-1252 bytes in a text without a declaration: the user's code page.
            ("radio_station.asx", 1, [("http://stream.example.fm:8000/live?type=wma&bitrate=128",
                                       "Radio Example - Morning Show & News", 3724), ("C:\\Music\\Café.mp3", None, None)]),
            ("fallbacks.asx", 1, [("http://jazz.example.org/high.wma", "Example Radio - Jazz & Blues", None),
                                  ("\\\\nas\\jingles\\station id.wma", None, 7)]),
            ("reference.asx", 0, [("http://wm.example.net/live?MSWMExt=.asf", None, None)]),
            ("winamp.b4s", 0, [("C:\\Program Files\\Winamp\\demo.mp3", "DJ Mike Llama - Llama Whippin' Intro", 5),
                               ("/home/me/Music/Björk/Jóga.ogg", "Björk - Jóga", 305),
                               ("http://radio.example.org:8000/stream", None, None)]),
        ]
        for name, status, expected in cases:
            got_status, got, _ = self.listed(self.fixture(name))
            self.assertEqual((got_status, got), (status, expected), name)

    def test_an_entryref_is_warned_about_once(self):
        src = self.fixture("fallbacks.asx")
        self.assertEqual(self.listed(src)[2], [f"{src}:10: 2 <entryref>s (playlists within the playlist) are not followed"])

    def test_w7p_to_wpl_and_asx_and_back_through_the_plugin(self):
        for ext, status, titles in [("wpl", 1, False), ("asx", 0, True)]:
            there, back = self.dir / f"sample.{ext}", self.dir / f"back-{ext}.w7p"
            got, _, err = run("convert", SAMPLE, there)
            self.assertEqual(got, status, err)
            self.ok("convert", there, back)
            expected = [e if titles else dict(e, title=e["path"].rsplit("\\", 1)[1], duration=None, tagged=False)
                        for e in SAMPLE_ENTRIES]
            self.assertEqual(self.entries(back), expected, ext)

    def test_wpl_is_written_as_windows_media_player_writes_it(self):
        src = self.file("paths.m3u8", "#EXTM3U\r\n#EXTINF:61,Simon & Garfunkel - Mrs. Robinson\r\n"
                                      "\\\\nas\\music\\Simon & Garfunkel\\01 Mrs. Robinson.mp3\r\n"
                                      "..\\Café 100%\\a.mp3\r\n".encode())
        out = self.dir / "out.wpl"
        status, _, err = run("convert", src, out)
        self.assertEqual((status, err.decode().splitlines()),
                         (1, [f"{src}: the titles of 1 entry have no place in WPL; left out",
                              f"{src}: the durations of 1 entry have no place in WPL; left out"]))
        self.assertEqual(out.read_bytes(), (
            '<?wpl version="1.0"?>\r\n<smil>\r\n    <head>\r\n        <meta name="Generator" content="w7p"/>\r\n'
            '        <meta name="ItemCount" content="[2]"/>\r\n        <author/>\r\n        <title/>\r\n    </head>\r\n'
            '    <body>\r\n        <seq>\r\n'
            '            <media src="\\\\nas\\music\\Simon &amp; Garfunkel\\01 Mrs. Robinson.mp3"/>\r\n'
            '            <media src="..\\Café 100%\\a.mp3"/>\r\n'
            '        </seq>\r\n    </body>\r\n</smil>\r\n').encode())

    def test_wpl_to_wpl_and_asx_to_asx_keep_what_only_they_hold(self):
        for name, ext in [("media_player.wpl", "wpl"), ("fallbacks.asx", "asx")]:
            src, out = self.fixture(name), self.dir / f"again.{ext}"
            run("convert", src, out)
            self.assertEqual(self.listed(out)[:2], (0, self.listed(src)[1]), name)
        self.assertIn(b' tid="{8F3C2E6A-1B2D-4C5E-9F00-112233445566}" cid="{C0FFEE00-0000-4000-8000-000000000001}"/>',
                      (self.dir / "again.wpl").read_bytes())
        self.assertIn(b'<ref href="http://jazz.example.org/high.wma"/>\r\n    <ref href="http://jazz.example.org/low.wma"/>',
                      (self.dir / "again.asx").read_bytes())
        src = self.fixture("fallbacks.asx")
        status, _, err = run("convert", src, self.dir / "out.m3u8")
        self.assertEqual(status, 1)
        self.assertIn(f"{src}: the fallback references (the further <ref>s) of 1 entry have no place in M3U8; left out",
                      err.decode().splitlines())

    def test_formats_that_are_only_read_are_not_written(self):
        read_only = [f for f in described() if not f["writes"]]
        self.assertIn("b4s", [f["name"] for f in read_only])
        for f in read_only:
            for ext in f["extensions"]:
                status, out, err = run("convert", SAMPLE, self.dir / f"out{ext}")
                self.assertEqual(status, 2, ext)
                self.assertRegex(err.decode(), r"^w7p: w7p reads [^\n]+ but does not write it\n$", ext)
                status, out, err = run("convert", "--to", f["name"], SAMPLE, "-")
                self.assertEqual((status, out), (2, b""), f["name"])
        self.assertEqual(run("convert", SAMPLE, self.dir / "out.xml")[2].decode(),
                         "w7p: w7p reads an iTunes library but does not write it\n")
        self.assertFilesAre([])

    def test_a_library_lists_its_playlists(self):
        src = self.fixture("Library.xml")
        self.assertEqual(self.ok("list", src).decode(),
                         "#  Entries  Kind      Name\n"
                         "1        4  library   Library\n"
                         "2        2  built in  Music\n"
                         "3        2  folder    Road Trips\n"
                         "4        2            Summer: 2019/2020\n"
                         "5        2  smart     Recently Played\n"
                         "6        0            Summer: 2019/2020\n")
        self.assertEqual([json.loads(line) for line in self.ok("list", "--json", src).decode().splitlines()][3:5],
                         [{"number": 4, "name": "Summer: 2019/2020", "entries": 2, "kind": "playlist"},
                          {"number": 5, "name": "Recently Played", "entries": 2, "kind": "smart"}])

    def test_a_library_playlist_by_name_or_number(self):
        src = self.fixture("Library.xml")
        hey_jude = ("C:\\Users\\me\\Music\\iTunes\\iTunes Media\\Music\\The Beatles\\1\\Hey Jude.mp3",
                    "The Beatles - Hey Jude", 431)
        joga = ("/Users/me/Music/Björk/Homogenic/01 Jóga.m4a", "Björk - Jóga", 305)
        no_location = f'{src}:93: track 204 ("Cloud Song") has no Location (a stream, or a track in the cloud); left out'
        cases = [
            (["--playlist", "recently played"], 0, [joga, ("http://stream.radioparadise.com/mp3-192", "Radio Paradise", None)], []),
            (["--playlist", "4"], 1, [hey_jude], [no_location]),
            (["--playlist", "2"], 0, [hey_jude, joga], []),
        ]
        for options, status, entries, warnings in cases:
            self.assertEqual(self.listed(src, *options), (status, entries, warnings), options)
        out = self.dir / "music.m3u8"
        # A POSIX path (a Mac's) and a Windows one: for Linux, whose players do not open the other.
        status, _, err = run("convert", "--playlist", "Music", src, out)
        self.assertEqual((status, err.decode()), (1, f'{src}: entry 1: "{hey_jude[0]}" is a Windows path, which no '
                                                     "player on Linux opens (--map FROM=TO rewrites the beginnings of "
                                                     "paths)\n"))
        self.assertEqual(out.read_bytes().decode(), "#EXTM3U\r\n#EXTINF:431,The Beatles - Hey Jude\r\n"
                                                    f"{hey_jude[0]}\r\n#EXTINF:305,Björk - Jóga\r\n{joga[0]}\r\n")

    def test_a_library_playlist_that_cannot_be_told(self):
        src = self.fixture("Library.xml")
        cases = [
            (["list", "--playlist", "Summer: 2019/2020", src],
             '--playlist Summer: 2019/2020: 2 playlists are named "Summer: 2019/2020" (numbers 4 and 6); '
             "choose one by its number"),
            (["list", "--playlist", "9", src],
             "--playlist 9: the library has no playlist of that name or number (1 to 6); w7p list shows them"),
            (["convert", src, self.dir / "x.m3u"],
             f"{src} is an iTunes or Music library of 6 playlists: choose one with --playlist NAME or NUMBER "
             f'(w7p list "{src}" shows them), or write them all into a folder with --playlist all'),
            (["convert", "--playlist", "all", src, self.dir / "lists"],
             f"--playlist all writes a file for each playlist into the folder {self.dir / 'lists'}: name their format "
             f"with --to ({format_names(writes=True)})"),
            (["list", "--playlist", "1", SAMPLE],
             f"--playlist 1: {SAMPLE} is no iTunes or Music library, the one kind of file that holds playlists to "
             "choose from"),
        ]
        for args, message in cases:
            status, out, err = run(*args)
            self.assertEqual((status, out, err.decode()), (2, b"", f"w7p: {message}\n"), args)
        self.assertFilesAre(["Library.xml"])

    def test_every_playlist_of_a_library_into_a_folder(self):
        src = self.fixture("Library.xml")
        folder = self.dir / "lists"
        status, _, err = run("convert", "--playlist", "all", src, folder, "--to", "m3u8")
        self.assertEqual((status, err.decode().splitlines()),
                         (1, [f'{src} (playlist 4):93: track 204 ("Cloud Song") has no Location (a stream, or a '
                              "track in the cloud); left out",
                              "w7p: 3 playlists written, 2 built-in playlists left out (Library, Music), 1 folder "
                              "of playlists left out (Road Trips)"]))
        self.assertEqual(sorted(p.name for p in folder.iterdir()),
                         ["Recently Played.m3u8", "Summer_ 2019_2020 (2).m3u8", "Summer_ 2019_2020.m3u8"])
        self.assertEqual((folder / "Summer_ 2019_2020 (2).m3u8").read_bytes(), b"#EXTM3U\r\n")
        self.assertEqual(self.tagged(folder / "Summer_ 2019_2020.m3u8"),
                         [("C:\\Users\\me\\Music\\iTunes\\iTunes Media\\Music\\The Beatles\\1\\Hey Jude.mp3",
                           "The Beatles - Hey Jude", 431)])
        # Into W7P through the plug-in, in the folder that is there now.
        status, _, _ = run("convert", "--playlist", "all", src, folder, "--to", "w7p")
        self.assertEqual(status, 1)
        self.assertEqual(self.entries(folder / "Summer_ 2019_2020.w7p"),
                         [{"number": 1, "path": "C:\\Users\\me\\Music\\iTunes\\iTunes Media\\Music\\The Beatles\\1\\Hey Jude.mp3",
                           "title": "The Beatles - Hey Jude", "duration": 431, "tagged": True}])


if __name__ == "__main__":
    groups = sys.argv[1:] or ["List", "Convert", "Codepages", "Dialects", "Paths", "Pipes", "Errors", "About",
                              "Libraries"]
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(globals()[g]) for g in groups)
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
