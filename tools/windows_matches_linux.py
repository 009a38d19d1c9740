#!/usr/bin/env -S python3 -B
"""Runs the Linux build and the Windows build (under wine) on two copies of
one demo game at prob 0, the Windows copy named as a bare drive (Q:), and
compares what they leave: the record files and the log byte for byte, the
messages but for their time and date, and the console text on a pipe (CR LF
allowed). Run inside tools/wine_session.sh:

    windows_matches_linux.py LINUX_PROGRAM WINDOWS_PROGRAM WINE_PREFIX
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from program_comparison import differences, run, summary

TOOLS = pathlib.Path(__file__).resolve().parent


def main():
    linux_program, windows_program = sys.argv[1:3]
    prefix = os.path.abspath(sys.argv[3])
    with tempfile.TemporaryDirectory() as root:
        linux_data = pathlib.Path(root, "linux", "game")
        windows_data = pathlib.Path(root, "windows", "game")
        subprocess.run([sys.executable, str(TOOLS / "demo_data.py"), "make", str(linux_data)],
                       check=True, stdout=subprocess.DEVNULL)
        shutil.copytree(linux_data, windows_data)
        # The Windows copy is a drive of its own, named bare: "Q:" must be
        # the drive's root.
        drive = pathlib.Path(prefix, "dosdevices", "q:")
        drive.unlink(missing_ok=True)
        drive.symlink_to(windows_data)
        try:
            linux = run([linux_program, "0", str(linux_data)], str(linux_data) + "/")
            windows = run([str(TOOLS / "wine_run.sh"), prefix, windows_program, "0", "Q:"],
                          "Q:\\")
        finally:
            drive.unlink()
        faults = differences(("Linux", "Windows"), (linux, windows), (linux_data, windows_data))
        for fault in faults:
            print(fault)
        if faults:
            return 1
        print(summary(linux_data, linux[2]))
        return 0


if __name__ == "__main__":
    sys.exit(main())
