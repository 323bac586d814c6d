#!/usr/bin/env python3
"""The native w7p against the Windows program on the real DLL under Wine: the same inputs,
the same commands, byte for byte the same results (the info line's date aside).

  differential_test.py collect FOLDER     the inputs into FOLDER: every playlist that the
                                          w7p tests write or read, the reader fuzzers' corpora (of
                                          fuzz/corpus/NAME_read for each format NAME), and a
                                          generated playlist of 100,000 varied entries
  differential_test.py compare FOLDER SYSTEM
                                          each input through both, in the locale of LC_ALL,
                                          converted for SYSTEM (windows, linux or mac)

W7P_NATIVE names the native w7p (which collect also asks for the formats), W7P_EXE the w7p.exe
that the ./w7p launcher runs under Wine.
`list --json` (output and status) and every converted file (each output format, and the
status) must agree, and for the generated playlist also what both make of each of its
conversions; the first difference ends the test with a diff of the two.
"""
import concurrent.futures
import difflib
import json
import hashlib
import os
import pathlib
import random
import re
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
LAUNCHER = ROOT / "w7p"
# Fixtures larger than this only take time: the generated playlist stands for size.
LARGEST_FIXTURE = 1 << 20


def read_line_corpus_text(data):
    """The lines of a read_line fuzzer input (a lead-byte choice, then records of a control
    byte and a line, split at LF) as a W7P text."""
    table = data[:1]
    rest = data[3:] if table and table[0] % 3 == 2 else data[1:]
    lines = []
    for record in rest.split(b"\n"):
        if not record:
            continue
        control, line = record[0], record[1:]
        if (control >> 2) & 3 == 3:
            line = line[4:]  # its own extension, no part of the line
        lines.append(line.replace(b"\x01", b"").replace(b"\r", b""))
    return b"\r\n".join(lines) + b"\r\n"


def round_trip_corpus_text(data):
    """The entries of a round_trip fuzzer input (a 32-bit duration, title, TAB, path, LF)
    as the W7P text that a player saves."""
    out = []
    for record in data.split(b"\n"):
        if len(record) < 4 or b"\t" not in record[4:]:
            continue
        duration = struct.unpack("<i", record[:4])[0]
        title, path = record[4:].split(b"\t", 1)
        if title:
            out.append(b"@TAG:%d,%s\r\n" % (duration, title.replace(b"\r", b"")))
        out.append(path.replace(b"\r", b"") + b"\r\n")
    return b"".join(out)


def generated_playlist(count=100_000, seed=7):
    """W7P text of count entries: tagged and untagged, decimal and hex durations, stray
    lines (two tag lines in a row, a tag line before a blank line, refused durations, URLs,
    POSIX paths, a lowercase marker) and titles in Windows-1251."""
    rng = random.Random(seed)
    russian = ["Кино", "Группа крови", "ДДТ", "Осень", "Ария", "Звезда по имени Солнце", "Чёрный кот"]
    latin = ["Song", "Intro", "Live, Part Two", "AC\\DC - T.N.T.", "Cafe del Mar", "x"]
    lines = [b"@Brightmarrow PlayList", b"@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 01.02.2024 10:30:05"]
    for i in range(count):
        folder = rng.choice(["C:\\Music", "D:\\Аудио", "\\\\nas\\share", "Music\\Disc 1", "E:\\Rock\\AC-DC"])
        name = f"{folder}\\{i:06d} {rng.choice(latin + russian)}.{rng.choice(['mp3', 'flac', 'ogg', 'wav'])}"
        path = name.encode("cp1251")
        kind = rng.random()
        title = " - ".join(rng.sample(latin + russian, 2)).encode("cp1251")
        duration = rng.choice([str(rng.randint(-1, 9999)), f"${rng.randint(0, 0xFFFF):X}",
                               f"0x{rng.randint(0, 0xFFFF):x}", "-1", "0"]).encode()
        if kind < 0.55:
            lines += [b"@TAG:" + duration + b"," + title + b" ", path]
        elif kind < 0.75:
            lines.append(path)
        elif kind < 0.80:
            lines += [b"@TAG:1,First " + title, b"@TAG:" + duration + b"," + title + b" ", path]
        elif kind < 0.84:
            lines += [b"@TAG:" + duration + b"," + title + b" ", b"", path]
        elif kind < 0.88:
            lines += [b"@TAG:" + rng.choice([b"abc", b"1.5", b"", b"99999999999"]) + b"," + title, path]
        elif kind < 0.91:
            lines += [b"@TAG:" + duration + b" no comma", path]
        elif kind < 0.94:
            lines.append(rng.choice([b"http://radio.example.org/live", b"/home/me/Music/a.mp3", b"@tag:5,lower",
                                     b"   ", b"#EXTINF:5,elsewhere"]))
        else:
            lines += [b"@TAG:" + duration + b"," + title + b" ", path + b" "]
    return b"\r\n".join(lines) + b"\r\n"


