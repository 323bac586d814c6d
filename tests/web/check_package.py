#!/usr/bin/env python3
"""The release's page as a user unpacks it: w7p-<version>-web.zip holds the page and its
README, and the page is the one that the browser test opens.

  check_package.py ZIP PAGE
"""
import pathlib
import sys
import zipfile

if len(sys.argv) != 3:
    sys.exit(__doc__)
package, page = (pathlib.Path(a) for a in sys.argv[1:])
with zipfile.ZipFile(package) as z:
    names = sorted(z.namelist())
    if names != ["README.txt", "w7p.html"]:
        sys.exit(f"{package.name} holds {names}, not README.txt and w7p.html")
    if z.read("w7p.html") != page.read_bytes():
        sys.exit(f"the w7p.html in {package.name} is not {page}")
    readme = z.read("README.txt").decode("utf-8")
    if "open w7p.html" not in readme:
        sys.exit("README.txt does not say how to open the page")
    if "@" in readme or "M3U8, PLS" not in readme:
        sys.exit("README.txt does not name the formats")
print(f"{package.name}: the page and its README")
