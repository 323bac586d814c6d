#!/usr/bin/env python3
"""Files that w7p reads whole, in part or not at all, one table for every program: the native
w7p and the Windows one (both_programs_tests.py, group Reading) and the page's module
(tests/web/read_cases_test.js, which takes the table as this script writes it out).

  read_cases.py FOLDER     the table into FOLDER/cases.json, each file's bytes in base64

Each row: what it shows, the file's name, its bytes, and what `w7p list --json FILE` gives:
the status, standard error, and the path of each entry (for a library, the name of each
playlist). `w7p convert FILE out.m3u8` of what is no library (which converts a playlist at a
time) gives the same status, and writes no file where nothing was read.
"""
import base64
import json
import pathlib
import sys

XSPF_HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n<playlist version="1" xmlns="http://xspf.org/ns/0/">\n'


def xspf(body):
    return (XSPF_HEAD + body).encode()


def library(tracks, rest):
    """A library's text: its Tracks (id, location) a line each, from line 3, then rest."""
    lines = "".join(f"<key>{i}</key><dict><key>Track ID</key><integer>{i}</integer>"
                    f"<key>Location</key><string>file:///C:/{name}</string></dict>\n" for i, name in tracks)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>Tracks</key><dict>\n' +
            lines + rest).encode()


PLAYLIST_P = ("</dict><key>Playlists</key><array><dict><key>Name</key><string>P</string>"
              "<key>Playlist Items</key><array><dict><key>Track ID</key><integer>7</integer></dict></array>"
              "</dict></array></dict></plist>\n")
# A picture and an archive under a playlist's name: binary data from their first bytes on.
PNG = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x06\x00\x00\x00"
ZIP = b"PK\x03\x04\x14\x00\x00\x00\x08\x00" + bytes(range(1, 40))
# Text of more than the 8 KB that tell binary data.
LONG_COMMENT = ";" + "x" * 8200 + "\r\n"


def binary(name, byte):
    return f"w7p: {name}: not read: it holds a zero byte (byte {byte}), which no text does: binary data, no playlist\n"


def not_read(name, why):
    return f"w7p: {name}: not read: {why}\n"


