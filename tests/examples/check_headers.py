#!/usr/bin/env python3
"""Compiles the public headers as player authors do: warning-free under strict flags in C99
and C++17, and refused with a sentence of their own for an older language or a target
other than 32-bit x86.

  check_headers.py CC CXX NATIVE_CC SOURCE_TREE WORK_FOLDER
"""
import pathlib
import subprocess
import sys

STRICT_C = ["-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-O2"]
STRICT_CXX = ["-std=c++17", "-Wall", "-Wextra", "-pedantic", "-Wold-style-cast", "-Wuseless-cast", "-Werror", "-O2"]


def main(cc, cxx, native_cc, source, work):
    source, work = pathlib.Path(source), pathlib.Path(work)
    work.mkdir(parents=True, exist_ok=True)
    helpers, minimal, edit = (source / "tests/examples/every_helper.c", source / "examples/minimal_host.c",
                              source / "examples/edit_playlist.cpp")
    # (what, compiler and flags, file, None for a clean build or the sentence it must refuse with)
    cases = [
        ("every helper in C99", [cc] + STRICT_C, helpers, None),
        ("minimal_host.c in C99", [cc] + STRICT_C, minimal, None),
        ("every helper in C++17", [cxx, "-x", "c++"] + STRICT_CXX, helpers, None),
        ("edit_playlist.cpp in C++17", [cxx] + STRICT_CXX, edit, None),
        ("C89", [cc, "-std=c89"], helpers, "w7p_plugin.h needs C99 or later"),
        ("C++14", [cxx, "-x", "c++", "-std=c++14"], helpers, "w7p.hpp needs C++17 or later"),
        ("a 64-bit target", [native_cc, "-std=c99"], helpers, "is for 32-bit x86 Windows targets only"),
    ]
    failures = []
    for what, command, file, refusal in cases:
        run = subprocess.run(command + ["-I", str(source / "include"), "-c", str(file), "-o", str(work / "out.o")],
                             capture_output=True, text=True, timeout=300)
        if refusal is None and (run.returncode != 0 or run.stderr):
            failures.append(f"{what}: status {run.returncode}\n{run.stderr}")
        if refusal is not None and (run.returncode == 0 or "#error" not in run.stderr or refusal not in run.stderr):
            failures.append(f"{what}: not refused with \"{refusal}\"\n{run.stderr}")
    for f in failures:
        print("FAIL:", f)
    print(f"{len(cases)} cases, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
