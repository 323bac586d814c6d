#!/usr/bin/env python3
"""The users' manual names the code pages that w7p converts, and no other: the paragraph of
docs/w7p.md that starts "w7p converts UTF-8" holds the numbers that w7p --describe gives,
written one by one, as "A to B" for a run of them, or in parentheses after a page's name.

  check_code_pages.py W7P MANUAL
"""
import json
import re
import subprocess
import sys


def numbers_named(paragraph):
    """The code pages of the paragraph, up to the sentence that names those refused."""
    taken = re.sub(r"ISO 8859", "ISO", paragraph.split("Any other")[0])
    found = set()
    for first, last in re.findall(r"\b(\d{3,5})(?: to (\d{3,5}))?\b", taken):
        found.update(range(int(first), int(last or first) + 1))
    return found


def main(w7p, manual):
    described = json.loads(subprocess.run([w7p, "--describe"], capture_output=True, check=True).stdout)
    wanted = {page["number"] for page in described["codePages"]}
    text = open(manual, encoding="utf-8").read()
    paragraphs = [p for p in text.split("\n\n") if p.startswith("w7p converts UTF-8")]
    if len(paragraphs) != 1:
        print(f"{manual}: no one paragraph that starts \"w7p converts UTF-8\"")
        return 1
    named = numbers_named(paragraphs[0].replace("\n", " "))
    failures = [f"{manual} does not name code page {cp}, which w7p converts" for cp in sorted(wanted - named)]
    failures += [f"{manual} names code page {cp}, which w7p does not convert" for cp in sorted(named - wanted)]
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
