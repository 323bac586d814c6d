#!/usr/bin/env python3
"""The completion scripts that the build printed load in their shells, and bash and fish
complete commands, options, format names, shells and files with them.

  check_completion.py W7P GENERATED_FOLDER SCRATCH_FOLDER
"""
import json
import pathlib
import shutil
import subprocess
import sys

# The words typed, the last one being completed; what must be offered, and what must not.
CASES = [
    (["w7p", "con"], {"convert"}, set()),
    (["w7p", ""], {"list", "convert", "about", "completion"}, {"manual"}),
    (["w7p", "--ver"], {"--version"}, set()),
    (["w7p", "list", "--js"], {"--json"}, set()),
    (["w7p", "list", "--"], {"--json", "--from", "--strict"}, {"--to", "--map"}),
    (["w7p", "convert", "--m"], {"--map"}, set()),
    (["w7p", "convert", "--to", "m3"], {"m3u", "m3u8"}, {"pls"}),
    (["w7p", "completion", ""], {"bash", "zsh", "fish", "powershell"}, set()),
    (["w7p", "list", "{scratch}/old"], {"{scratch}/old list.w7p"}, set()),
    (["w7p", "convert", "{scratch}/old list.w7p", "{scratch}/ne"], {"{scratch}/new.m3u8"}, set()),
]


def bash_offers(script, words):
    line = " ".join(f"'{w}'" for w in words)
    program = (f"source '{script}'\nCOMP_WORDS=({line}); COMP_CWORD={len(words) - 1}; _w7p\n"
               "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
    done = subprocess.run(["bash", "--norc", "-c", program], capture_output=True, text=True, timeout=30)
    return set(done.stdout.splitlines()), done.stderr


def fish_offers(script, words):
    typed = " ".join(w.replace(" ", "\\ ") for w in words)
    program = f"source '{script}'; complete -C '{typed}'"
    done = subprocess.run(["fish", "--no-config", "-c", program], capture_output=True, text=True, timeout=30)
    offered = {line.split("\t")[0].replace("\\ ", " ") for line in done.stdout.splitlines()}
    return offered, done.stderr


def format_cases(w7p):
    """--from offers every format that w7p knows, --to only those it writes."""
    listed = json.loads(subprocess.run([w7p, "--describe"], capture_output=True, text=True).stdout)["formats"]
    names = {f["name"] for f in listed}
    read_only = {f["name"] for f in listed if not f["writes"]}
    return [(["w7p", "list", "--from", ""], names, set()),
            (["w7p", "convert", "--to", ""], names - read_only, read_only)]


def main(w7p, generated, scratch):
    generated, scratch = pathlib.Path(generated), pathlib.Path(scratch)
    cases = CASES + format_cases(w7p)
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)
    for name in ("old list.w7p", "new.m3u8"):
        (scratch / name).write_bytes(b"")
    failures = []
    for shell in ("bash", "zsh", "fish"):
        script = generated / f"w7p.{shell}"
        if not shutil.which(shell):
            failures.append(f"{shell} is not installed (scripts/setup installs it)")
            continue
        checked = subprocess.run([shell, "-n", str(script)], capture_output=True, text=True)
        if checked.returncode != 0 or not script.read_text().strip():
            failures.append(f"{shell} -n {script.name}: status {checked.returncode} {checked.stderr}")

    for shell, offers in (("bash", bash_offers), ("fish", fish_offers)):
        if not shutil.which(shell):
            continue
        for words, wanted, unwanted in cases:
            words = [w.replace("{scratch}", str(scratch)) for w in words]
            wanted = {w.replace("{scratch}", str(scratch)) for w in wanted}
            offered, errors = offers(generated / f"w7p.{shell}", words)
            if not wanted <= offered or offered & unwanted or errors:
                failures.append(f"{shell}, {words}: offered {sorted(offered)}, wanted {sorted(wanted)}"
                                f"{', not ' + str(sorted(unwanted)) if unwanted else ''} {errors}")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(cases)} cases in bash and fish")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
