#!/usr/bin/env python3
"""Every link between the project's documents leads somewhere: the file exists, and the
heading that a #fragment names is in it.

  check_links.py SOURCE
"""
import pathlib
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")


def anchors(path):
    """The fragments that GitHub makes of a Markdown file's headings."""
    found = set()
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("#"):
            title = line.lstrip("#").strip().lower()
            found.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return found


def main(source):
    source = pathlib.Path(source)
    documents = [source / "README.md", *sorted((source / "docs").glob("*.md"))]
    documents += [p for p in (source / "CONTRIBUTING.md", source / "bench/README.md", source / "fuzz/README.md")
                  if p.exists()]
    failures = []
    for document in documents:
        text = re.sub(r"```.*?```", "", document.read_text(encoding="utf-8"), flags=re.S)
        for target in LINK.findall(text):
            if re.match(r"[a-z]+:", target):
                continue
            name, _, fragment = target.partition("#")
            path = (document.parent / name).resolve() if name else document
            where = f"{document.relative_to(source)}: {target}"
            if not path.exists():
                failures.append(f"{where}: no such file")
            elif fragment and path.suffix == ".md" and fragment not in anchors(path):
                failures.append(f"{where}: no such heading")
    for f in failures:
        print("FAIL:", f)
    print(f"{len(documents)} documents")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
