#!/usr/bin/env python3
"""The release's page as a user unpacks it: w7p-<version>-web.zip holds the page and its
README, and the page is the one that the browser test opens; neither, nor the module inside
the page, names what only a source tree has.

  check_package.py ZIP PAGE
"""
import base64
import pathlib
import re
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import tree_words  # noqa: E402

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
    # The module's WebAssembly travels in the page as base64, in a block of data; its messages are in it.
    html = z.read("w7p.html")
    modules = [base64.b64decode(m) for m in re.findall(rb'<script type="application/wasm" id="w7p-wasm">([A-Za-z0-9+/=]+)</script>', html)]
    if not modules:
        sys.exit("w7p.html holds no module")
    for what, data, program in [("README.txt", readme.encode(), False), ("w7p.html", html, False),
                                *(("the module in w7p.html", m, True) for m in modules)]:
        if words := tree_words.named(data, program):
            sys.exit(f"{what} names {', '.join(words)}, which only a source tree has")
    if "@" in readme or "M3U8, PLS" not in readme:
        sys.exit("README.txt does not name the formats")
print(f"{package.name}: the page and its README")
