#!/usr/bin/env python3
"""w7p check and convert against a music tree that each test makes: names in another letter
case, a name stored decomposed (as a Mac writes it), a moved file, two files of one name in
different albums, two names that differ only in case, a folder without read permission and
a link that loops.

  disk_tests.py [GROUP ...]     GROUP: Check, Resolve, Relink, Forms, Differential

W7P_NATIVE names a native w7p to run; without it, W7P_EXE names the w7p.exe that the ./w7p
launcher runs under Wine. Differential needs both and holds their answers against each other.
W7P_TEST_TMP is the folder for the tests' files.
"""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parents[2]
LAUNCHER = ROOT / "w7p"
ENV = dict(os.environ, LC_ALL=os.environ.get("LC_ALL", "en_US.UTF-8"))


def nfd(text):
    return unicodedata.normalize("NFD", text)


# The files of the tree, as they are spelled on disk.
TREE = [
    "Music/ABBA/Gold/01 Dancing Queen.mp3",
    "Music/ABBA/Arrival/Waterloo.mp3",  # the playlist has it in Music/Old
    nfd("Music/Björk/Homogenic/Jóga.flac"),
    "Music/Édith Piaf/Best Of/La Vie en rose.mp3",
    "Music/Queen/Greatest Hits/Bohemian Rhapsody.mp3",
    "Music/Queen/Live Killers/Bohemian Rhapsody.mp3",
    "Music/Hits/Song.mp3",
    "Music/Hits/song.mp3",
    "Music/Locked/Hidden.mp3",
]

# Each entry (under Music), the state check gives it, and the file it is on disk (under
# Music) or its candidates.
LOOKUPS = [
    ("ABBA/Gold/01 Dancing Queen.mp3", "found", ["ABBA/Gold/01 Dancing Queen.mp3"]),
    ("abba/GOLD/01 dancing queen.MP3", "respelled", ["ABBA/Gold/01 Dancing Queen.mp3"]),
    ("Björk/Homogenic/Jóga.flac", "respelled", [nfd("Björk/Homogenic/Jóga.flac")]),
    ("BJÖRK/homogenic/JÓGA.flac", "respelled", [nfd("Björk/Homogenic/Jóga.flac")]),
    ("édith piaf/best of/la vie en rose.mp3", "respelled", ["Édith Piaf/Best Of/La Vie en rose.mp3"]),
    ("Hits/song.mp3", "found", ["Hits/song.mp3"]),
    ("hits/SONG.MP3", "ambiguous", ["Hits/Song.mp3", "Hits/song.mp3"]),
    ("Old/Waterloo.mp3", "missing", []),
    ("ABBA/Gold/02 Gimme.mp3", "missing", []),
]


def run_program(args, native, cwd=None, user=None, input=None):
    """(status, stdout, stderr) of one of the two programs."""
    if native:
        command = [native, *map(str, args)]
        env = dict(ENV)
        env.pop("W7P_EXE", None)
    else:
        command = [str(LAUNCHER), *map(str, args)]
        env = dict(ENV, W7P_WINE="1")
    if user:
        command = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups", *command]
    p = subprocess.run(command, capture_output=True, env=env, cwd=cwd, input=input,
                       stdin=subprocess.DEVNULL if input is None else None, timeout=300)
    return p.returncode, p.stdout.decode("utf-8", "backslashreplace"), p.stderr.decode("utf-8", "backslashreplace")


class DiskTest(unittest.TestCase):
    native = os.environ.get("W7P_NATIVE")

    def setUp(self):
        work = os.environ.get("W7P_TEST_TMP")
        if work:
            os.makedirs(work, exist_ok=True)
        self._dir = tempfile.TemporaryDirectory(prefix="w7p disk ", dir=work)
        self.dir = pathlib.Path(self._dir.name)
        self.music = self.dir / "Music"
        for name in TREE:
            (self.dir / name).parent.mkdir(parents=True, exist_ok=True)
            (self.dir / name).write_bytes(b"x")
        (self.music / "ABBA" / "Loop").symlink_to(self.music, target_is_directory=True)
        (self.dir / "lists").mkdir()

    def tearDown(self):
        (self.music / "Locked").chmod(0o755)
        self._dir.cleanup()

    def shown(self, path):
        """A path of the tree as the program under test writes it."""
        path = str(path)
        return path if self.native else "Z:" + path.replace("/", "\\")

    def run_w7p(self, *args, native=None, user=None, input=None):
        return run_program(args, self.native if native is None else native, cwd=self.dir / "lists", user=user,
                           input=input)

    def playlist(self, name, lines, encoding="utf-8", line_break="\n"):
        path = self.dir / "lists" / name
        path.write_bytes(line_break.join(lines).encode(encoding) + line_break.encode())
        return path

    def checked(self, *args, native=None):
        """The status, the entries' objects and stderr; the summary that ends them counts their states."""
        status, out, err = self.run_w7p("check", "--json", *args, native=native)
        *lines, last = [json.loads(line) for line in out.splitlines()]
        states = {state: sum(line["state"] == state for line in lines) for state in last["summary"]["states"]}
        self.assertEqual((last["summary"]["entries"], last["summary"]["states"]), (len(lines), states), args)
        return status, lines, err


