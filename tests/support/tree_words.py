"""What nothing that a user installs may name: the ./w7p launcher of a source tree, and the
settings that only the launcher and the tests give w7p. A user of a package has no source
tree, so help, manual pages, messages and documents that named them would send the user to
something that is not there."""
import re
import subprocess

# The launcher as a command (not ./w7p_1.0_amd64.deb, not w7p.exe), and what it is told by.
LAUNCHER = re.compile(rb"\./w7p(?![\w-]|\.\w)|\bW7P_WINE\b|\bW7P_EXE\b")
# What the launcher and the tests tell the programs; the programs read these names, so only
# texts are held to them.
SETTINGS = re.compile(rb"\bW7P_(?:SIGNAL_DIR|STDIN_CLOSED|STDERR_IS_TERMINAL|PROGRESS_AFTER_MS)\b")


def named(data, program=False):
    """The words of the tree that data names: bytes of a text, or of a program when program."""
    found = LAUNCHER.findall(data) + ([] if program else SETTINGS.findall(data))
    return sorted({word.decode() for word in found})


def said_by(program):
    """(what, bytes) of what a w7p says to a user: its help and each command's, about,
    --version and its refusal of another plug-in. program: the command that runs it."""
    def run(*args):
        shown = subprocess.run([*program, *args], capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
        return f"w7p {' '.join(args)}", shown.stdout + shown.stderr

    what, help_text = run("--help")
    yield what, help_text
    part = None
    for line in help_text.decode(errors="replace").splitlines():
        part = line[:-1] if line.endswith(":") and not line.startswith(" ") else part
        if part == "Subcommands" and line.startswith("  "):
            yield run(line.split()[0], "--help")
    for args in (["about"], ["--version"], ["--plugin", "other.dll", "about"]):
        yield run(*args)
