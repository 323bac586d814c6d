#!/usr/bin/env python3
"""Configures a Release tree without the tests, builds its package target, unpacks the
w7p_<version>_<arch>.deb with dpkg-deb, checks what it holds and what lintian says of it, and
runs the w7p inside on the sample playlist; nothing in it, and nothing that its w7p says,
names what only a source tree has.

  check_deb.py SOURCE WORK_FOLDER VERSION
"""
import gzip
import pathlib
import re
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import tree_words  # noqa: E402

DOC = "usr/share/doc/w7p/"
MANUAL = "usr/share/man/man1/w7p.1.gz"
# Where each shell looks for the completions of a Debian package.
COMPLETIONS = {
    "bash": "usr/share/bash-completion/completions/w7p",
    "zsh": "usr/share/zsh/vendor-completions/_w7p",
    "fish": "usr/share/fish/vendor_completions.d/w7p.fish",
}
CONTENTS = {
    "usr/bin/w7p", MANUAL, *COMPLETIONS.values(),
    DOC + "README.md", DOC + "LICENSE", DOC + "copyright", DOC + "changelog.gz",
    DOC + "docs/w7p.md", DOC + "docs/format.md", DOC + "docs/hosting.md",
}
# Installed document: the tree's file it must equal.
DOCUMENTS = {"README.md": "docs/debian_readme.md", "LICENSE": "LICENSE", "docs/w7p.md": "docs/w7p.md",
             "docs/format.md": "docs/format.md", "docs/hosting.md": "docs/hosting.md"}
LINK = re.compile(r"\[[^\]]*\]\(([^)\s#]*)[^)]*\)")


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=600, **options)


def main(source, work, version):
    source, work = pathlib.Path(source), pathlib.Path(work)
    shutil.rmtree(work, ignore_errors=True)
    tree = work / "release"
    for step in (["cmake", "-S", str(source), "-B", str(tree), "-DCMAKE_BUILD_TYPE=Release", "-DW7P_TESTS=OFF"],
                 ["cmake", "--build", str(tree), "--parallel", "4", "--target", "package"]):
        made = run(step)
        if made.returncode != 0:
            print(made.stdout[-4000:], made.stderr[-4000:])
            return fail(" ".join(step) + f": status {made.returncode}")
    packages = sorted(tree.glob(f"w7p_{version}_*.deb"))
    if len(packages) != 1:
        return fail(f"expected one w7p_{version}_<arch>.deb, found {[p.name for p in packages]}")
    deb = packages[0]
    failures = []

    listing = run(["dpkg-deb", "--contents", str(deb)]).stdout.splitlines()
    files = {line.split()[-1].removeprefix("./") for line in listing if not line.startswith("d")}
    for name in sorted(CONTENTS - files):
        failures.append(f"missing from the package: {name}")
    for name in sorted(files - CONTENTS):
        failures.append(f"unexpected in the package: {name}")
    for line in listing:
        if "root/root" not in line:
            failures.append(f"not owned by root: {line}")

    fields = run(["dpkg-deb", "--field", str(deb), "Version", "Depends"]).stdout
    if f"Version: {version}\n" not in fields:
        failures.append(f"the control file's version is not {version}: {fields!r}")
    if "libc6" not in fields or "libexpat1" not in fields:
        failures.append(f"the dependencies are not the shared libraries': {fields!r}")

    unpacked = work / "unpacked"
    run(["dpkg-deb", "-x", str(deb), str(unpacked)])
    w7p = unpacked / "usr/bin/w7p"
    shown = run([str(w7p), "--version"])
    if shown.returncode != 0 or not shown.stdout.startswith(f"w7p {version}\n"):
        failures.append(f"w7p --version: status {shown.returncode}, {shown.stdout!r} {shown.stderr!r}")
    converted = run([str(w7p), "convert", str(source / "examples/sample.w7p"), "-", "--to", "m3u8", "--lf"])
    lines = converted.stdout.splitlines()
    if converted.returncode != 0 or lines[:1] != ["#EXTM3U"] or "C:\\Music\\first.mp3" not in lines:
        failures.append(f"w7p convert: status {converted.returncode}, {converted.stdout!r} {converted.stderr!r}")
    for name, tree_name in DOCUMENTS.items():
        if (unpacked / DOC / name).read_bytes() != (source / tree_name).read_bytes():
            failures.append(f"{DOC}{name} differs from the tree's {tree_name}")
    # The documents lead only to what the package holds.
    for name in DOCUMENTS:
        if not name.endswith(".md"):
            continue
        document = unpacked / DOC / name
        for target in LINK.findall(document.read_text(encoding="utf-8")):
            if target and not re.match(r"[a-z]+:", target) and not (document.parent / target).exists():
                failures.append(f"{DOC}{name} links to {target}, which the package does not hold")
    for shell, path in COMPLETIONS.items():
        printed = run([str(w7p), "completion", shell]).stdout
        if not printed or (unpacked / path).read_text() != printed:
            failures.append(f"{path} is not what the package's w7p completion {shell} prints")
    for what, data, program in installed_texts(unpacked, w7p):
        if words := tree_words.named(data, program):
            failures.append(f"{what} names {', '.join(words)}, which only a source tree has")
    linted = run(["mandoc", "-T", "lint", str(unpacked / MANUAL)])
    if linted.returncode != 0 or linted.stdout or linted.stderr:
        failures.append(f"mandoc -T lint {MANUAL}: {linted.stdout}{linted.stderr}")
    if b"License: Expat\n Permission is hereby granted" not in (unpacked / DOC / "copyright").read_bytes():
        failures.append("the copyright file does not hold the licence")

    if shutil.which("lintian"):
        said = run(["lintian", "--fail-on", "error", str(deb)])
        print(said.stdout, end="")
        if said.returncode != 0:
            failures.append(f"lintian: status {said.returncode}")
    else:
        failures.append("lintian is not installed (scripts/setup installs it)")

    for f in failures:
        print("FAIL:", f)
    print(f"{deb.name}: {len(files)} files, {deb.stat().st_size} bytes")
    return 1 if failures else 0


def installed_texts(unpacked, w7p):
    """(what, bytes, whether a program) of each file of the package, unpacked where compressed,
    and of what its w7p says."""
    for path in sorted(p for p in unpacked.rglob("*") if p.is_file()):
        data = path.read_bytes()
        yield str(path.relative_to(unpacked)), gzip.decompress(data) if path.suffix == ".gz" else data, path == w7p
    for what, data in tree_words.said_by([str(w7p)]):
        yield what, data, False


def fail(text):
    print("FAIL:", text)
    return 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
