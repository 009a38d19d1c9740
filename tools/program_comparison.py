"""Two builds of Glimrax on two copies of one game: each run as a script
sees it, and what differs between the two, for tools/windows_matches_linux.py
and tools/machines_match.py.

The two must leave the same record files and log byte for byte, the same
messages but for their time and date (a run's own moment), the same exit
status and standard output, and the same console text on a pipe, CR LF
taken for LF and each build's form of the data path for the path.
"""
import os
import pathlib
import subprocess

MESSAGE_RECORD_SIZE = 186
# The time (a length byte and 11 characters) and the date (one and 8) end
# each message record.
STAMP_START = 165


def run(command, data_path):
    """Runs `command` with no standard input, in a session of its own; its
    status, standard output and console text, with `data_path` (as the
    build names the data folder) written DATA."""
    finished = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                              start_new_session=True, timeout=300, check=False)

    def plain(stream):
        return stream.replace(b"\r\n", b"\n").replace(os.fsencode(data_path), b"DATA")
    return finished.returncode, plain(finished.stdout), plain(finished.stderr)


def without_stamps(messages):
    kept = bytearray(messages)
    for start in range(0, len(kept) - MESSAGE_RECORD_SIZE + 1, MESSAGE_RECORD_SIZE):
        kept[start + STAMP_START:start + MESSAGE_RECORD_SIZE] = bytes(
            MESSAGE_RECORD_SIZE - STAMP_START)
    return bytes(kept)


def differences(names, runs, folders):
    """What differs between two runs (status, output, console text) named
    `names`, and between the data folders that they left."""
    faults = []
    for what, pair in zip(("exit status", "standard output", "console text"), zip(*runs)):
        if pair[0] != pair[1]:
            faults.append(f"{what} differs:\n--- {names[0]}\n{pair[0]!r}\n"
                          f"--- {names[1]}\n{pair[1]!r}")
    listed = [sorted(path.name for path in pathlib.Path(folder).iterdir()) for folder in folders]
    if listed[0] != listed[1]:
        faults.append(f"the files differ: {listed[0]} and {listed[1]}")
    for name in listed[0]:
        left = pathlib.Path(folders[0], name).read_bytes()
        right_path = pathlib.Path(folders[1], name)
        right = right_path.read_bytes() if right_path.exists() else b""
        if name.lower() == "twsmf.dat":
            left, right = without_stamps(left), without_stamps(right)
        if left != right:
            faults.append(f"{name} differs")
    return faults


def summary(folder, console_text):
    names = sorted(path.name for path in pathlib.Path(folder).iterdir())
    return (f"the same files ({', '.join(names)}), messages but for their stamps, "
            f"and console text ({len(console_text.splitlines())} lines)")
