#!/usr/bin/env python3
"""Runs examples/edit_playlist.c under Wine on a playlist with a refused line in the middle,
checks what it saved, and reads that back with examples/minimal_host.c.

  check_edit_playlist.py WINE_RUN EDIT_PLAYLIST_EXE MINIMAL_HOST_EXE WORK_FOLDER
"""
import pathlib
import re
import subprocess
import sys

PLAYLIST = (b"@Brightmarrow PlayList\r\n"
            b"@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21.12.2024 10:30:05\r\n"
            b"@TAG:215,First Song \r\n"
            b"C:\\Music\\first.mp3\r\n"
            b"@TAG:4x,Broken \r\n"          # refused: the line changes nothing
            b"C:\\Music\\second.mp3\r\n"
            b"@TAG:-1,Live, Part Two \r\n"
            b"D:\\Audio\\third.wav\r\n"
            b"C:\\P\\dir\\\r\n"             # an empty title made from the path, twice
            b"C:\\\r\n")

# Reversed, every entry tagged; an untagged one with its derived title and no duration.
SAVED_ENTRIES = (b"@TAG:-1, \r\nC:\\\r\n"
                 b"@TAG:-1, \r\nC:\\P\\dir\\\r\n"
                 b"@TAG:-1,Live, Part Two \r\nD:\\Audio\\third.wav\r\n"
                 b"@TAG:-1,second.mp3 \r\nC:\\Music\\second.mp3\r\n"
                 b"@TAG:215,First Song \r\nC:\\Music\\first.mp3\r\n")


def main(wine_run, edit, minimal, work):
    work = pathlib.Path(work)
    work.mkdir(parents=True, exist_ok=True)
    source, target = work / "in.w7p", work / "out.w7p"
    source.write_bytes(PLAYLIST)
    target.unlink(missing_ok=True)
    run = subprocess.run([wine_run, edit, str(source), str(target)], capture_output=True, timeout=120)
    failures = []
    if run.returncode != 1:
        failures.append(f"status {run.returncode}, not 1 for the refused line")
    if run.stderr.replace(b"\r\n", b"\n") != f"{source}:5: EConvertError: '4x' is not a valid integer value\n".encode():
        failures.append(f"stderr {run.stderr!r}")
    if run.stdout.replace(b"\r\n", b"\n") != f"5 entries saved to {target}\n".encode():
        failures.append(f"stdout {run.stdout!r}")
    saved = target.read_bytes() if target.exists() else b""
    header = re.match(rb"@Brightmarrow PlayList\r\n@PlayList Info: Filter #1 W7P version 1\.0\.0\.15; Date [^\r\n]+\r\n",
                      saved)
    if not header or saved[header.end():] != SAVED_ENTRIES:
        failures.append(f"saved {saved!r}")
    back = subprocess.run([wine_run, minimal, str(target)], capture_output=True, timeout=120)
    expected = (b"-1\t \tC:\\\n-1\t \tC:\\P\\dir\\\n-1\tLive, Part Two \tD:\\Audio\\third.wav\n"
                b"-1\tsecond.mp3 \tC:\\Music\\second.mp3\n215\tFirst Song \tC:\\Music\\first.mp3\n")
    if back.returncode != 0 or back.stdout.replace(b"\r\n", b"\n") != expected:
        failures.append(f"read back: status {back.returncode}, {back.stdout!r}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