def cli_fixtures(formats):
    """Every playlist that the w7p tests write ({name: bytes}): recorded while their test
    methods run with w7p itself left out (its results do not matter here), and the
    playlists that the tests of files keep at hand."""
    sys.path.insert(0, str(ROOT / "tests" / "cli"))
    import files_tests  # noqa: E402
    import run_cli_tests  # noqa: E402

    written = {}

    def keep(name, data):
        data = data if isinstance(data, bytes) else data.encode()
        if len(data) <= LARGEST_FIXTURE:
            written[name, hashlib.sha1(data).hexdigest()[:12]] = data

    def recording(self, name, data):
        keep(name, data)
        path = self.dir / name
        path.write_bytes(data if isinstance(data, bytes) else data.encode())
        return path

    run_cli_tests.W7pTest.file = recording
    run_cli_tests.run = lambda *args, **kwargs: (0, b"", b"")
    run_cli_tests._described[:] = formats  # what the cases name
    # The tests of an interrupt want a playlist that takes seconds; the generated one is larger.
    run_cli_tests.W7pTest.big_w7p = lambda self, first_line=b"": recording(self, "big.w7p", first_line)
    suite = unittest.TestLoader().loadTestsFromModule(run_cli_tests)
    with open(os.devnull, "w") as quiet:
        unittest.TextTestRunner(stream=quiet, verbosity=0).run(suite)
    for name, value in vars(files_tests).items():
        if isinstance(value, bytes):
            keep(name.lower() + ".m3u", value)
    return written


def described_formats():
    """The formats as the native w7p describes them."""
    out = subprocess.run([os.environ["W7P_NATIVE"], "--describe"], capture_output=True, check=True).stdout
    return json.loads(out)["formats"]


def reader_corpora(formats):
    """(folder, extension) of the kept inputs of each format's reader fuzzer, fuzz/corpus/NAME_read
    for the format NAME: read as files of its first extension."""
    corpora = [(ROOT / "fuzz" / "corpus" / f"{f['name']}_read", f["extensions"][0]) for f in formats]
    return [(folder, ext) for folder, ext in corpora if folder.is_dir()]


def collect(folder):
    folder.mkdir(parents=True, exist_ok=True)
    inputs = {}
    formats = described_formats()
    for (name, digest), data in cli_fixtures(formats).items():
        stem, dot, ext = name.rpartition(".")
        inputs[f"fixture-{digest}-{stem or name}.{ext if dot else 'txt'}"] = data
    inputs["sample.w7p"] = (ROOT / "examples" / "sample.w7p").read_bytes()
    for corpus, convert in [("read_line", read_line_corpus_text), ("round_trip", round_trip_corpus_text)]:
        for path in sorted((ROOT / "fuzz" / "corpus" / corpus).iterdir()):
            inputs[f"corpus-{corpus}-{path.name}.w7p"] = convert(path.read_bytes())
            inputs[f"corpus-{corpus}-{path.name}-raw.w7p"] = path.read_bytes()
    for path in sorted((ROOT / "tests" / "fixtures").iterdir()):
        inputs[f"fixture-{path.name}"] = path.read_bytes()
    for corpus, ext in reader_corpora(formats):
        for path in sorted(corpus.iterdir()):
            inputs[f"corpus-{corpus.name}-{path.name}{ext}"] = path.read_bytes()
    inputs["generated-100k.w7p"] = generated_playlist()
    for name, data in inputs.items():
        (folder / name).write_bytes(data)
    print(f"{len(inputs)} inputs in {folder}")


DATE = re.compile(rb"^(@PlayList Info: [^\r\n]*?; Date )[^\r\n]*", re.M)


def without_date(data):
    return DATE.sub(rb"\1<date>", data)


def run(program, args, wine):
    env = dict(os.environ)
    if wine:
        env["W7P_WINE"] = "1"
        command = [str(LAUNCHER), *args]
    else:
        env.pop("W7P_EXE", None)
        command = [program, *args]
    p = subprocess.run(command, capture_output=True, env=env, stdin=subprocess.DEVNULL, timeout=600)
    return p.returncode, p.stdout, p.stderr


def shown(data):
    return data.decode("utf-8", errors="backslashreplace").splitlines(keepends=True)


