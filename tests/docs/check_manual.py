#!/usr/bin/env python3
"""The manual page lints clean in mandoc, groff and man, and names every command and option
that w7p --help names; the users' manual (docs/w7p.md) shows every command, and its table
of options says of each what --help says, word for word, for the commands that take it.

  check_manual.py W7P MANUAL_PAGE USERS_MANUAL
"""
import re
import subprocess
import sys

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "FORMATS", "EXIT STATUS", "ENVIRONMENT",
            "EXAMPLES", "SEE ALSO"]


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=60, **options)


def help_of(w7p, *command):
    """The commands and the options of one --help: (commands, options, formats named)."""
    text = run([w7p, *command, "--help"]).stdout
    part, commands, options = None, [], []
    for line in text.splitlines():
        if line.endswith(":") and not line.startswith(" "):
            part = line[:-1]
        elif line.startswith("  ") and part in ("Options", "Subcommands"):
            first = line.split()[0]
            if part == "Subcommands":
                commands.append(first)
            else:
                options += [name for name in first.split(",") if name.startswith("--") and name != "--help"]
    formats = re.findall(r"whatever its extension: (.*)", text)
    return commands, options, formats


# An option's line in --help: its name and value ("--map FROM=TO ..."), then what it does.
HELP_LINE = re.compile(r"^  (--\S+(?: \S+)*?)(?: \.\.\.)?  +(\S.*)$")
# Before any command, as the options of the program itself are given.
PROGRAM = "before any command"


def help_rows(w7p, commands):
    """The table of options that --help gives: {(option and value, what it does): [commands]}."""
    rows = {}
    for command in [None, *commands]:
        text = run([w7p, *([command] if command else []), "--help"]).stdout
        part = None
        for line in text.splitlines():
            if line.endswith(":") and not line.startswith(" "):
                part = line[:-1]
            elif part == "Options" and (m := HELP_LINE.match(line)) and not m.group(1).startswith("--help"):
                rows.setdefault((m.group(1), m.group(2)), []).append(command or PROGRAM)
    return rows


def manual_rows(users):
    """The table of options in docs/w7p.md as text: {(option and value, what it does): [commands]}."""
    rows = {}
    for line in users.splitlines():
        if not line.startswith("| `--"):
            continue
        cells = [cell.strip() for cell in re.split(r"(?<!\\)\|", line)[1:-1]]
        plain = [re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", cell).replace("`", "").replace("\\|", "|") for cell in cells]
        rows[(plain[0], plain[2])] = plain[1].split(", ")
    return rows


def main(w7p, page, users_manual):
    failures = []
    checks = {
        "mandoc -T lint": ["mandoc", "-T", "lint", page],
        "groff -ww": ["groff", "-ww", "-man", "-z", page],
        "man -l --warnings": ["man", "--warnings", "-l", page],
    }
    for name, command in checks.items():
        said = run(command, env={"MANWIDTH": "80", "PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"})
        if said.returncode != 0 or said.stderr or (name.startswith("mandoc") and said.stdout):
            failures.append(f"{name}: status {said.returncode}: {said.stdout}{said.stderr}")

    rendered = run(["mandoc", "-T", "utf8", "-O", "width=200", page]).stdout
    rendered = re.sub(".\b", "", rendered)  # bold and underline
    headings = [line for line in rendered.splitlines() if line and not line.startswith(" ")][1:-1]
    if headings != SECTIONS:
        failures.append(f"the sections are {headings}, not {SECTIONS}")
    with open(users_manual, encoding="utf-8") as f:
        users = f.read()

    commands, options, _ = help_of(w7p)
    if not commands:
        failures.append("w7p --help lists no commands")
    for option in options:
        if not re.search(rf"^ {{7}}{option}\b", rendered, re.M):
            failures.append(f"the manual page does not describe {option}")
    for command in commands:
        if not re.search(rf"^ {{3}}{command}\b", rendered, re.M):
            failures.append(f"the manual page has no section for the command {command}")
        if f"w7p {command}" not in users:
            failures.append(f"docs/w7p.md does not show the command {command}")
        _, command_options, formats = help_of(w7p, command)
        for option in command_options:
            options.append(option)
            if not re.search(rf"^ {{7}}{option}\b", rendered, re.M):
                failures.append(f"the manual page does not describe {command} {option}")
        for names in formats:
            for name in re.split(r", | or ", names):
                if not re.search(rf"^ {{7}}{name}\b", rendered, re.M):
                    failures.append(f"the manual page's formats lack {name}")
    said, shown = help_rows(w7p, commands), manual_rows(users)
    for row in sorted(said.keys() - shown.keys()):
        failures.append(f"docs/w7p.md's table of options lacks, as --help says it: | `{row[0]}` | "
                        f"{', '.join(said[row])} | {row[1]} |")
    for row in sorted(shown.keys() - said.keys()):
        failures.append(f"docs/w7p.md's table of options has what no --help says: {row[0]}: {row[1]}")
    for row in sorted(said.keys() & shown.keys()):
        if said[row] != shown[row]:
            failures.append(f"docs/w7p.md gives {row[0]} to {', '.join(shown[row])}; --help to {', '.join(said[row])}")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(commands)} commands, {len(set(options))} options checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
