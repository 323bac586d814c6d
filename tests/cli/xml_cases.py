#!/usr/bin/env python3
"""The XML readers' cases that every program answers alike: the native w7p and the Windows
program (both_programs_tests.py, Xml) and the page's module (tests/web/xml_cases_test.js),
each running `list --json FILE` (of a library, .xml, its first playlist) in the locale
en_US.UTF-8 (ANSI code page 1252).

  xml_cases.py --json     the cases as JSON, the files' bytes in base64, for the page's test

Each case: (what, file name, its bytes, status, what it gives): the (path, title or None when
untagged, duration) of each entry listed and the warnings, word for word; or, for a file
refused, the message alone.
"""
import base64
import json
import sys

OK, WARNED, FAILED = 0, 1, 2

PLIST_TYPE = ('<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
              '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n')
UNDEFINED = "the XML is not well-formed (a reference to an undefined entity); nothing read"


def declared(encoding, quote='"'):
    return f"<?xml version={quote}1.0{quote} encoding={quote}{encoding}{quote}?>\n"


def wpl(*sources, head="", attributes=""):
    media = "".join(f'<media src="{s}"{attributes}/>\n' for s in sources)
    return f'{head}<smil>\n<body><seq>\n{media}</seq></body></smil>\n'


def xspf(location, title, head=""):
    return (f'{head}<playlist version="1" xmlns="http://xspf.org/ns/0/"><trackList>\n'
            f"<track><location>{location}</location><title>{title}</title></track>\n</trackList></playlist>\n")


def b4s(playstring, name, head=""):
    return (f'{head}<WinampXML><playlist num_entries="1" label="x">\n'
            f'<entry Playstring="{playstring}"><Name>{name}</Name></entry>\n</playlist></WinampXML>\n')


def asx(ref, title, head=""):
    return f'{head}<asx version="3.0">\n<entry><title>{title}</title><ref href="{ref}"/></entry>\n</asx>\n'


def library(name, location, head=PLIST_TYPE, in_track="", version="1.0"):
    return (f'{head}<plist version="{version}"><dict>\n<key>Tracks</key><dict>\n'
            f"<key>1</key><dict><key>Track ID</key><integer>1</integer><key>Name</key><string>{name}</string>\n"
            f"{in_track}<key>Location</key><string>{location}</string></dict>\n</dict>\n"
            "<key>Playlists</key><array><dict><key>Name</key><string>Mine</string><key>Playlist Items</key>\n"
            "<array><dict><key>Track ID</key><integer>1</integer></dict></array></dict></array>\n</dict></plist>\n")


def not_read(file, encoding):
    return (f"w7p: {file}: encoding {encoding} is not read (its XML declaration names it; w7p reads XML in UTF-8, "
            "UTF-16 and the code pages that --codepage takes)\n")


