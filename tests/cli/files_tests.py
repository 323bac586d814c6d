#!/usr/bin/env python3
"""w7p's files, names, signals and messages under Wine, through the ./w7p launcher.

  files_tests.py [GROUP ...]     GROUP: Files, Signals, Messages (default: all)

The environment is that of run_cli_tests.py.
"""
import concurrent.futures
import os
import pathlib
import pty
import select
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from run_cli_tests import ENV, LAUNCHER, SAMPLE, W7pTest  # noqa: E402

SAMPLE_M3U = (b"#EXTM3U\r\n#EXTINF:215,First Song\r\nC:\\Music\\first.mp3\r\nC:\\Music\\second.mp3\r\n"
              b"#EXTINF:-1,Live, Part Two\r\nD:\\Audio\\third.wav\r\n"
              b"#EXTINF:245,AC\\DC - T.N.T.\r\nE:\\Rock\\AC-DC\\tnt.flac\r\n")
ONE_ENTRY = b"#EXTINF:5,Five\r\nC:\\a\\five.mp3\r\n"
PATHS_ONLY = pathlib.Path(__file__).resolve().parent / "paths_only.w7p"

DEVICE = 'Windows takes "{}" for a device in any folder and with any extension, not for a file; rename the file'
NOT_UTF8 = ("the name is not UTF-8 or holds U+FFFD, the character that stands for bytes that are not, "
            "so Windows could take it for another file")
DRIVE_RELATIVE = ("a drive letter without a backslash after it names a file in that drive's current folder, "
                  "not here; give the whole path")


class Test(W7pTest):
    def ok(self, *args, env=None):
        status, out, err = run(*args, env=env)
        self.assertEqual((status, err.decode(errors="replace")), (0, ""), args)
        return out


