#!/usr/bin/env python3
"""Makes the page: page.html with the module and the page's scripts inside it, in the order
given, so that the one file works opened from disk; a .wasm among them goes in as a block
of data (base64, never run), which the runner hands the module.
Usage: make_page.py PAGE PART... OUT"""
import base64
import pathlib
import sys

if len(sys.argv) < 4:
    sys.exit(__doc__)
page, *scripts, out = (pathlib.Path(a) for a in sys.argv[1:])
parts = []
for script in scripts:
    if script.suffix == ".wasm":
        data = base64.b64encode(script.read_bytes()).decode("ascii")
        parts.append(f'<script type="application/wasm" id="w7p-wasm">{data}</script>')
        continue
    text = script.read_text(encoding="utf-8")
    if "</script" in text.lower():
        sys.exit(f"{script} holds </script, which would end its script element early")
    parts.append("<script>\n" + text + "\n</script>")
html = page.read_text(encoding="utf-8")
if html.count("<!-- scripts -->") != 1:
    sys.exit(f"{page} must hold one <!-- scripts --> for the scripts")
out.write_text(html.replace("<!-- scripts -->", "\n".join(parts)), encoding="utf-8")