class Check(DiskTest):
    def test_every_lookup_of_the_table_in_every_form_of_playlist(self):
        posix = self.playlist("posix.m3u8", [f"{self.music}/{entry}" for entry, _, _ in LOOKUPS])
        w7p = self.playlist("windows.w7p", ["C:\\Music\\" + e.replace("/", "\\") for e, _, _ in LOOKUPS],
                            encoding="cp1252", line_break="\r\n")
        relative = self.playlist("relative.m3u8", ["..\\Music\\" + e.replace("/", "\\") for e, _, _ in LOOKUPS])
        # A player of Linux takes the backslashes for letters of a name: there the file is under
        # other separators.
        for playlist, options, found in ((posix, [], "found"), (w7p, ["--map", f"C:\\Music={self.music}"], "found"),
                                         (relative, ["--for", "windows"], "found"),
                                         (relative, ["--for", "linux"], "respelled")):
            with self.subTest(playlist.name, options=options):
                status, lines, err = self.checked(*options, playlist)
                self.assertEqual(status, 1, err)
                for line, (entry, state, disk) in zip(lines, LOOKUPS):
                    expected = [self.shown(self.music / d) for d in disk]
                    self.assertEqual(line["state"], found if state == "found" else state, entry)
                    if state == "ambiguous":
                        self.assertEqual((line["disk"], line["candidates"]), (None, expected), entry)
                    else:
                        self.assertEqual((line["disk"], line["candidates"]), (expected[0] if expected else None, []),
                                         entry)
                self.assertEqual(len(lines), len(LOOKUPS))

    def test_the_table_of_names_each_pair_in_a_folder_of_its_own(self):
        rows = json.loads((ROOT / "tests" / "fixtures" / "names.json").read_text(encoding="utf-8"))
        for i, (on_disk, _, _, _) in enumerate(rows):
            (self.dir / "Names" / str(i)).mkdir(parents=True)
            (self.dir / "Names" / str(i) / on_disk).write_bytes(b"x")
        playlist = self.playlist("names.m3u8", [f"../Names/{i}/{written}" for i, (_, written, _, _) in enumerate(rows)])
        status, lines, err = self.checked(playlist)
        self.assertEqual((status, len(lines)), (1, len(rows)), err)
        for i, (line, (on_disk, written, answer, why)) in enumerate(zip(lines, rows)):
            with self.subTest(written=written, why=why):
                disk = None if answer == "missing" else self.shown(self.dir / "Names" / str(i) / on_disk)
                self.assertEqual((line["state"], line["disk"]), (answer, disk))

    def test_text_names_each_entry_not_found_and_counts_them(self):
        playlist = self.playlist("a.m3u8", [f"{self.music}/ABBA/Gold/01 Dancing Queen.mp3",
                                            f"{self.music}/abba/gold/01 dancing queen.mp3",
                                            f"{self.music}/Gone.mp3", "http://radio.example/live"])
        status, out, err = self.run_w7p("check", playlist)
        self.assertEqual((status, err), (1, ""))
        queen = self.shown(self.music / "ABBA/Gold/01 Dancing Queen.mp3")
        self.assertEqual(out.splitlines(), [
            f"2 respelled: {self.music}/abba/gold/01 dancing queen.mp3 -> {queen}",
            # Under Wine the path looked for is on the drive that holds /.
            f"3 missing: {self.music}/Gone.mp3" + ("" if self.native else
                                                   f" (looked for as {self.shown(self.music / 'Gone.mp3')})"),
            "4 remote: http://radio.example/live",
            "4 entries: 1 found, 1 respelled, 0 relinked, 1 missing, 0 ambiguous, 1 remote",
        ])

    def test_status_is_0_when_every_local_entry_is_there(self):
        playlist = self.playlist("a.m3u8", ["../music/abba/gold/01 DANCING queen.mp3", "http://radio.example/live"])
        self.assertEqual(self.run_w7p("check", playlist)[0], 0)
        self.assertEqual(self.run_w7p("check", self.dir / "none.m3u8")[0], 2)
        self.assertEqual(self.run_w7p("check", "--relative", playlist)[0], 2)  # an option of convert alone

    def test_base_takes_relative_paths_and_standard_input_the_current_folder(self):
        playlist = self.playlist("a.m3u8", ["abba/gold/01 dancing queen.mp3"])
        status, lines, _ = self.checked("--base", self.music, playlist)
        self.assertEqual((status, lines[0]["state"]), (0, "respelled"))
        status, lines, _ = self.checked(playlist)
        self.assertEqual((status, lines[0]["state"]), (1, "missing"))
        # Standard input's relative paths are taken against the current folder (lists).
        status, out, err = self.run_w7p("check", "--json", "--from", "m3u8", "-",
                                        input=b"../music/ABBA/gold/01 dancing queen.mp3\n")
        self.assertEqual((status, json.loads(out.splitlines()[0])["disk"]),
                         (0, self.shown(self.music / "ABBA/Gold/01 Dancing Queen.mp3")), err)

    def test_a_folder_without_read_permission_is_one_warning(self):
        user = None
        if os.geteuid() == 0:
            # root reads every folder: the check runs as nobody, which the tree must let in.
            if not self.native:
                self.skipTest("under Wine as root: Wine runs only for the owner of its prefix")
            user = "65534"
            for folder in self.dir.parents:
                if not os.stat(folder).st_mode & 0o001:
                    self.skipTest(f"{folder} cannot be entered by nobody")
            for folder, dirs, files in os.walk(self.dir):
                os.chmod(folder, 0o777 if folder.endswith("lists") else 0o755)
        (self.music / "Locked").chmod(0)
        playlist = self.playlist("a.m3u8", ["../Music/locked/hidden.mp3", "../Music/LOCKED/HIDDEN.mp3",
                                            "../Music/abba/gold/01 dancing queen.mp3"])
        status, out, err = self.run_w7p("check", playlist, user=user)
        self.assertEqual(status, 1)
        self.assertEqual(err.count("cannot read folder"), 1, err)
        self.assertIn("0 found, 1 respelled, 0 relinked, 2 missing", out)
        # A walk goes on past it, and the folder is still said once.
        status, out, err = self.run_w7p("check", "--relink", self.music, playlist, user=user)
        self.assertEqual(status, 1)
        self.assertEqual(err.count("cannot read folder"), 1, err)
        self.assertIn("0 found, 1 respelled, 0 relinked, 2 missing", out)


    def test_a_missing_entry_says_where_it_was_looked_for(self):
        playlist = self.playlist("a.m3u8", ["../Music/Gone.mp3", "C:\\Music\\Gone.mp3", "http://radio.example/live"])
        gone = self.shown(self.music / "Gone.mp3")
        # Natively a Windows path is nowhere unless --map puts it somewhere; under Wine, C: is a drive.
        cases = [
            ([], [gone, None if self.native else "C:\\Music\\Gone.mp3", None],
             [f"1 missing: ../Music/Gone.mp3 (looked for as {gone})",
              "2 missing: C:\\Music\\Gone.mp3" +
              (" (a Windows path, which no --map FROM=TO puts on this machine)" if self.native else "")]),
            (["--map", f"C:\\Music={self.music}"], [gone, gone, None],
             [f"1 missing: ../Music/Gone.mp3 (looked for as {gone})",
              f"2 missing: C:\\Music\\Gone.mp3 (looked for as {gone})"]),
        ]
        for options, looked, lines in cases:
            status, json_lines, err = self.checked(*options, playlist)
            self.assertEqual((status, [line["looked"] for line in json_lines]), (1, looked), (options, err))
            status, out, err = self.run_w7p("check", *options, playlist)
            self.assertEqual((status, out.splitlines()[:2]), (1, lines), (options, err))

    def test_the_playlists_of_a_library(self):
        tracks = {1: f"{self.music}/ABBA/Gold/01 Dancing Queen.mp3", 2: f"{self.music}/abba/gold/01 dancing queen.mp3",
                  3: f"{self.music}/Gone.mp3"}
        items = lambda ids: "".join(f"<dict><key>Track ID</key><integer>{i}</integer></dict>" for i in ids)
        library = self.dir / "lists" / "Library.xml"
        library.write_text(
            '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>Tracks</key><dict>' +
            "".join(f"<key>{i}</key><dict><key>Track ID</key><integer>{i}</integer><key>Location</key>"
                    f"<string>{pathlib.Path(path).as_uri()}</string></dict>" for i, path in tracks.items()) +
            "</dict><key>Playlists</key><array>"
            f"<dict><key>Name</key><string>Library</string><key>Master</key><true/><key>Playlist Items</key><array>"
            f"{items([1, 2, 3])}</array></dict>"
            f"<dict><key>Name</key><string>Party</string><key>Playlist Items</key><array>{items([1, 2])}</array></dict>"
            f"<dict><key>Name</key><string>Old</string><key>Playlist Items</key><array>{items([3])}</array></dict>"
            "</array></dict></plist>\n", encoding="utf-8")
        queen = self.shown(self.music / "ABBA/Gold/01 Dancing Queen.mp3")
        status, out, err = self.run_w7p("check", "--playlist", "Party", library)
        self.assertEqual((status, out.splitlines()[-1], err), (0, "2 entries: 1 found, 1 respelled, 0 relinked, "
                                                                  "0 missing, 0 ambiguous, 0 remote", ""))
        self.assertEqual(self.run_w7p("check", "--playlist", "3", library)[0], 1)
        status, out, err = self.run_w7p("check", "--playlist", "all", library)
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out.splitlines(), [
            "playlist 2: Party",
            f"2 respelled: {tracks[2]} -> {queen}",
            "2 entries: 1 found, 1 respelled, 0 relinked, 0 missing, 0 ambiguous, 0 remote",
            "playlist 3: Old",
            f"1 missing: {tracks[3]}" + ("" if self.native else f" (looked for as {self.shown(tracks[3])})"),
            "1 entry: 0 found, 0 respelled, 0 relinked, 1 missing, 0 ambiguous, 0 remote",
        ])
        status, lines, err = self.checked("--playlist", "all", library)
        self.assertEqual([(line["playlist"], line["number"], line["state"]) for line in lines],
                         [(2, 1, "found"), (2, 2, "respelled"), (3, 1, "missing")])
        # What is no library has no playlists to choose from.
        self.assertEqual(self.run_w7p("check", "--playlist", "all", self.playlist("a.m3u8", ["x.mp3"]))[0], 2)


