#!/usr/bin/env python3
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

TOOLS = pathlib.Path(__file__).resolve().parent
MESSAGE_RECORD_SIZE = 186
# The time (a length byte and 11 characters) and the date (one and 8) end
# each message record.
STAMP_START = 165


def run(command, data):
    finished = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                              start_new_session=True, timeout=120, check=False)
    # Each build names the data folder in its own form.
    def plain(stream):
        return stream.replace(b"\r\n", b"\n").replace(os.fsencode(data), b"DATA")
    return finished.returncode, plain(finished.stdout), plain(finished.stderr)


def without_stamps(messages):
    kept = bytearray(messages)
    for start in range(0, len(kept) - MESSAGE_RECORD_SIZE + 1, MESSAGE_RECORD_SIZE):
        kept[start + STAMP_START:start + MESSAGE_RECORD_SIZE] = bytes(
            MESSAGE_RECORD_SIZE - STAMP_START)
    return bytes(kept)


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
        faults = []
        for name, what in zip(("exit status", "standard output", "console text"),
                              zip(linux, windows)):
            if what[0] != what[1]:
                faults.append(f"{name} differs:\n--- Linux\n{what[0]!r}\n--- Windows\n{what[1]!r}")
        names = sorted(p.name for p in linux_data.iterdir())
        if names != sorted(p.name for p in windows_data.iterdir()):
            faults.append(f"the files differ: {names} and "
                          f"{sorted(p.name for p in windows_data.iterdir())}")
        for name in names:
            left = (linux_data / name).read_bytes()
            right_path = windows_data / name
            right = right_path.read_bytes() if right_path.exists() else b""
            if name.lower() == "twsmf.dat":
                left, right = without_stamps(left), without_stamps(right)
            if left != right:
                faults.append(f"{name} differs")
        for fault in faults:
            print(fault)
        if faults:
            return 1
        print(f"the same files ({', '.join(names)}), messages but for their stamps, "
              f"and console text ({len(linux[2].splitlines())} lines)")
        return 0


if __name__ == "__main__":
    sys.exit(main())