CASES = [
    # what, file, bytes, status, stderr, paths (or a library's playlists)
    ("a picture", "cover.m3u", PNG, 2, binary("cover.m3u", 9), []),
    ("an archive, as W7P", "songs.w7p", ZIP, 2, binary("songs.w7p", 6), []),
    ("a zero byte after the entries", "cut.m3u", b"#EXTM3U\r\nC:\\a.mp3\r\n\0\0\0\0", 2, binary("cut.m3u", 20), []),
    ("a zero byte beyond the first 8 KB", "long.pls",
     b"[playlist]\r\nFile1=C:\\a.mp3\r\n" + LONG_COMMENT.encode() + b";\0\r\n", 0, "", ["C:\\a.mp3"]),
    ("UTF-16 with its byte-order mark", "notepad.m3u",
     "\ufeff#EXTM3U\r\nC:\\Café.mp3\r\n".encode("utf-16-le"), 0, "", ["C:\\Café.mp3"]),
    ("UTF-16 without one, told by its first '<'", "wide.asx",
     '<asx version="3.0"><entry><ref href="C:\\Café.mp3"/></entry></asx>'.encode("utf-16-le"), 0, "",
     ["C:\\Café.mp3"]),
    ("UTF-16 big-endian without one", "wide.b4s",
     '<WinampXML><playlist><entry Playstring="file:C:\\Café.mp3"/></playlist></WinampXML>'.encode("utf-16-be"),
     0, "", ["C:\\Café.mp3"]),
    ("a zero character in UTF-16", "zero.m3u8", "\ufeffC:\\a.mp3\r\n\0".encode("utf-16-le"), 2,
     "w7p: zero.m3u8: not read: the UTF-16 LE text holds a zero character (byte 23), which no text does: "
     "binary data, no playlist\n", []),
    ("UTF-32, whose mark begins with UTF-16's", "wide.xspf", b"\xff\xfe\0\0" + "<playlist/>".encode("utf-32-le"), 2, "w7p: wide.xspf: not read: the UTF-16 LE text holds a zero character (byte 3), which no text does: "
        "binary data, no playlist\n", []),
    ("an M3U as XSPF", "m3u.xspf", b"#EXTM3U\r\nC:\\a.mp3\r\n", 2,
     not_read("m3u.xspf", "the XML is not well-formed at line 1 (syntax error)"), []),
    ("an empty XSPF file", "empty.xspf", b"", 2,
     not_read("empty.xspf", "the XML is not well-formed at line 1 (no element found)"), []),
    ("XSPF cut before its first track ends", "cut.xspf", xspf("<trackList>\n<track><location>C:\\a.mp3</loc"), 2,
     not_read("cut.xspf", "the XML is not well-formed at line 4 (unclosed token)"), []),
    ("XSPF cut after its first track", "half.xspf",
     xspf("<trackList>\n<track><location>C:\\a.mp3</location></track>\n<track><location>C:\\b"), 1,
     "half.xspf:5: the XML is not well-formed (no element found); read up to here\n", ["C:\\a.mp3"]),
    ("XSPF with definitions of its own", "dtd.xspf",
     b'<!DOCTYPE playlist [<!ENTITY a "C:\\a.mp3">]>\n' + xspf("<trackList><track><location>&a;</location></track>"
                                                                "</trackList></playlist>"), 2,
     not_read("dtd.xspf", "the XML is not well-formed at line 1 (a document type declaration with definitions of "
                          "its own, which a playlist has no use for)"), []),
    ("XSPF without a trackList", "bare.xspf", xspf("<title>Mix</title></playlist>"), 2,
     not_read("bare.xspf", "the playlist has no <trackList>"), []),
    ("XSPF with an empty trackList, an empty playlist", "none.xspf", xspf("<trackList/></playlist>"), 0, "", []),
    ("a web page as WPL", "page.wpl", b"<html><body><p>Not found</p></body></html>", 2,
     not_read("page.wpl", "the root element is <html>, not a WPL <smil>"), []),
    ("WPL cut before its first media", "cut.wpl", b"<?wpl version=\"1.0\"?>\n<smil><body><seq>\n<media sr", 2,
     not_read("cut.wpl", "the XML is not well-formed at line 3 (unclosed token)"), []),
    ("B4S without a playlist", "bare.b4s", b"<?xml version=\"1.0\"?>\n<WinampXML/>\n", 2,
     not_read("bare.b4s", "the text has no <playlist>"), []),
    ("an RSS feed as ASX", "feed.asx", b"<rss><channel><entry><ref href=\"http://a/\"/></entry></channel></rss>", 2,
     not_read("feed.asx", "the root element is <rss>, not an ASX <asx>"), []),
    ("a [Reference] number beyond 64 bits", "station.asx",
     b"[Reference]\r\nRef18446744073709551616=http://a.example/\r\nRef2=http://b.example/\r\n", 1,
     "station.asx:2: the reference's number is beyond 64 bits; ignored\n", ["http://b.example/"]),
    ("prose as PLS", "notes.pls", b"Remember:\r\nbuy = milk\r\n", 2,
     not_read("notes.pls", "the text has no [playlist] section and no entries"), []),
    ("PLS entries without the section", "keys.pls", b"File1=C:\\a.mp3\r\n", 1,
     "keys.pls: the text has no [playlist] section\n", ["C:\\a.mp3"]),
    ("a PLS section without entries, an empty playlist", "none.pls", b"[playlist]\r\nNumberOfEntries=0\r\n", 0, "",
     []),
    ("a library cut before its first track", "cut.xml", library([], "<key>1</key><dict><key>Track"), 2,
     not_read("cut.xml", "the XML is not well-formed at line 3 (no element found)"), []),
    ("a library cut in its second playlist", "half.xml",
     library([(7, "a.mp3")], "</dict><key>Playlists</key><array><dict><key>Name</key><string>P</string></dict>\n"
                             "<dict><key>Name</key><str"), 1,
     "half.xml:5: the XML is not well-formed (unclosed token); read up to here\n", ["P"]),
    ("a library of tracks that share a Track ID", "twice.xml", library([(7, "a.mp3"), (7, "b.mp3")], PLAYLIST_P), 1,
     "twice.xml:4: a second track of Track ID 7 (the first stands at line 3); playlists get the first\n", ["P"]),
]


def write(folder):
    folder.mkdir(parents=True, exist_ok=True)
    rows = [{"what": what, "file": file, "bytes": base64.b64encode(data).decode(), "status": status,
             "stderr": stderr, "paths": paths} for what, file, data, status, stderr, paths in CASES]
    (folder / "cases.json").write_text(json.dumps(rows, ensure_ascii=False, indent=1))
    print(f"{len(rows)} cases in {folder}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    write(pathlib.Path(sys.argv[1]))