class Resolve(DiskTest):
    def test_resolve_writes_what_a_player_there_opens(self):
        source = self.playlist("party.m3u8", ["..\\Music\\ABBA\\Gold\\01 Dancing Queen.mp3",
                                              "..\\music\\abba\\gold\\01 dancing queen.mp3",
                                              "..\\music\\björk\\homogenic\\JÓGA.flac"])
        (self.dir / "out" / "deep").mkdir(parents=True)
        queen = "Music/ABBA/Gold/01 Dancing Queen.mp3"
        joga = "Music/" + nfd("Björk/Homogenic/Jóga.flac")
        cases = [
            # output, the paths written: for Linux with its separators, moved to the output's folder,
            # and the name that the disk holds decomposed as the disk holds it
            (self.dir / "lists" / "new.m3u8", [f"../{queen}", f"../{queen}", f"../{joga}"]),
            (self.dir / "out" / "deep" / "new.m3u8", [f"../../{queen}", f"../../{queen}", f"../../{joga}"]),
        ]
        for target, paths in cases:
            status, _, err = self.run_w7p("convert", "--for", "linux", "--resolve", source, target)
            self.assertEqual((status, err), (0, ""), target)
            self.assertEqual(target.read_text(encoding="utf-8").splitlines()[1:], paths, target)
            # What it wrote, a player of Linux opens as it is written.
            status, out, err = self.run_w7p("check", "--for", "linux", target)
            self.assertEqual((status, out.splitlines()[-1]), (0, "3 entries: 3 found, 0 respelled, 0 relinked, "
                                                                 "0 missing, 0 ambiguous, 0 remote"), err)
        # Into W7P's code page, the decomposed name goes composed.
        target = self.dir / "lists" / "new.w7p"
        status, _, err = self.run_w7p("convert", "--resolve", source, target)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(target.read_bytes().split(b"\r\n")[-2], "..\\Music\\Björk\\Homogenic\\Jóga.flac".encode("cp1252"))

    def test_respelled_entries_written_as_on_disk_in_the_output_form(self):
        source = self.playlist("old.w7p", ["C:\\Music\\abba\\gold\\01 dancing queen.mp3",
                                           "C:\\Music\\\xc9dith piaf\\best of\\la vie en rose.mp3",
                                           "C:\\Music\\Gone.mp3", "C:\\Music\\hits\\SONG.mp3"],
                               encoding="cp1252", line_break="\r\n")
        target = self.dir / "lists" / "new.m3u8"
        status, _, err = self.run_w7p("convert", "--resolve", "--map", f"C:\\Music={self.music}", source, target)
        self.assertEqual(status, 1)
        self.assertIn("entry 3: missing on disk: C:\\Music\\Gone.mp3", err)
        self.assertIn("entry 4: ambiguous on disk: C:\\Music\\hits\\SONG.mp3", err)
        lines = target.read_text(encoding="utf-8").splitlines()
        self.assertEqual(lines[1:3], [self.shown(self.music / "ABBA/Gold/01 Dancing Queen.mp3"),
                                      self.shown(self.music / "Édith Piaf/Best Of/La Vie en rose.mp3")])
        self.assertEqual(len(lines), 5)  # the missing and the ambiguous kept as they were

    def test_drop_missing_leaves_out_what_is_not_there(self):
        source = self.playlist("old.m3u", ["..\\Music\\abba\\gold\\01 dancing queen.mp3", "..\\Music\\Gone.mp3",
                                           "..\\Music\\hits\\song.MP3"], encoding="cp1252", line_break="\r\n")
        target = self.dir / "lists" / "new.m3u"
        # Relative as it was, with the separators of the system that plays it.
        for system, written in (("windows", b"..\\Music\\ABBA\\Gold\\01 Dancing Queen.mp3"),
                                ("linux", b"../Music/ABBA/Gold/01 Dancing Queen.mp3")):
            status, _, err = self.run_w7p("convert", "--for", system, "--drop-missing", source, target)
            self.assertEqual(status, 1)
            self.assertIn("entry 2: missing on disk", err)
            self.assertIn("entry 3: ambiguous on disk", err)
            self.assertIn("1 of 3 entries written", err)
            self.assertEqual(target.read_bytes().splitlines(), [b"#EXTM3U", written], system)

    def test_an_unchanged_conversion_touches_no_disk(self):
        source = self.playlist("old.m3u8", ["../music/abba/gold/01 dancing queen.mp3"])
        target = self.dir / "lists" / "new.m3u8"
        self.assertEqual(self.run_w7p("convert", "--for", "linux", source, target)[0], 0)
        self.assertEqual(target.read_text().splitlines(), ["#EXTM3U", "../music/abba/gold/01 dancing queen.mp3"])


