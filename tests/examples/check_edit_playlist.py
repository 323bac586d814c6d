#!/usr/bin/env python3
"""Runs examples/edit_playlist.cpp under Wine on a playlist with a refused line in the middle,
checks what it printed and saved, reads that back with examples/minimal_host.c, has
minimal_host read the playlist itself, and runs edit_playlist once where no plug-in is to be
found.

  check_edit_playlist.py WINE_RUN EDIT_PLAYLIST_EXE MINIMAL_HOST_EXE WORK_FOLDER
"""
import pathlib
import re
import shutil
import subprocess
import sys

PLAYLIST = (b"@Brightmarrow PlayList\r\n"
            b"@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21.12.2024 10:30:05\r\n"
            b"@TAG:215,First Song \r\n"
            b"C:\\Music\\first.mp3\r\n"
            b"@TAG:4x,Broken \r\n"          # refused: the line changes nothing
            b"C:\\Music\\second.mp3\n"      # lines may end in LF alone
            b"@TAG:-1,Live, Part Two \r\n"
            b"D:\\Audio\\third.wav\r\n"
            b"C:\\P\\dir\\\r\n"             # an empty title made from the path, twice
            b"C:\\")

# Reversed; tagged entries keep their tag lines, untagged ones get none.
SAVED_ENTRIES = (b"C:\\\r\n"
                 b"C:\\P\\dir\\\r\n"
                 b"@TAG:-1,Live, Part Two \r\nD:\\Audio\\third.wav\r\n"
                 b"C:\\Music\\second.mp3\r\n"
                 b"@TAG:215,First Song \r\nC:\\Music\\first.mp3\r\n")
# Duration, title without the tag space, path: as edit_playlist prints them and minimal_host reads them back.
ENTRIES = (b"-1\t\tC:\\\n-1\t\tC:\\P\\dir\\\n-1\tLive, Part Two\tD:\\Audio\\third.wav\n"
           b"-1\tsecond.mp3\tC:\\Music\\second.mp3\n215\tFirst Song\tC:\\Music\\first.mp3\n")


def lf(text):
    return text.replace(b"\r\n", b"\n")


def main(wine_run, edit, minimal, work):
    work = pathlib.Path(work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    source, target = work / "in.w7p", work / "out.w7p"
    source.write_bytes(PLAYLIST)
    run = subprocess.run([wine_run, edit, str(source), str(target)], capture_output=True, timeout=120)
    failures = []
    if run.returncode != 0:
        failures.append(f"status {run.returncode}")
    if lf(run.stderr) != f"{source}: line 5: EConvertError: '4x' is not a valid integer value\n".encode():
        failures.append(f"stderr {run.stderr!r}")
    if lf(run.stdout) != ENTRIES:
        failures.append(f"stdout {run.stdout!r}")
    saved = target.read_bytes() if target.exists() else b""
    header = re.match(rb"@Brightmarrow PlayList\r\n@PlayList Info: Filter #1 W7P version 1\.0\.0\.15; Date [^\r\n]+\r\n",
                      saved)
    if not header or saved[header.end():] != SAVED_ENTRIES:
        failures.append(f"saved {saved!r}")
    back = subprocess.run([wine_run, minimal, str(target)], capture_output=True, timeout=120)
    if back.returncode != 0 or lf(back.stdout) != ENTRIES:
        failures.append(f"read back: status {back.returncode}, {back.stdout!r}")

    # minimal_host on the playlist itself: the refused line reported, every entry printed, status 1.
    run = subprocess.run([wine_run, minimal, str(source)], capture_output=True, timeout=120)
    forward = b"".join(line + b"\n" for line in reversed(ENTRIES.splitlines()))
    if run.returncode != 1 or lf(run.stdout) != forward or \
            lf(run.stderr) != f"{source}:5: EConvertError: '4x' is not a valid integer value\n".encode():
        failures.append(f"minimal_host on the playlist: status {run.returncode}, {run.stdout!r} {run.stderr!r}")

    # Alone in a folder, without the plug-in: a message that names the file, status 2.
    alone = work / "alone"
    alone.mkdir()
    shutil.copy(edit, alone / "edit_playlist.exe")
    run = subprocess.run([wine_run, str(alone / "edit_playlist.exe"), str(source), str(target)], cwd=alone,
                         capture_output=True, timeout=120)
    if run.returncode != 2 or not lf(run.stderr).startswith(b"cannot load BMK_PL_W7P.dll: ") or run.stdout:
        failures.append(f"without the plug-in: status {run.returncode}, {run.stderr!r}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