CASES = [
    # An entity that nothing defines, in an attribute as in text.
    ("WPL: an entity in a path", "in.wpl", wpl("C:\\Music\\AC&DC;\\song.mp3", head='<!DOCTYPE smil SYSTEM "wpl.dtd">\n'),
     WARNED, ([], [f"in.wpl:4: {UNDEFINED}"])),
    ("WPL: an entity in a title", "in.wpl",
     wpl("C:\\a.mp3", head='<!DOCTYPE smil SYSTEM "wpl.dtd">\n', attributes=' trackTitle="T&y;itle"'),
     WARNED, ([], [f"in.wpl:4: {UNDEFINED}"])),
    ("WPL: an entity without a document type", "in.wpl", wpl("C:\\AC&DC;\\a.mp3"),
     WARNED, ([], ["in.wpl:3: the XML is not well-formed (undefined entity); nothing read"])),
    ("WPL: XML's own references in a path", "in.wpl",
     wpl("C:\\R&amp;B&#38;&#x26;&apos;&quot;.mp3", head='<!DOCTYPE smil SYSTEM "wpl.dtd">\n'),
     OK, ([("C:\\R&B&&'\".mp3", None, None)], [])),
    ("B4S: an entity in a Playstring", "in.b4s", b4s("file:C:\\a&x;b.mp3", "A", head='<!DOCTYPE WinampXML SYSTEM "b.dtd">\n'),
     WARNED, ([], [f"in.b4s:3: {UNDEFINED}"])),
    ("XSPF: an entity in an attribute", "in.xspf",
     xspf("C:\\a.mp3", "A", head='<!DOCTYPE playlist SYSTEM "x.dtd">\n').replace("<track>", '<track a="&b;">'),
     WARNED, ([], [f"in.xspf:3: {UNDEFINED}"])),
    ("library: an entity in an attribute", "in.xml", library("One", "file:///C:/a.mp3", version="&v;"),
     FAILED, "w7p: in.xml: the XML is not well-formed at line 2 (a reference to an undefined entity); "
             "no iTunes or Music library\n"),
    ("ASX: what begins no reference is text, in an attribute as in text", "in.asx",
     asx("C:\\AC&DC;\\a.mp3", "AC&DC;", head='<!DOCTYPE asx SYSTEM "a.dtd">\n'),
     OK, ([("C:\\AC&DC;\\a.mp3", "AC&DC;", None)], [])),
    # Frames kept whatever closes.
    ("library: a <plist/> in a track's dict", "in.xml",
     library("One", "file:///C:/a.mp3", in_track="<key>Comments</key><plist/>\n"),
     WARNED, ([("C:\\a.mp3", "One", None)],
              ["in.xml:5: a <plist> inside the property list, where it has no place; passed over"])),
    ("library: a dict inside a value", "in.xml",
     library("One", "file:///C:/a.mp3", in_track="<key>Comments</key><string>a<dict><key>b</key></dict>c</string>\n"),
     WARNED, ([("C:\\a.mp3", "One", None)],
              ["in.xml:5: a <dict> inside a key or value, where it has no place; passed over"])),
    ("ASX: end tags of what is not open", "in.asx",
     asx("C:\\a.mp3", "A</dict></ref>").replace("<entry>", "</dict></entry><entry>"),
     OK, ([("C:\\a.mp3", "A", None)], [])),
    # The encoding that the declaration names.
    ("WPL in ISO-8859-1", "in.wpl", wpl("C:\\Music\\Café.mp3", head=declared("ISO-8859-1")).encode("latin-1"),
     OK, ([("C:\\Music\\Café.mp3", None, None)], [])),
    ("XSPF in windows-1251, in single quotes", "in.xspf",
     xspf("file:///C:/Музыка/кино.mp3", "Кино", head=declared("windows-1251", "'")).encode("cp1251"),
     OK, ([("C:\\Музыка\\кино.mp3", "Кино", None)], [])),
    ("B4S in windows-1252", "in.b4s", b4s("file:C:\\Noël.mp3", "“Noël”", head=declared("windows-1252")).encode("cp1252"),
     OK, ([("C:\\Noël.mp3", "“Noël”", None)], [])),
    ("library in ISO-8859-15", "in.xml",
     library("5 €", "file:///C:/a.mp3", head=declared("ISO-8859-15") + PLIST_TYPE).encode("iso-8859-15"),
     OK, ([("C:\\a.mp3", "5 €", None)], [])),
    ("ASX in windows-1251: the declaration, not the ANSI code page", "in.asx",
     asx("C:\\Музыка\\кино.mp3", "Кино", head=declared("windows-1251")).encode("cp1251"),
     OK, ([("C:\\Музыка\\кино.mp3", "Кино", None)], [])),
    ("ASX without a declaration: the ANSI code page", "in.asx", asx("C:\\Café.mp3", "Café").encode("cp1252"),
     OK, ([("C:\\Café.mp3", "Café", None)], [])),
    ("WPL in Shift_JIS", "in.wpl", wpl("C:\\日本\\表.mp3", head=declared("Shift_JIS")).encode("shift_jis"),
     OK, ([("C:\\日本\\表.mp3", None, None)], [])),
    ("XSPF in KOI8-R", "in.xspf", xspf("C:\\Кино.mp3", "Кино", head=declared("koi8-r")).encode("koi8-r"),
     OK, ([("C:\\Кино.mp3", "Кино", None)], [])),
    ("WPL in windows-1252, with a byte that is no text in it", "in.wpl",
     wpl("C:\\a\x81b.mp3", head=declared("windows-1252")).encode("latin-1"),
     WARNED, ([("C:\\a\ufffdb.mp3", None, None)],
              ["in.wpl: the text holds bytes that are no text in code page 1252, which its XML declaration names; "
               "read as replacement characters"])),
    ("a UTF-8 byte-order mark wins over the declaration", "in.wpl",
     b"\xef\xbb\xbf" + wpl("C:\\Café.mp3", head=declared("ISO-8859-1")).encode(),
     OK, ([("C:\\Café.mp3", None, None)], [])),
    ("UTF-16 named in a text that is none is read as UTF-8", "in.wpl",
     wpl("C:\\Café.mp3", head=declared("UTF-16")).encode(), OK, ([("C:\\Café.mp3", None, None)], [])),
    ("US-ASCII", "in.xspf", xspf("C:\\a.mp3", "A", head=declared("US-ASCII")).encode(), OK, ([("C:\\a.mp3", "A", None)], [])),
    ("WPL in ISO-2022-JP, which w7p does not read", "in.wpl", wpl("C:\\a.mp3", head=declared("ISO-2022-JP")).encode(),
     FAILED, not_read("in.wpl", "ISO-2022-JP")),
    ("ASX in EBCDIC, which keeps no ASCII", "in.asx", asx("C:\\a.mp3", "A", head=declared("IBM037")).encode(),
     FAILED, not_read("in.asx", "IBM037")),
    ("the library in EUC-JP", "in.xml", library("A", "file:///C:/a.mp3", head=declared("EUC-JP") + PLIST_TYPE).encode(),
     FAILED, not_read("in.xml", "EUC-JP")),
]


def arguments(file):
    """What lists the case's file."""
    return ["list", "--json", *(["--playlist", "1"] if file.endswith(".xml") else []), file]


def case_bytes(data):
    return data if isinstance(data, bytes) else data.encode()


if __name__ == "__main__":
    if sys.argv[1:] != ["--json"]:
        sys.exit(__doc__)
    json.dump([{"what": what, "file": file, "arguments": arguments(file), "bytes": base64.b64encode(case_bytes(data)).decode(), "status": status,
                "gives": gives} for what, file, data, status, gives in CASES], sys.stdout, ensure_ascii=False)
