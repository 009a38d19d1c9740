#!/usr/bin/env -S python3 -B
"""Runs this machine's build of Glimrax and another Linux machine's build
(under qemu-user) on two copies of each of two games at prob 0, and compares
what they leave (tools/program_comparison.py): the demo game, and a game in
which every player is cloaked with the largest reserve, 32767, beside 65,531
messages, the most that the host game searches. A big-endian machine's build
shows so that every field of the host files is read and written
little-endian.

    machines_match.py TOOLCHAIN_FILE NATIVE_PROGRAM OTHER_PROGRAM
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

from cross_machine import emulated
from program_comparison import differences, run, summary

TOOLS = pathlib.Path(__file__).resolve().parent
GAMES = {
    "the demo game": ["make"],
    "every player cloaked, reserves 32767, 65,531 messages":
        ["scenario", "--cloaked", "all", "--reserve", "32767", "--messages", "65531",
         "--log-bytes", "2"],
}


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    toolchain_file, native_program, other_program = sys.argv[1:]
    failed = False
    for game, making in GAMES.items():
        with tempfile.TemporaryDirectory() as root:
            folders = [pathlib.Path(root, "native", "game"), pathlib.Path(root, "other", "game")]
            subprocess.run([sys.executable, "-B", str(TOOLS / "demo_data.py"), *making,
                            str(folders[0])], check=True, stdout=subprocess.DEVNULL)
            shutil.copytree(folders[0], folders[1])
            runs = (run([native_program, "0", str(folders[0])], f"{folders[0]}/"),
                    run(emulated(toolchain_file, [other_program, "0", str(folders[1])]),
                        f"{folders[1]}/"))
            faults = differences(("this machine", "the other"), runs, folders)
            print(f"{game}: " + ("\n".join(faults) if faults else summary(folders[0], runs[0][2])))
            failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
