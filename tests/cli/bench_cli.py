#!/usr/bin/env python3
"""Figures, not a test: w7p on a playlist of a million entries, through the ./w7p launcher
(Wine's start-up included). Writes its files into build/bench/.

  tests/cli/bench_cli.py [ENTRIES]
"""
import os
import pathlib
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = ROOT / "build" / "bench"
ENV = dict(os.environ, LC_ALL="en_US.UTF-8")


def playlist(count, russian):
    """A W7P text of count entries, nine in ten of them tagged."""
    artist, title = ("Исполнитель", "Довольно длинное название песни") if russian else ("Artist", "A Fairly Long Track Title")
    lines = ["@Brightmarrow PlayList", "@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21.12.2024 10:30:05"]
    for i in range(count):
        if i % 10:
            lines.append(f"@TAG:{i % 600},{artist} {i % 5000} - {title}, {i} ")
        lines.append(f"C:\\Music\\{artist} {i % 5000}\\Album {i % 37}\\{i} - {title}.mp3")
    return ("\r\n".join(lines) + "\r\n").encode("cp1251" if russian else "cp1252")


def timed(*args):
    start = time.perf_counter()
    with open(os.devnull, "wb") as sink:
        subprocess.run([str(ROOT / "w7p"), *map(str, args)], stdout=sink, env=ENV, check=True)
    return time.perf_counter() - start


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    OUT.mkdir(parents=True, exist_ok=True)
    latin, russian = OUT / "latin.w7p", OUT / "russian.w7p"
    latin.write_bytes(playlist(count, False))
    russian.write_bytes(playlist(count, True))
    print(f"{count} entries; {latin.stat().st_size / 1e6:.0f} MB of W7P (ASCII), "
          f"{russian.stat().st_size / 1e6:.0f} MB (Windows-1251)")
    print(f"{'Wine start-up alone (w7p --help)':48} {timed('--help'):6.2f} s")
    cp = ["--codepage", "1251"]
    runs = [
        ("list", ["list", latin]),
        ("list --json", ["list", "--json", latin]),
        ("convert W7P -> M3U8", ["convert", latin, OUT / "latin.m3u8"]),
        ("convert M3U8 -> W7P", ["convert", OUT / "latin.m3u8", OUT / "latin-back.w7p"]),
        ("convert W7P -> PLS", ["convert", latin, OUT / "latin.pls"]),
        ("convert W7P -> M3U (one code page: bytes copied)", ["convert", latin, OUT / "latin.m3u"]),
        ("convert M3U -> W7P (one code page)", ["convert", OUT / "latin.m3u", OUT / "latin-m3u-back.w7p"]),
        ("convert W7P -> M3U, --map to another drive", ["convert", "--map", "C:\\Music=D:\\Music", latin,
                                                        OUT / "mapped.m3u"]),
        ("convert W7P -> M3U8, --map to POSIX paths", ["convert", "--map", "C:\\Music=/home/me/Music", latin,
                                                       OUT / "linux.m3u8"]),
        ("convert M3U8 (POSIX paths) -> W7P, --map back", ["convert", "--map", "/home/me/Music=C:\\Music",
                                                           OUT / "linux.m3u8", OUT / "linux-back.w7p"]),
        ("convert W7P -> XSPF", ["convert", latin, OUT / "latin.xspf"]),
        ("convert XSPF -> W7P", ["convert", OUT / "latin.xspf", OUT / "latin-xspf-back.w7p"]),
        ("list, Russian in 1251", ["list", *cp, russian]),
        ("convert W7P -> M3U8, Russian in 1251", ["convert", *cp, russian, OUT / "russian.m3u8"]),
        ("convert M3U8 -> W7P, Russian in 1251", ["convert", *cp, OUT / "russian.m3u8", OUT / "russian-back.w7p"]),
    ]
    for what, args in runs:
        print(f"{what:48} {timed(*args):6.2f} s")


if __name__ == "__main__":
    main()