def difference(what, native, windows):
    """None when the status and output agree, else a readable account of the first
    difference, with the start of what each side said on stderr."""
    if native[:2] == windows[:2]:
        return None
    (ns, nout, nerr), (ws, wout, werr) = native, windows
    text = f"{what}: native status {ns}, Windows status {ws}\n"
    for side, err in (("native", nerr), ("Windows", werr)):
        if err:
            text += f"{side} stderr:\n" + "".join(shown(err)[:5])
    diff = list(difflib.unified_diff(shown(wout), shown(nout), "Windows w7p (DLL under Wine)", "native w7p", n=2))
    return text + "".join(diff[:60])


def output_extensions(native_program):
    """The extension of each format that w7p writes, W7P's first, as w7p --describe lists them."""
    out = subprocess.run([str(native_program), "--describe"], capture_output=True, check=True).stdout
    extensions = [f["extensions"][0][1:] for f in json.loads(out)["formats"] if f["writes"]]
    return sorted(extensions, key=lambda ext: ext != "w7p")


def compare_one(native_program, formats, source, work, system):
    """The first difference for this input, converted for system, or None."""
    results = {}
    for side, wine in (("native", False), ("windows", True)):
        out = work / side / source.name
        out.mkdir(parents=True, exist_ok=True)
        listed = run(native_program, ["list", "--json", str(source)], wine)
        converted = []
        for fmt in formats:
            target = out / f"out.{fmt}"
            status, _, err = run(native_program, ["convert", "--for", system, str(source), str(target)], wine)
            converted.append((fmt, status, without_date(target.read_bytes()) if target.exists() else b"<no file>", err))
        results[side] = listed, converted
    (nlist, nconv), (wlist, wconv) = results["native"], results["windows"]
    if (problem := difference(f"{source.name}: list --json", nlist, wlist)):
        return problem
    for (fmt, ns, nbytes, nerr), (_, ws, wbytes, werr) in zip(nconv, wconv):
        if (problem := difference(f"{source.name}: convert to .{fmt}", (ns, nbytes, nerr), (ws, wbytes, werr))):
            return problem
    if source.stat().st_size <= LARGEST_FIXTURE:
        return None
    # A large playlist's conversions, the same on both sides, are read back by both: every
    # reader on a file of many megabytes.
    for fmt in formats[1:]:
        converted = work / "native" / source.name / f"out.{fmt}"
        if not converted.exists():
            continue
        back = {}
        for side, wine in (("native", False), ("windows", True)):
            target = work / side / source.name / f"back-from-{fmt}.w7p"
            listed = run(native_program, ["list", "--json", str(converted)], wine)
            status, _, err = run(native_program, ["convert", "--for", system, str(converted), str(target)], wine)
            back[side] = listed, (status, without_date(target.read_bytes()) if target.exists() else b"<no file>", err)
        for i, what in enumerate(("list --json", "convert to .w7p")):
            if (problem := difference(f"{source.name} as .{fmt}: {what}", back["native"][i], back["windows"][i])):
                return problem
    return None


def compare(folder, system):
    native_program = os.environ["W7P_NATIVE"]
    if not os.access(native_program, os.X_OK):
        sys.exit(f"the native w7p {native_program} is not built; build the native tree first (scripts/build)")
    sources = sorted(p for p in folder.iterdir() if p.is_file())
    if not sources:
        sys.exit(f"no inputs in {folder}; run: differential_test.py collect {folder}")
    formats = output_extensions(native_program)
    with tempfile.TemporaryDirectory(prefix="w7p-differential-") as work:
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            futures = {pool.submit(compare_one, native_program, formats, s, pathlib.Path(work), system): s
                       for s in sources}
            for future in concurrent.futures.as_completed(futures):
                if (problem := future.result()):
                    for f in futures:
                        f.cancel()
                    print(f"LC_ALL={os.environ.get('LC_ALL', '')}, --for {system}: the native w7p and the DLL "
                          f"differ\n{problem}")
                    sys.exit(1)
    print(f"LC_ALL={os.environ.get('LC_ALL', '')}: {len(sources)} inputs, list --json and "
          f"{len(formats)} conversions each for {system}: the same")


if __name__ == "__main__":
    if sys.argv[1:2] == ["collect"] and len(sys.argv) == 3:
        collect(pathlib.Path(sys.argv[2]))
    elif sys.argv[1:2] == ["compare"] and len(sys.argv) == 4:
        compare(pathlib.Path(sys.argv[2]), sys.argv[3])
    else:
        sys.exit(__doc__)
