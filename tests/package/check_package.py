#!/usr/bin/env python3
"""Makes the release zip with cpack from a built tree, unpacks it, checks what it holds, and
runs the w7p.exe inside on the sample playlist under Wine.

  check_package.py BUILD_TREE WORK_FOLDER PACKAGE_NAME WINE_RUN SAMPLE OBJDUMP
"""
import pathlib
import shutil
import subprocess
import sys
import zipfile

CONTENTS = {
    "BMK_PL_W7P.dll", "w7p.exe", "README.md", "LICENSE", "w7p.ps1",
    "include/w7p_plugin.h", "include/w7p.hpp",
    "examples/minimal_host.c", "examples/edit_playlist.c", "examples/sample.w7p",
}
SOURCE = pathlib.Path(__file__).resolve().parents[2]


def main(tree, work, name, wine_run, sample, objdump):
    work = pathlib.Path(work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    made = subprocess.run(["cpack", "--config", f"{tree}/CPackConfig.cmake", "-B", str(work)],
                          capture_output=True, text=True, timeout=600)
    zip_path = work / f"{name}.zip"
    if made.returncode != 0 or not zip_path.exists():
        print(made.stdout, made.stderr)
        return fail(f"cpack made no {zip_path.name}")
    failures = []
    with zipfile.ZipFile(zip_path) as z:
        names = {n for n in z.namelist() if not n.endswith("/")}
        z.extractall(work / "unpacked")
    listed = {n[len(name) + 1:] if n.startswith(name + "/") else "(outside the top folder) " + n for n in names}
    for n in sorted(listed - CONTENTS):
        failures.append(f"unexpected in the package: {n}")
    for n in sorted(CONTENTS - listed):
        failures.append(f"missing from the package: {n}")
    top = work / "unpacked" / name
    for built, packed in (("bin/BMK_PL_W7P.dll", "BMK_PL_W7P.dll"), ("bin/w7p.exe", "w7p.exe")):
        if not (top / packed).exists():
            continue
        sections = subprocess.run([objdump, "-h", str(top / packed)], capture_output=True, text=True).stdout
        if ".debug_" in sections:
            failures.append(f"{packed} is not stripped")
        if (top / packed).stat().st_size >= (pathlib.Path(tree) / built).stat().st_size and ".debug_" in \
                subprocess.run([objdump, "-h", f"{tree}/{built}"], capture_output=True, text=True).stdout:
            failures.append(f"{packed} is no smaller than the build with debug information")
    for n in ("README.md", "LICENSE", "include/w7p_plugin.h", "examples/sample.w7p"):
        if (top / n).exists() and (top / n).read_bytes() != (SOURCE / n).read_bytes():
            failures.append(f"{n} differs from the tree's")
    if (top / "LICENSE").exists() and b"Copyright (c) 2026 W7P Plugin Authors" not in (top / "LICENSE").read_bytes():
        failures.append("LICENSE lacks the copyright line")
    if (top / "w7p.exe").exists():
        run = subprocess.run([wine_run, str(top / "w7p.exe"), "list", "--json", sample], capture_output=True,
                             timeout=120)
        lines = run.stdout.decode().splitlines()
        if run.returncode != 0 or len(lines) != 4 or '"C:\\\\Music\\\\first.mp3"' not in lines[0]:
            failures.append(f"w7p.exe list: status {run.returncode}, {run.stdout!r} {run.stderr!r}")
    if (top / "w7p.ps1").exists() and b"Register-ArgumentCompleter -Native -CommandName 'w7p', 'w7p.exe'" \
            not in (top / "w7p.ps1").read_bytes():
        failures.append("w7p.ps1 registers no completion for w7p")
    for f in failures:
        print("FAIL:", f)
    print(f"{zip_path.name}: {len(names)} files, {zip_path.stat().st_size} bytes")
    return 1 if failures else 0


def fail(text):
    print("FAIL:", text)
    return 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