class Relink(DiskTest):
    def test_moved_files_found_by_name_album_before_artist(self):
        source = self.playlist("old.w7p", ["D:\\Old\\ABBA\\Old\\Waterloo.mp3",
                                           "D:\\Old\\Queen\\Live Killers\\bohemian rhapsody.mp3",
                                           "D:\\Old\\Someone\\Greatest Hits\\Bohemian Rhapsody.mp3",
                                           "D:\\Old\\Other\\Bohemian Rhapsody.mp3", "D:\\Old\\Never.mp3"],
                               encoding="cp1252", line_break="\r\n")
        status, lines, err = self.checked("--relink", self.music, source)
        self.assertEqual(status, 1, err)
        expected = [
            ("relinked", [self.shown(self.music / "ABBA/Arrival/Waterloo.mp3")]),
            ("relinked", [self.shown(self.music / "Queen/Live Killers/Bohemian Rhapsody.mp3")]),
            ("relinked", [self.shown(self.music / "Queen/Greatest Hits/Bohemian Rhapsody.mp3")]),
            ("ambiguous", [self.shown(self.music / "Queen/Greatest Hits/Bohemian Rhapsody.mp3"),
                           self.shown(self.music / "Queen/Live Killers/Bohemian Rhapsody.mp3")]),
            ("missing", []),
        ]
        for line, (state, disk) in zip(lines, expected):
            self.assertEqual(line["state"], state, line)
            self.assertEqual(line["candidates"] if state == "ambiguous" else [line["disk"]] if disk else [],
                             disk, line)

    def test_a_link_loop_ends_and_counts_no_file_twice(self):
        # Through Loop, every file of Music is there a second time, and a third...
        source = self.playlist("old.m3u8", ["/gone/Waterloo.mp3", "/gone/01 Dancing Queen.mp3"])
        status, lines, err = self.checked("--relink", self.music, "--relink", self.music / "ABBA", source)
        self.assertEqual((status, [line["state"] for line in lines]), (0, ["relinked", "relinked"]), err)

    def test_a_relink_folder_that_is_not_there_or_no_folder_is_a_warning(self):
        source = self.playlist("old.m3u8", ["/gone/Waterloo.mp3"])
        for folder in (self.dir / "nowhere", source):
            status, lines, err = self.checked("--relink", folder, source)
            self.assertEqual((status, [line["state"] for line in lines]), (1, ["missing"]), err)
            self.assertEqual(err.count("cannot read folder"), 1, err)

    def test_relink_writes_the_new_place(self):
        source = self.playlist("old.m3u8", ["/gone/Arrival/waterloo.mp3"])
        target = self.dir / "lists" / "new.w7p"
        status, _, err = self.run_w7p("convert", "--relink", self.music, "--relative", source, target)
        self.assertEqual((status, err), (0, ""))
        self.assertIn(b"\r\n..\\Music\\ABBA\\Arrival\\Waterloo.mp3\r\n", target.read_bytes())


