#!/usr/bin/env python3
"""Makes the page: page.html with the module and the page's scripts inside it, in the order
given, so that the one file works opened from disk. Usage: make_page.py PAGE SCRIPT... OUT"""
import pathlib
import sys

if len(sys.argv) < 4:
    sys.exit(__doc__)
page, *scripts, out = (pathlib.Path(a) for a in sys.argv[1:])
parts = []
for script in scripts:
    text = script.read_text(encoding="utf-8")
    if "</script" in text.lower():
        sys.exit(f"{script} holds </script, which would end its script element early")
    parts.append("<script>\n" + text + "\n</script>")
html = page.read_text(encoding="utf-8")
if html.count("<!-- scripts -->") != 1:
    sys.exit(f"{page} must hold one <!-- scripts --> for the scripts")
out.write_text(html.replace("<!-- scripts -->", "\n".join(parts)), encoding="utf-8")
