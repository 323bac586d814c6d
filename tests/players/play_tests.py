#!/usr/bin/env python3
"""Playlists that a Windows user brings, converted for Linux with the README's one command and
played by real players: mpv for M3U, M3U8, PLS and plain lists, VLC for XSPF, WPL and ASX.
Every file that is on disk must play, and so must every entry that `w7p check` calls found or
respelled."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import unittest
import urllib.parse
import wave
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
# The native w7p that the tests' tree built, else the one that ./w7p runs.
W7P = os.environ.get("W7P_NATIVE") or str(ROOT / "w7p")
ENV = dict(os.environ, LC_ALL=os.environ.get("LC_ALL", "en_US.UTF-8"))
WINDOWS_MUSIC = "C:\\Users\\Ann\\Music"
RELATIVE_MUSIC = "..\\Music\\"


def nfd(text):
    return unicodedata.normalize("NFD", text)


# (the file as it is on disk under Music/, or None when it is nowhere; the path as the Windows
# player wrote it, under its Music folder). On disk the accented names are decomposed, as a Mac
# or a copy from one leaves them; the playlists have them composed.
ENTRIES = [
    ("ABBA/Gold/01 Dancing Queen.wav", "abba\\gold\\01 dancing queen.WAV"),  # letter case drifted
    ("ABBA/Arrival/Waterloo.wav", "ABBA\\Old\\Waterloo.wav"),  # moved since
    ("Кино/Группа крови/01 Группа крови.wav", "Кино\\Группа крови\\01 Группа крови.wav"),
    ("ДДТ/Осень.wav", "ддт\\Осень.wav"),
    ("宇多田ヒカル/First Love.wav", "宇多田ヒカル\\First Love.wav"),
    (nfd("Björk/Debut/Venus as a Boy.wav"), "Björk\\Debut\\Venus as a Boy.wav"),
    (nfd("Beyoncé/Halo.wav"), "Beyoncé\\Halo.wav"),
    (nfd("Édith Piaf/La Vie en rose.wav"), "Édith Piaf\\La Vie en rose.wav"),
    (nfd("Mötley Crüe/Kickstart My Heart.wav"), "Mötley Crüe\\Kickstart My Heart.wav"),
    ("Simon & Garfunkel/The Boxer.wav", "Simon & Garfunkel\\The Boxer.wav"),
    ("Hits/07 #1 Crush.wav", "Hits\\07 #1 Crush.wav"),
    ("Live/Intro.wav", "Live\\Intro.wav"),  # two files of one name, each named by its folder
    ("Studio/Intro.wav", "Studio\\Intro.wav"),
    ("Hits/100% Pure.wav", "Hits\\100% Pure.wav"),
    ("Jazz/Take Five.wav", "Jazz\\Take Five.wav"),
    (None, "Gone\\Nothing Here.wav"),
    (None, "Old\\Intro.wav"),  # moved, but to which of the two?
]


def fits(text, code_page):
    try:
        text.encode(code_page)
        return True
    except UnicodeEncodeError:
        return False


def windows_path(spelling):
    return WINDOWS_MUSIC + "\\" + spelling


def file_url(spelling):
    return "file:///" + urllib.parse.quote(windows_path(spelling).replace("\\", "/"), safe="/:")


def xml(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")


def title(spelling):
    return spelling.rsplit("\\", 1)[-1].rsplit(".", 1)[0]


# Each input as the software that writes it does: (file name, code page for --codepage or
# None, the bytes made from the spellings that it can hold).
def w7p(spellings):
    return "".join(f"@TAG:{i + 60},{title(s)} \r\n{windows_path(s)}\r\n" for i, s in enumerate(spellings))


def m3u(spellings):
    return "#EXTM3U\r\n" + "".join(f"#EXTINF:{i + 60},{title(s)}\r\n{windows_path(s)}\r\n"
                                   for i, s in enumerate(spellings))


def pls(spellings):
    lines = ["[playlist]"]
    for i, s in enumerate(spellings, 1):
        lines += [f"File{i}={windows_path(s)}", f"Title{i}={title(s)}", f"Length{i}={i + 60}"]
    return "\r\n".join(lines + [f"NumberOfEntries={len(spellings)}", "Version=2", ""])


def plain(spellings):
    return "".join(windows_path(s) + "\r\n" for s in spellings)


def xspf(spellings):
    tracks = "".join(f"    <track><location>{xml(file_url(s))}</location><title>{xml(title(s))}</title></track>\n"
                     for s in spellings)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<playlist version="1" xmlns="http://xspf.org/ns/0/">\n'
            f"  <trackList>\n{tracks}  </trackList>\n</playlist>\n")


def wpl(spellings):
    # Media Player writes the paths of its own drive relative to the playlist's folder.
    media = "".join(f'            <media src="{xml(RELATIVE_MUSIC + s)}"/>\r\n' for s in spellings)
    return ('<?wpl version="1.0"?>\r\n<smil>\r\n    <head>\r\n        <meta name="Generator" '
            'content="Microsoft Windows Media Player -- 12.0.19041.1"/>\r\n        <title>Party</title>\r\n'
            f"    </head>\r\n    <body>\r\n        <seq>\r\n{media}        </seq>\r\n    </body>\r\n</smil>\r\n")


def zpl(spellings):
    media = "".join(f'      <media src="{xml(windows_path(s))}" trackTitle="{xml(title(s))}" '
                    f'duration="{(i + 60) * 1000}" />\r\n' for i, s in enumerate(spellings))
    return ('<?zpl version="2.0"?>\r\n<smil>\r\n  <head>\r\n    <meta name="Generator" content="Zune -- 4.8.2345.0" />\r\n'
            f'    <meta name="ItemCount" content="[{len(spellings)}]" />\r\n    <title>Party</title>\r\n  </head>\r\n'
            f"  <body>\r\n    <seq>\r\n{media}    </seq>\r\n  </body>\r\n</smil>\r\n")


def asx(spellings):
    entries = "".join(f'  <entry>\r\n    <title>{xml(title(s))}</title>\r\n    <ref href="{xml(windows_path(s))}"/>\r\n'
                      "  </entry>\r\n" for s in spellings)
    return f'<asx version="3.0">\r\n  <title>Party</title>\r\n{entries}</asx>\r\n'


def b4s(spellings):
    entries = "".join(f'  <entry Playstring="file:{xml(windows_path(s))}">\n    <Name>{xml(title(s))}</Name>\n'
                      f"    <Length>{(i + 60) * 1000}</Length>\n  </entry>\n" for i, s in enumerate(spellings))
    return ("<?xml version=\"1.0\" encoding='UTF-8' standalone=\"yes\"?>\n<WinampXML>\n"
            f'<playlist num_entries="{len(spellings)}" label="Party">\n{entries}</playlist>\n</WinampXML>\n')


def library(spellings):
    tracks = "".join(f"\t\t<key>{100 + i}</key>\n\t\t<dict>\n\t\t\t<key>Track ID</key><integer>{100 + i}</integer>\n"
                     f"\t\t\t<key>Name</key><string>{xml(title(s))}</string>\n"
                     f"\t\t\t<key>Location</key><string>{xml(file_url(s).replace('file:///', 'file://localhost/'))}"
                     "</string>\n\t\t</dict>\n" for i, s in enumerate(spellings))
    items = "".join(f"\t\t\t\t<dict><key>Track ID</key><integer>{100 + i}</integer></dict>\n"
                    for i in range(len(spellings)))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0">\n<dict>\n'
            f"\t<key>Major Version</key><integer>1</integer>\n\t<key>Tracks</key>\n\t<dict>\n{tracks}\t</dict>\n"
            "\t<key>Playlists</key>\n\t<array>\n\t\t<dict>\n\t\t\t<key>Name</key><string>Party</string>\n"
            "\t\t\t<key>Playlist ID</key><integer>1</integer>\n\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n"
            f"{items}\t\t\t</array>\n\t\t</dict>\n\t</array>\n</dict>\n</plist>\n")


INPUTS = [
    ("ann_ru.w7p", "cp1251", w7p),
    ("ann_west.w7p", "cp1252", w7p),
    ("winamp.m3u", "cp1252", m3u),
    ("ann.m3u8", None, m3u),
    ("ann.pls", "cp1252", pls),
    ("ann.txt", "cp1252", plain),
    ("ann.xspf", None, xspf),
    ("party.wpl", None, wpl),
    ("party.zpl", None, zpl),
    ("ann.asx", None, asx),
    ("winamp.b4s", None, b4s),
    ("Library.xml", None, library),
]
# Each output and the player that plays it (W7P's are Windows players alone).
OUTPUTS = [("m3u", "mpv"), ("m3u8", "mpv"), ("pls", "mpv"), ("txt", "mpv"),
           ("xspf", "vlc"), ("wpl", "vlc"), ("asx", "vlc")]
# VLC takes a WPL's src as a URL and cuts it at a "#"; Media Player, whose format it is, takes
# a plain path, which w7p therefore keeps. Only there may such a file not play.
CUT_AT_HASH = {"wpl"}


def write_wav(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    with wave.open(str(path), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(8000)
        f.writeframes(b"\0\0" * 800)


def played_by_mpv(playlist):
    marker = "w7p-test-played: "
    p = subprocess.run(["mpv", "--no-config", "--ao=null", "--ao-null-untimed", "--vo=null",
                        f"--term-playing-msg={marker}${{path}}", f"--playlist={playlist}"],
                       capture_output=True, timeout=120, cwd=playlist.parent)
    paths = [line[len(marker):] for line in p.stdout.decode("utf-8", "surrogateescape").splitlines()
             if line.startswith(marker)]
    return {os.path.realpath(playlist.parent / path) for path in paths}


def played_by_vlc(playlist, home):
    # VLC refuses to run as root: then as nobody, with a home of its own.
    as_user = ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []
    p = subprocess.run(as_user + ["env", f"HOME={home}", "cvlc", "-vv", "--intf=dummy", "--play-and-exit",
                                  "--aout=dummy", "--no-video", "--no-media-library", str(playlist)],
                       capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
    played = set()
    for line in p.stderr.decode("utf-8", "surrogateescape").splitlines():
        if "' successfully opened" in line and "`file://" in line:
            url = line.split("`", 1)[1].rsplit("' successfully opened", 1)[0]
            path = urllib.parse.unquote(url[len("file://"):], errors="surrogateescape")
            if path != str(playlist):
                played.add(os.path.realpath(path))
    return played


class Players(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        base = Path(os.environ.get("W7P_TEST_TMP", tempfile.gettempdir()))
        base.mkdir(parents=True, exist_ok=True)
        cls.dir = Path(tempfile.mkdtemp(prefix="w7p players ", dir=base))
        cls.dir.chmod(0o755)  # for the player that runs as nobody
        cls.music = cls.dir / "Music"
        for disk, _ in ENTRIES:
            if disk:
                write_wav(cls.music / disk)
        (cls.dir / "lists").mkdir()
        cls.home = cls.dir / "home"
        cls.home.mkdir()
        if os.geteuid() == 0:
            shutil.chown(cls.home, "nobody")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def make_input(self, name, code_page, make):
        held = [(disk, s) for disk, s in ENTRIES if code_page is None or fits(s, code_page)]
        path = self.dir / "lists" / name
        path.write_bytes(make([s for _, s in held]).encode(code_page or "utf-8"))
        return path, held

    def convert(self, src, code_page, ext):
        out = self.dir / "out" / "deep" / src.stem / f"{src.suffix[1:]}.{ext}"
        out.parent.mkdir(parents=True, exist_ok=True)
        # The README's one command for a Windows playlist on Linux.
        args = ["convert", "--map", f"{WINDOWS_MUSIC}={self.music}", "--relink", str(self.music)]
        if code_page:
            args += ["--codepage", code_page[2:]]
        if src.suffix == ".xml":
            args += ["--playlist", "Party"]
        p = subprocess.run([W7P, *args, str(src), str(out)], capture_output=True, env=ENV, timeout=120)
        self.assertIn(p.returncode, (0, 1), p.stderr.decode(errors="replace"))
        return out

    def checked_playable(self, out):
        p = subprocess.run([W7P, "check", "--json", str(out)], capture_output=True, env=ENV, timeout=120)
        lines = [json.loads(line) for line in p.stdout.splitlines()]
        return {os.path.realpath(out.parent / (line.get("disk") or line["path"]))
                for line in lines if line.get("state") in ("found", "respelled")}

    def play(self, out, player):
        return played_by_mpv(out) if player == "mpv" else played_by_vlc(out, self.home)

    def test_every_format_is_an_input_and_every_one_written_an_output(self):
        p = subprocess.run([W7P, "--describe"], capture_output=True, env=ENV, timeout=120, check=True)
        formats = json.loads(p.stdout)["formats"]
        inputs = {Path(name).suffix for name, _, _ in INPUTS}
        outputs = {"." + ext for ext, _ in OUTPUTS}
        self.assertEqual([f["name"] for f in formats if not inputs & set(f["extensions"])], [], "no input here")
        self.assertEqual([f["name"] for f in formats if f["writes"] and f["name"] != "w7p" and not outputs & set(f["extensions"])],
                         [], "written, but played by no player here")

    def test_every_file_on_disk_plays(self):
        jobs = []
        for name, code_page, make in INPUTS:
            src, held = self.make_input(name, code_page, make)
            present = {os.path.realpath(self.music / disk) for disk, _ in held if disk}
            for ext, player in OUTPUTS:
                jobs.append((name, ext, player, present, self.convert(src, code_page, ext)))

        def run(job):
            name, ext, player, present, out = job
            return name, ext, present, self.play(out, player), self.checked_playable(out)

        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(run, jobs))
        table = []
        for name, ext, present, played, checked in results:
            table.append(f"{name:>14} -> .{ext:<5} played {len(played & present):2} of {len(present):2}"
                         f"{'' if checked <= played else '; check says found but does not play: ' + str(len(checked - played))}")
        print("\n".join(table), file=sys.stderr)
        for name, ext, present, played, checked in results:
            if ext in CUT_AT_HASH:
                present = {path for path in present if "#" not in path}
                checked = {path for path in checked if "#" not in path}
            with self.subTest(input=name, output=ext):
                self.assertEqual(sorted(present - played), [], "on disk but not played")
                self.assertEqual(sorted(checked - played), [], "called found by check but not played")


if __name__ == "__main__":
    unittest.main(verbosity=2)
