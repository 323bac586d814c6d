#!/usr/bin/env python3
"""Checks the built DLL's export table and imports, as a player's loader sees them."""
import re
import subprocess
import sys

EXPECTED = {
    1: "BMK_PL_Time", 2: "BMK_PL_PlayLitsInfo", 3: "BMK_PL_DllInfo", 4: "BMK_PL_OutSave",
    5: "BMK_PL_InSave", 6: "BMK_PL_Ext", 7: "BMK_PL_About", 8: "BMK_PL_Count", 9: "BMK_PL_ExtInfo",
    10: "BMK_PL_Info",
    11: "BMK_PL_Clear", 12: "BMK_PL_Out_2", 13: "BMK_PL_Out_1", 14: "BMK_PL_In",
}
# DLLs that every Windows has; nothing of a compiler's runtime.
ALLOWED_IMPORTS = {"kernel32.dll", "user32.dll", "msvcrt.dll", "advapi32.dll", "ole32.dll"}


def main(objdump, dll):
    dump = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    failures = []
    if "file format pei-i386" not in dump:
        failures.append("not a PE32 i386 image")
    name = re.search(r"^Name\s+\S+\s+(\S+)$", dump, re.M)
    if not name or name.group(1) != "BMK_PL_W7P.dll":
        failures.append(f"module name {name.group(1) if name else None!r}")
    base = re.search(r"^Ordinal Base\s+(\d+)", dump, re.M)
    if not base or base.group(1) != "1":
        failures.append("ordinal base is not 1")
    table = dump.split("[Ordinal/Name Pointer] Table", 1)[-1].split("\n\n", 1)[0]
    exports = {int(i) + 1: n for i, n in re.findall(r"\[\s*(\d+)\]\s+(\S+)", table)}
    if exports != EXPECTED:
        failures.append(f"exports {sorted(exports.items())} instead of {sorted(EXPECTED.items())}")
    addresses = re.findall(r"\+base\[\s*(\d+)\]", dump)
    if sorted(int(a) for a in addresses) != sorted(EXPECTED):
        failures.append(f"ordinals in the address table: {addresses}")
    imports = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)}
    if not imports or not imports <= ALLOWED_IMPORTS:
        failures.append(f"imports {sorted(imports)}")
    for f in failures:
        print("FAIL:", f)
    print("exports and imports:", "bad" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
