#!/usr/bin/env python3
"""Makes the release zip with cpack from a built tree, unpacks it and checks what it holds:
the list of files, the stripped plug-in beside the whole one, the README written for the
package; runs the w7p.exe inside on the sample under Wine; and builds both examples from
the unpacked zip alone, with the commands its README gives, and runs them on the plug-in
inside. Nothing in it, and nothing that its w7p.exe says, names what only a source tree has.

  check_package.py BUILD_TREE WORK_FOLDER PACKAGE_NAME WINE_RUN OBJDUMP CC CXX
"""
import pathlib
import re
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import tree_words  # noqa: E402

CONTENTS = {
    "BMK_PL_W7P.dll", "BMK_PL_W7P.dll.debug", "w7p.exe", "README.md", "LICENSE", "w7p.ps1",
    "include/w7p_plugin.h", "include/w7p.hpp",
    "examples/minimal_host.c", "examples/edit_playlist.cpp", "examples/sample.w7p",
    "docs/hosting.md",
}
# Packed file: the tree's file it must equal.
COPIES = {
    "README.md": "docs/package_readme.md", "LICENSE": "LICENSE", "include/w7p_plugin.h": "include/w7p_plugin.h",
    "include/w7p.hpp": "include/w7p.hpp", "examples/minimal_host.c": "examples/minimal_host.c",
    "examples/edit_playlist.cpp": "examples/edit_playlist.cpp", "examples/sample.w7p": "examples/sample.w7p",
    "docs/hosting.md": "docs/hosting.md",
}
SOURCE = pathlib.Path(__file__).resolve().parents[2]
SAMPLE_ENTRIES = ["215\tFirst Song\tC:\\Music\\first.mp3", "-1\tsecond.mp3\tC:\\Music\\second.mp3",
                  "-1\tLive, Part Two\tD:\\Audio\\third.wav", "245\tAC\\DC - T.N.T.\tE:\\Rock\\AC-DC\\tnt.flac"]


def sections(objdump, path):
    return subprocess.run([objdump, "-h", str(path)], capture_output=True, text=True).stdout


def main(tree, work, name, wine_run, objdump, cc, cxx):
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
    for packed, tree_file in COPIES.items():
        if (top / packed).exists() and (top / packed).read_bytes() != (SOURCE / tree_file).read_bytes():
            failures.append(f"{packed} differs from the tree's {tree_file}")

    stripped, whole = top / "BMK_PL_W7P.dll", top / "BMK_PL_W7P.dll.debug"
    for packed in ("BMK_PL_W7P.dll", "w7p.exe"):
        if (top / packed).exists() and ".debug_" in sections(objdump, top / packed):
            failures.append(f"{packed} is not stripped")
    if whole.exists():
        if ".debug_info" not in sections(objdump, whole):
            failures.append("BMK_PL_W7P.dll.debug has no debug information")
        if whole.read_bytes() != (pathlib.Path(tree) / "bin/BMK_PL_W7P.dll").read_bytes():
            failures.append("BMK_PL_W7P.dll.debug is not the DLL that was built")
        if stripped.exists() and stripped.stat().st_size * 2 > whole.stat().st_size:
            failures.append("the stripped DLL is not much smaller than the whole one")

    readme = (top / "README.md").read_text() if (top / "README.md").exists() else ""
    for n in sorted(CONTENTS - {"README.md"}):
        if f"`{n}`" not in readme:
            failures.append(f"the README does not say what {n} is")
    for pointer in ("scripts/", "tests/", "build/", "CMakeLists"):
        if pointer in readme:
            failures.append(f"the README points to {pointer}, which the package does not hold")

    if (top / "w7p.exe").exists():
        run = subprocess.run([wine_run, str(top / "w7p.exe"), "list", "--json", str(top / "examples/sample.w7p")],
                             capture_output=True, timeout=120)
        lines = run.stdout.decode().splitlines()
        if run.returncode != 0 or len(lines) != 4 or '"C:\\\\Music\\\\first.mp3"' not in lines[0]:
            failures.append(f"w7p.exe list: status {run.returncode}, {run.stdout!r} {run.stderr!r}")
    for what, data, program in installed_texts(top, wine_run):
        if words := tree_words.named(data, program):
            failures.append(f"{what} names {', '.join(words)}, which only a source tree has")
    if (top / "w7p.ps1").exists() and b"Register-ArgumentCompleter -Native -CommandName 'w7p', 'w7p.exe'" \
            not in (top / "w7p.ps1").read_bytes():
        failures.append("w7p.ps1 registers no completion for w7p")

    # The README's build commands, run in the unpacked folder with this build's compilers.
    commands = re.findall(r"^    (i686-w64-mingw32-(gcc|g\+\+) .*)$", readme, re.M)
    if len(commands) != 2:
        failures.append(f"the README gives {len(commands)} build commands, not one for each example")
    for command, tool in commands:
        words = command.split()
        words[0] = cc if tool == "gcc" else cxx
        build = subprocess.run(words, cwd=top, capture_output=True, text=True, timeout=300)
        if build.returncode != 0:
            failures.append(f"{command}: status {build.returncode}\n{build.stderr}")
    if (top / "minimal_host.exe").exists():
        run = subprocess.run([wine_run, str(top / "minimal_host.exe"), "examples/sample.w7p"], cwd=top,
                             capture_output=True, text=True, timeout=120)
        if run.returncode != 0 or run.stdout.splitlines() != SAMPLE_ENTRIES:
            failures.append(f"minimal_host: status {run.returncode}, {run.stdout!r} {run.stderr!r}")
    if (top / "edit_playlist.exe").exists():
        run = subprocess.run([wine_run, str(top / "edit_playlist.exe"), "examples/sample.w7p", "reversed.w7p"], cwd=top,
                             capture_output=True, text=True, timeout=120)
        saved = (top / "reversed.w7p").read_bytes() if (top / "reversed.w7p").exists() else b""
        if run.returncode != 0 or run.stdout.splitlines() != SAMPLE_ENTRIES[::-1] or \
                not saved.endswith(b"@TAG:215,First Song \r\nC:\\Music\\first.mp3\r\n"):
            failures.append(f"edit_playlist: status {run.returncode}, {run.stdout!r} {run.stderr!r} {saved!r}")
    for f in failures:
        print("FAIL:", f)
    print(f"{zip_path.name}: {len(names)} files, {zip_path.stat().st_size} bytes; "
          f"BMK_PL_W7P.dll {stripped.stat().st_size if stripped.exists() else 0} bytes, "
          f"BMK_PL_W7P.dll.debug {whole.stat().st_size if whole.exists() else 0} bytes")
    return 1 if failures else 0


def installed_texts(top, wine_run):
    """(what, bytes, whether a program) of each file of the package, and of what its w7p.exe says."""
    for path in sorted(p for p in top.rglob("*") if p.is_file()):
        yield str(path.relative_to(top)), path.read_bytes(), path.suffix in (".exe", ".dll", ".debug")
    if (top / "w7p.exe").exists():
        for what, data in tree_words.said_by([wine_run, str(top / "w7p.exe")]):
            yield what, data, False


def fail(text):
    print("FAIL:", text)
    return 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
