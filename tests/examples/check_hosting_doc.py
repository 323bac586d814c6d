#!/usr/bin/env python3
"""Runs docs/hosting.md as written: its C host, saved as host.c beside a copy of include/,
the sample and the plug-in, built and run with the guide's own two commands (the build's
compiler and Wine launcher in place of theirs), on the sample with a refused line added;
and the host also built under strict warning flags.

  check_hosting_doc.py CC WINE_RUN PLUGIN_DLL SOURCE_TREE WORK_FOLDER
"""
import pathlib
import re
import shutil
import subprocess
import sys

ENTRIES = ["215\tFirst Song\tC:\\Music\\first.mp3", "-1\tsecond.mp3\tC:\\Music\\second.mp3",
           "-1\tLive, Part Two\tD:\\Audio\\third.wav", "245\tAC\\DC - T.N.T.\tE:\\Rock\\AC-DC\\tnt.flac"]


def main(cc, wine_run, dll, source, work):
    source, work = pathlib.Path(source), pathlib.Path(work)
    shutil.rmtree(work, ignore_errors=True)
    (work / "examples").mkdir(parents=True)
    shutil.copytree(source / "include", work / "include")
    shutil.copy(dll, work / "BMK_PL_W7P.dll")
    sample = (source / "examples/sample.w7p").read_bytes()
    # A refused line before the last tag line: it changes nothing.
    (work / "examples/sample.w7p").write_bytes(sample.replace(b"@TAG:245,", b"@TAG:2x,Broken\r\n@TAG:245,"))
    guide = (source / "docs/hosting.md").read_text()
    programs = re.findall(r"```c\n(.*?)```", guide, re.S)
    commands = re.findall(r"^    (i686-w64-mingw32-gcc .* host\.c .*)\n    (wine host\.exe .*)$", guide, re.M)
    if len(programs) != 1 or len(commands) != 1:
        return fail(f"the guide has {len(programs)} C programs and {len(commands)} pairs of commands, not one")
    (work / "host.c").write_text(programs[0])
    build, run_line = commands[0]
    failures = []
    built = subprocess.run([cc] + build.split()[1:], cwd=work, capture_output=True, text=True, timeout=300)
    if built.returncode != 0:
        return fail(f"{build}: {built.stderr}")
    strict = subprocess.run([cc, "-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-O2", "-Iinclude", "-c",
                             "host.c", "-o", "host.o"], cwd=work, capture_output=True, text=True, timeout=300)
    if strict.returncode != 0:
        failures.append(f"warnings: {strict.stderr}")
    run = subprocess.run([wine_run] + run_line.split()[1:], cwd=work, capture_output=True, text=True, timeout=120)
    if run.returncode != 0 or run.stdout.splitlines() != ENTRIES:
        failures.append(f"{run_line}: status {run.returncode}, {run.stdout!r}")
    if run.stderr.replace("\r\n", "\n") != "examples/sample.w7p:8: EConvertError: '2x' is not a valid integer value\n":
        failures.append(f"stderr {run.stderr!r}")
    copy = (work / "copy.w7p").read_bytes() if (work / "copy.w7p").exists() else b""
    if copy.split(b"\r\n")[2:] != sample.split(b"\r\n")[2:]:
        failures.append(f"saved {copy!r}, not the sample's entries")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


def fail(text):
    print("FAIL:", text)
    return 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