class Forms(DiskTest):
    def test_relative_and_absolute(self):
        source = self.playlist("old.m3u8", [f"{self.music}/ABBA/Gold/01 Dancing Queen.mp3", "../Music/Hits/song.mp3",
                                            "http://radio.example/live"])
        rows = [
            (["--relative"], "new.m3u8", ["../Music/ABBA/Gold/01 Dancing Queen.mp3", "../Music/Hits/song.mp3"]),
            (["--relative"], "sub/new.m3u8", ["../../Music/ABBA/Gold/01 Dancing Queen.mp3",
                                              "../../Music/Hits/song.mp3"]),
            # On Windows a path from the root, of the current drive, is not relative.
            (["--absolute"], "new.m3u8", [f"{self.music}/ABBA/Gold/01 Dancing Queen.mp3",
                                          self.shown(self.music / "Hits/song.mp3")]),
        ]
        (self.dir / "lists" / "sub").mkdir()
        for options, name, expected in rows:
            with self.subTest(options=options, output=name):
                target = self.dir / "lists" / name
                status, _, err = self.run_w7p("convert", *options, source, target)
                # POSIX paths: for Linux on both programs, with its separators; the Windows
                # program's own absolute paths are of a drive, which a player there does not open.
                windows_paths = [e for e in expected if e.startswith("Z:")]
                self.assertEqual((status, err.count("is a Windows path")), (1 if windows_paths else 0, len(windows_paths)),
                                 err)
                self.assertEqual(target.read_text().splitlines()[1:], expected + ["http://radio.example/live"])

    def test_relative_into_w7p_takes_its_path_rule(self):
        source = self.playlist("old.m3u8", [f"{self.dir}/lists/here.mp3", f"{self.music}/Hits/song.mp3"])
        target = self.dir / "lists" / "new.w7p"
        status, _, err = self.run_w7p("convert", "--relative", source, target)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(target.read_bytes().split(b"\r\n")[2:4], [b".\\here.mp3", b"..\\Music\\Hits\\song.mp3"])

    def test_a_name_that_is_not_utf8_has_one_answer_in_every_command(self):
        """Natively such a name is its bytes, as the file's own; the Windows program sees
        U+FFFD in their place (as Wine lists the folder) and finds no file under such a
        name, nor under one that holds a character that no Windows name holds, whichever
        way the entry writes it, but says where one may be."""
        music = os.fsencode(self.music)
        for name in (b"/Odd/caf\xe9.mp3", b"/Bj\xf6rk/Song.mp3", b"/Odd/what?.mp3"):
            os.makedirs(os.path.dirname(music + name), exist_ok=True)
            open(music + name, "wb").close()
        shown = "\ufffd"
        # The entry (under Music), the native check's state and the Windows program's
        # unshown path (under Music); the last entry is found by --relink alone.
        rows = [
            (b"/Odd/caf\xe9.mp3", "found", f"Odd/caf{shown}.mp3"),
            (b"/odd/CAF\xe9.mp3", "missing", f"Odd/caf{shown}.mp3"),
            (b"/Odd/caf\xef\xbf\xbd.mp3", "missing", f"Odd/caf{shown}.mp3"),
            (b"/Bj\xf6rk/Song.mp3", "found", f"Bj{shown}rk"),
            (b"/Odd/what?.mp3", "found", "Odd/what?.mp3"),  # no Windows name holds "?"
            (b"/Moved/caf\xe9.mp3", "relinked", f"Odd/caf{shown}.mp3"),
        ]
        source = self.dir / "lists" / "odd.m3u8"
        source.write_bytes(b"".join(music + entry + b"\n" for entry, _, _ in rows))
        status, lines, err = self.checked("--relink", self.music, source)
        self.assertEqual(status, 1, err)
        for line, (entry, state, unshown) in zip(lines, rows):
            with self.subTest(entry=entry):
                if self.native:
                    self.assertEqual((line["state"], "unshown" in line), (state, False))
                else:
                    self.assertEqual((line["state"], line["unshown"]), ("missing", self.shown(self.music / unshown)))
        self.assertEqual(len(lines), len(rows))
        # The same answer from check as text and from each conversion that looks entries up.
        notes = {i + 1: f" (there under a name that Windows cannot show: {self.shown(self.music / unshown)})"
                 for i, (_, _, unshown) in enumerate(rows)}
        status, out, err = self.run_w7p("check", "--relink", self.music, source)
        for number, (entry, state, _) in enumerate(rows, 1):
            with self.subTest(check=entry):
                if self.native:
                    self.assertEqual(f"{number} {state}: " in out, state != "found", out)
                    self.assertNotIn("Windows", out)
                else:
                    self.assertIn(f"{number} missing: ", out)
                    self.assertIn(notes[number], out)
        for option, kept in (("--resolve", "kept as it was"), ("--drop-missing", "left out")):
            target = self.dir / "lists" / "new.m3u8"
            status, _, err = self.run_w7p("convert", option, "--relink", self.music, source, target)
            with self.subTest(option=option):
                if self.native:
                    self.assertEqual((status, err.count("missing on disk")), (1, 2), err)
                    self.assertEqual(target.read_bytes().splitlines()[1:],
                                     [music + e for e, state, _ in rows if option == "--resolve" or state != "missing"])
                else:
                    for number in notes:
                        self.assertIn(f"entry {number}: missing on disk: ", err)
                        self.assertIn(notes[number] + "; " + kept, err)