class Files(Test):
    def test_names_that_windows_takes_for_something_else_are_refused_for_reading_and_writing(self):
        cases = [
            (b"aux.m3u", DEVICE.format("aux")),
            (b"nul.w7p", DEVICE.format("nul")),
            (b"com1.pls", DEVICE.format("com1")),
            (b"CON.m3u", DEVICE.format("CON")),
            (b"Lpt9.tar.txt", DEVICE.format("Lpt9")),
            (b"prn .lst", DEVICE.format("prn")),
            (b"conin$.m3u8", DEVICE.format("conin$")),
            (b"CONOUT$.m3u", DEVICE.format("CONOUT$")),
            (b"clock$.pls", DEVICE.format("clock$")),
            (b"com0.m3u", DEVICE.format("com0")),
            (b"LPT0.w7p", DEVICE.format("LPT0")),
            ("COM¹.m3u".encode(), DEVICE.format("COM¹")),
            ("lpt³ .x.m3u8".encode(), DEVICE.format("lpt³")),
            (b"x\xe9.m3u8", NOT_UTF8),
            ("x\ufffd.m3u8".encode(), NOT_UTF8),
            (b"x\xc0\xae.m3u8", NOT_UTF8),  # an overlong dot
            (b"c:x.m3u", DRIVE_RELATIVE),
        ]
        for name, reason in cases:
            path = self.dir / os.fsdecode(name)
            path.write_bytes(ONE_ENTRY)
            shown = os.fsdecode(name).encode(errors="surrogateescape").decode(errors="replace")
            # Paths alone, which every format has room for.
            for args, verb in [(["list", name], "read"), (["convert", PATHS_ONLY, name], "write")]:
                status, out, err = run(*args, cwd=self.dir)
                self.assertEqual((status, out, err.decode(errors="replace")),
                                 (2, b"", f"w7p: cannot {verb} {shown}: {reason}\n"), name)
            self.assertEqual(path.read_bytes(), ONE_ENTRY, name)
        # Names that only look alike are files.
        for name in ["auxiliary.m3u", "con1.m3u", "com10.m3u", "lpt10.m3u", "my.nul.m3u", "nul_.m3u", "clock.m3u",
                     "com⁴.m3u"]:
            self.file(name, ONE_ENTRY)
            self.assertIn(b"five.mp3", self.ok("list", self.dir / name), name)

    def test_a_name_that_is_not_utf8_never_reaches_another_file(self):
        other = self.file("y\xe8.m3u8", ONE_ENTRY)
        for args in [["list", b"y\xe9.m3u8"], ["convert", SAMPLE, b"y\xe9.m3u8"], ["convert", SAMPLE, b"y\xe8\xe9.m3u8"]]:
            status, _, _ = run(*args, cwd=self.dir)
            self.assertEqual(status, 2, args)
        self.assertEqual(other.read_bytes(), ONE_ENTRY)
        self.assertFilesAre([other.name])

    def test_pipes_and_files_of_unknown_size_are_read_to_their_end(self):
        fifo = self.dir / "pipe.m3u"
        os.mkfifo(fifo)
        many = b"#EXTM3U\r\n" + b"".join(b"#EXTINF:%d,Title %d\r\nC:\\Music\\song%d.mp3\r\n" % (i, i, i)
                                           for i in range(100000))
        # Less than one read of a pipe gives, and many times that.
        for text in [SAMPLE_M3U, many]:
            writer = threading.Thread(target=lambda: fifo.write_bytes(text))
            writer.start()
            status, _, err = run("convert", fifo, self.dir / "from pipe.m3u8")
            writer.join()
            self.assertEqual((status, err), (0, b""))
            self.assertEqual((self.dir / "from pipe.m3u8").read_bytes(), text)
        # /proc reports a size of 0 for what it makes up as it is read.
        link = self.dir / "mounts.txt"
        link.symlink_to("/proc/self/mounts")
        self.assertGreater(len(self.entries(link)), 0)

    def test_a_long_name_is_written(self):
        for length in [247, 255]:
            name = "a" * (length - 4) + ".m3u"
            self.ok("convert", SAMPLE, self.dir / name)
            self.assertEqual((self.dir / name).read_bytes(), SAMPLE_M3U, length)
            (self.dir / name).unlink()
        self.assertFilesAre([])

    def test_a_symbolic_link_as_target_stays_and_its_file_is_replaced(self):
        real = self.file("real.m3u", b"old")
        (self.dir / "sub").mkdir()
        for link in [self.dir / "link.m3u", self.dir / "sub" / "up.m3u"]:
            link.symlink_to(os.path.relpath(real, link.parent))
            real.write_bytes(b"old")
            self.ok("convert", SAMPLE, link)
            self.assertTrue(link.is_symlink(), link)
            self.assertEqual(real.read_bytes(), SAMPLE_M3U, link)
        self.assertFilesAre(["real.m3u", "link.m3u", "sub"])
        self.assertEqual(os.listdir(self.dir / "sub"), ["up.m3u"])

    def test_a_read_only_target_is_left_as_it_was(self):
        target = self.file("ro.m3u", b"old")
        target.chmod(0o444)
        status, _, err = run("convert", SAMPLE, target)
        self.assertEqual((status, err.decode()), (2, f"w7p: cannot write {target}: it is read-only; it is left as it was\n"))
        self.assertEqual((stat.S_IMODE(target.stat().st_mode), target.read_bytes()), (0o444, b"old"))
        self.assertFilesAre(["ro.m3u"])

    def test_a_device_is_no_file(self):
        status, _, err = run("list", "/dev/zero.m3u")
        self.assertEqual(status, 2)
        link = self.dir / "zero.m3u"
        link.symlink_to("/dev/zero")
        status, _, err = run("list", link)
        self.assertEqual((status, err.decode()), (2, f"w7p: cannot read {link}: it is a device, not a file\n"))

    def test_eight_conversions_to_one_target_each_write_a_whole_file_or_say_why_not(self):
        src = self.file("in.w7p", b"".join(b"@TAG:%d,Title %d \r\nC:\\Music\\song%d.mp3\r\n" % (i, i, i)
                                           for i in range(20000)))
        target = self.dir / "same.m3u"
        expected = b"#EXTM3U\r\n" + b"".join(b"#EXTINF:%d,Title %d\r\nC:\\Music\\song%d.mp3\r\n" % (i, i, i)
                                             for i in range(20000))
        target.write_bytes(expected)
        busy = (f"w7p: cannot write {target}: another program has it open or is writing it at the same time; "
                "it is left as that program has it\n")
        # Readers of the target at the same time hold it open for a moment each, as a player would.
        jobs = [["convert", src, target]] * 8 + [["list", "--json", target]] * 4
        for _ in range(2):
            with concurrent.futures.ThreadPoolExecutor(len(jobs)) as pool:
                results = list(pool.map(lambda args: (args[0], run(*args)), jobs))
            for command, (status, out, err) in results:
                if command == "convert":
                    self.assertIn((status, err.decode()), [(0, ""), (2, busy)])
                else:
                    self.assertEqual((status, err, len(out.splitlines())), (0, b"", 20000))
            self.assertIn(0, [status for command, (status, _, _) in results if command == "convert"])
            self.assertEqual(target.read_bytes(), expected)
            self.assertFilesAre(["in.w7p", "same.m3u"])


