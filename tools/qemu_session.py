#!/usr/bin/env -S python3 -B
"""Runs a command in which the programs of another Linux machine start under
qemu-user.

    tools/qemu_session.py TOOLCHAIN_FILE PROGRAM COMMAND [ARGUMENT]...

TOOLCHAIN_FILE is the machine's (cmake/linux-arm64.cmake), which names its
emulator and the folder of its C library (tools/cross_machine.py); PROGRAM
a program built for it, whose ELF header gives the kind of file that the
emulator takes. COMMAND runs in a user and mount namespace of its own, with
a binfmt_misc instance of that namespace's own in which one entry hands
every such file to the emulator: each program of the machine that the
command starts, directly or through setpriv, prlimit or a shell, runs
emulated, while the machine's own binfmt_misc settings stay as they are and
nothing outlives the command. The namespace maps every user and group to
itself, so root stays root for the files and users of the machine.
QEMU_LD_PREFIX names the C library's folder for the emulator. Needs root
and a kernel with binfmt_misc in user namespaces (Linux 6.7). The command's
status is the script's.
"""

import ctypes
import os
import shutil
import sys

from cross_machine import emulator

CLONE_NEWNS = 0x00020000
CLONE_NEWUSER = 0x10000000
BINFMT = "/proc/sys/fs/binfmt_misc"
# Every user and group number but the last, which means "none".
WHOLE_RANGE = "0 0 4294967295\n"


def elf_entry(program, emulator_program):
    """The binfmt_misc entry that hands files of the kind of `program` to
    `emulator_program`: its class, byte order and machine, any kind of executable
    (2, a fixed program, or 3, a position-independent one).

    F opens the emulator now, so it runs from any root and for any user; O
    hands it the program open, so a program it may run but not read still
    starts; P gives the program the argv[0] that its starter gave it."""
    with open(program, "rb") as file:
        header = file.read(20)
    if header[:4] != b"\x7fELF":
        sys.exit(f"{program}: not an ELF program")
    big_endian = header[5] == 2
    magic = bytearray(header[:7]) + bytes(9) + bytearray(header[16:20])
    mask = bytearray(b"\xff" * 7 + b"\x00" * 9 + b"\xff" * 4)
    type_low = 17 if big_endian else 16
    magic[type_low] = 2
    mask[type_low] = 0xFE
    magic[16 + (0 if big_endian else 1)] = 0
    hexed = lambda data: "".join(f"\\x{byte:02x}" for byte in data)
    return f":glimrax-machine:M::{hexed(magic)}:{hexed(mask)}:{emulator_program}:FOP"


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__.strip().splitlines()[3].strip())
    toolchain_file, program = sys.argv[1:3]
    command = sys.argv[3:]
    emulator_name, library_root = emulator(toolchain_file)
    emulator_program = shutil.which(emulator_name)
    if emulator_program is None:
        sys.exit(f"{emulator_name} is missing (Debian's package qemu-user)")
    entry = elf_entry(program, emulator_program)
    libc = ctypes.CDLL(None, use_errno=True)

    # The child enters the namespace; the parent, still root of the machine,
    # maps the users into it, which only the parent namespace may do.
    unshared_read, unshared_write = os.pipe()
    mapped_read, mapped_write = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(unshared_read)
        os.close(mapped_write)
        if libc.unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0:
            os.write(2, f"unshare: {os.strerror(ctypes.get_errno())}\n".encode())
            os._exit(1)
        os.write(unshared_write, b"u")
        os.close(unshared_write)
        if os.read(mapped_read, 1) != b"m":
            os._exit(1)
        # The new mounts stay in this namespace.
        if os.system(f"mount --make-rprivate / && mount -t binfmt_misc binfmt_misc {BINFMT}"):
            os._exit(1)
        with open(f"{BINFMT}/register", "w") as register:
            register.write(entry)
        os.environ["QEMU_LD_PREFIX"] = library_root
        try:
            os.execvp(command[0], command)
        except OSError as error:
            os.write(2, f"{command[0]}: {error.strerror}\n".encode())
            os._exit(127)
    os.close(unshared_write)
    os.close(mapped_read)
    if os.read(unshared_read, 1) == b"u":
        for name in ("uid_map", "gid_map"):
            with open(f"/proc/{child}/{name}", "w") as mapping:
                mapping.write(WHOLE_RANGE)
        os.write(mapped_write, b"m")
    os.close(mapped_write)
    _, status = os.waitpid(child, 0)
    sys.exit(os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))


if __name__ == "__main__":
    main()