class Differential(DiskTest):
    """The same answers from the native w7p and the Windows program."""

    def normal(self, text):
        # The Windows program looks a Windows path up on its drive; natively it is nowhere.
        text = re.sub(r',"looked":("[A-Y]:[^"]*"|null)', "", text)
        text = text.replace("file:///Z:/", "file:///").replace("Z:\\\\", "/").replace("Z:\\", "/")
        return text.replace("\\\\", "/").replace("\\", "/")

    def test_check_and_convert_agree(self):
        source = self.playlist("all.w7p", ["..\\Music\\" + e.replace("/", "\\") for e, _, _ in LOOKUPS] +
                               ["D:\\Old\\Arrival\\waterloo.mp3"], encoding="cp1252", line_break="\r\n")
        native = os.environ.get("W7P_NATIVE")
        if not native or not os.environ.get("W7P_EXE"):
            self.skipTest("needs W7P_NATIVE and W7P_EXE")
        # For Windows, whose paths the Windows program writes: the paths of this machine, for it
        # of drive Z:, are taken for what they are on both.
        for args in (["check", "--json", source], ["check", "--relink", self.music, source],
                     ["convert", "--for", "windows", "--relink", self.music, source, "-", "--to", "m3u8"],
                     ["convert", "--for", "windows", "--drop-missing", "--absolute", source, "-", "--to", "xspf"]):
            with self.subTest(args=args[:3]):
                sides = [self.run_w7p(*args, native=program) for program in (native, False)]
                (ns, nout, nerr), (ws, wout, werr) = sides
                self.assertEqual((ns, self.normal(nout)), (ws, self.normal(wout)), (nerr, werr))


if __name__ == "__main__":
    groups = sys.argv[1:] or ["Check", "Resolve", "Relink", "Forms"]
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(globals()[g]) for g in groups)
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