class Signals(Test):
    """Ctrl-C on a terminal and SIGINT, SIGTERM and SIGHUP from kill, at every moment of a run."""

    STATUS = {signal.SIGINT: 130, signal.SIGTERM: 143, signal.SIGHUP: 129}

    def big_m3u(self):
        """An M3U list whose conversion writes for long enough to be caught at it."""
        entries = b"".join(b"#EXTINF:%d,Title %d\r\nC:\\Music\\song%d.mp3\r\n" % (i, i, i) for i in range(2000000))
        return self.file("big.m3u", b"#EXTM3U\r\n" + entries)

    def test_a_signal_before_the_program_runs_ends_it_with_the_signals_status(self):
        target = self.file("out.m3u", b"old")
        for delay in [0.02, 0.1, 0.3]:
            for sig, status in self.STATUS.items():
                p = subprocess.Popen([str(LAUNCHER), "convert", SAMPLE, target], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
                time.sleep(delay)
                p.send_signal(sig)
                got = p.wait(timeout=60)
                self.assertEqual(signal_folders(p.pid), [])
                # Wine takes that long to start only on a cold prefix; a warm one may be done.
                if got == 0:
                    self.assertEqual(target.read_bytes(), SAMPLE_M3U, (delay, sig))
                    target.write_bytes(b"old")
                else:
                    self.assertEqual((got, target.read_bytes()), (status, b"old"), (delay, sig))
                self.assertFilesAre(["out.m3u"])

    def test_a_signal_while_writing_leaves_no_temporary_file(self):
        src = self.big_m3u()
        for sig, status in self.STATUS.items():
            target = self.file("out.m3u8", b"old")
            p = subprocess.Popen([str(LAUNCHER), "convert", src, target], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
            while not [n for n in os.listdir(self.dir) if n.endswith(".tmp")]:
                self.assertIsNone(p.poll(), "w7p ended before it wrote")
                time.sleep(0.001)
            p.send_signal(sig)
            self.assertEqual((p.wait(timeout=60), target.read_bytes()), (status, b"old"), sig)
            self.assertEqual(signal_folders(p.pid), [])
            self.assertFilesAre(["big.m3u", "out.m3u8"])

    def test_once_the_output_is_in_place_the_status_says_it_was_written(self):
        # The program ends as soon as the file is in place; the signal comes after that.
        target = self.dir / "out.m3u"
        p = subprocess.Popen([str(LAUNCHER), "convert", SAMPLE, target], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
        while not target.exists():
            time.sleep(0.001)
        p.send_signal(signal.SIGTERM)
        self.assertEqual((p.wait(timeout=60), target.read_bytes()), (0, SAMPLE_M3U))

    def on_terminal(self, args, when, env=ENV):
        """Runs ./w7p on a pseudo-terminal of its own and types Ctrl-C once when(output, pid) says
        so; the status and everything shown."""
        pid, terminal = pty.fork()
        if pid == 0:
            try:
                os.execve(str(LAUNCHER), [str(LAUNCHER), *map(str, args)], env)
            finally:
                os._exit(127)
        shown, typed = b"", False
        while True:
            if not typed and when(shown, pid):
                os.write(terminal, b"\x03")
                typed = True
            ready, _, _ = select.select([terminal], [], [], 0.01)
            if not ready:
                continue
            try:
                piece = os.read(terminal, 65536)
            except OSError:  # the terminal closes with the last program on it
                break
            if not piece:
                break
            shown += piece
        os.close(terminal)
        _, status = os.waitpid(pid, 0)
        self.assertTrue(typed, shown)
        self.assertEqual(signal_folders(pid), [])
        return os.waitstatus_to_exitcode(status), shown

    def test_ctrl_c_on_a_terminal_from_the_first_moment_to_the_last(self):
        # Input that takes seconds, so that the run is never done before Ctrl-C.
        src = self.file("big.w7p", b"".join(b"@TAG:%d,Title %d \r\nC:\\Music\\song%d.mp3\r\n" % (i, i, i)
                                            for i in range(3000000)))
        target = self.file("out.m3u", b"old")
        # While Wine starts: as soon as the launcher has the folder where it asks for a stop.
        # (Sooner, before bash has set its traps, bash itself may drop the signal.)
        status, shown = self.on_terminal(["convert", src, target], lambda _, pid: signal_folders(pid))
        self.assertEqual((status, target.read_bytes()), (130, b"old"), shown)
        self.assertFilesAre(["big.w7p", "out.m3u"])
        # At work: once the progress line shows, asked for from the first step.
        status, shown = self.on_terminal(["convert", src, target], lambda shown, _: b"w7p: " in shown,
                                         env=dict(ENV, W7P_PROGRESS_AFTER_MS="0"))
        self.assertEqual((status, target.read_bytes()), (130, b"old"), shown)
        self.assertFilesAre(["big.w7p", "out.m3u"])


class Messages(Test):
    def test_control_characters_and_bytes_that_are_no_utf8_are_escaped(self):
        # ESC, BEL, TAB, another C0, DEL, C1 in UTF-8 (CSI), a lone byte 0x9B, a character, and
        # bytes that look like UTF-8 but are not: a surrogate and an overlong slash.
        duration = b"\x1b[2J\x07\t\x01\x7f\xc2\x9b\x9b\xc3\xa9\xed\xa0\x80\xc0\xaf"
        src = self.file("esc.w7p", b"@TAG:" + duration + b",x\r\nC:\\a\\b.mp3\r\n")
        status, _, err = run("list", src)
        self.assertEqual((status, err.decode()), (1, f"{src}:1: '\\x1B[2J\\x07\\x09\\x01\\x7F\\u009B\\x9B\u00e9"
                                                       "\\xED\\xA0\\x80\\xC0\\xAF' "
                                                       "is not a valid integer value\n"))
        # A file name with them, in a failure.
        status, _, err = run("list", self.dir / "a\x1b]0;title\x07\rb.m3u")
        self.assertEqual((status, err.decode()),
                         (2, f"w7p: cannot read {self.dir}/a\\x1B]0;title\\x07\\x0Db.m3u: Invalid name\n"))

    def test_a_long_echoed_text_is_cut_with_its_length_said(self):
        cases = [
            ("9" * 1000000, "9"),
            # Cut between characters only, never through one.
            ("\u00e9" * 500000, "\u00e9"),
            ("\x1b" * 1000, "\\x1B"),
        ]
        for text, shown in cases:
            src = self.file("long.w7p", b"@TAG:" + text.encode() + b",x\r\nC:\\a\\b.mp3\r\n")
            status, _, err = run("list", src)
            self.assertEqual(status, 1)
            message = err.decode().removeprefix(f"{src}:1: '").removesuffix("' is not a valid integer value\n")
            head, cut, tail = message.partition(f" \u2026 (cut: {len(text.encode()) + 31:,} bytes in all) \u2026 ")
            self.assertTrue(cut, err[:1000])
            self.assertEqual((head, tail), (shown * (len(head) // len(shown)), shown * (len(tail) // len(shown))))
            self.assertLess(len(err), 700)
            self.assertGreater(len(head.encode()), 200)
        # Short enough: whole.
        src = self.file("short.w7p", b"@TAG:" + b"8" * 360 + b",x\r\nC:\\a\\b.mp3\r\n")
        self.assertEqual(run("list", src)[2].decode(), f"{src}:1: '{'8' * 360}' is not a valid integer value\n")

    def test_a_file_too_large_and_one_that_fills_memory_are_named_with_size_and_limit(self):
        huge = self.dir / "huge.txt"
        with open(huge, "wb") as f:
            f.truncate(1100 << 20)
        status, _, err = run("list", huge)
        self.assertEqual((status, err.decode()), (2, f"w7p: cannot read {huge}: 1,153,433,600 bytes, more than the "
                                                      "1,073,741,824 bytes (1 GB) that w7p reads\n"))
        # One path line of 700 MB: read, but its copies fill the 32-bit program's memory.
        big = self.dir / "big.txt"
        with open(big, "wb") as f:
            f.truncate(700 << 20)
        status, _, err = run("list", big)
        self.assertEqual((status, err.decode()), (2, f"w7p: out of memory with {big} (734,003,200 bytes) read: w7p, "
                                                      "a 32-bit program, has 2 GB for a playlist and what it makes "
                                                      "of it, which takes a few times the file's size\n"))


def signal_folders(pid):
    """What the launcher of this pid left of its folder for signals."""
    folder = os.environ.get("TMPDIR") or "/tmp"
    return [n for n in os.listdir(folder) if n.startswith(f"w7p-{pid}.")]


def run(*args, env=None, cwd=None):
    """(status, stdout, stderr) of ./w7p; arguments may be bytes, as Linux file names may be.

    The output goes to files: the helper processes that Wine starts beside the first program
    hold a pipe open for seconds after it ends."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run([bytes(LAUNCHER), *[a if isinstance(a, bytes) else os.fsencode(str(a)) for a in args]],
                                stdout=out, stderr=err, env=env or ENV, cwd=cwd, stdin=subprocess.DEVNULL,
                                timeout=120).returncode
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read()


if __name__ == "__main__":
    groups = sys.argv[1:] or ["Files", "Signals", "Messages"]
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(globals()[g]) for g in groups)
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
