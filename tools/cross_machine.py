"""What runs the programs of another Linux machine here: qemu-user's
emulator for it, and the folder of the machine's dynamic loader and C
library, as the machine's toolchain file (cmake/linux-MACHINE.cmake) names
them for CMake."""
import pathlib
import re


def emulator(toolchain_file):
    """The emulator's program and the library folder of the machine."""
    text = pathlib.Path(toolchain_file).read_text()
    named = dict(re.findall(r"set\(GLIMRAX_CROSS_(TRIPLET|EMULATOR) (\S+)\)", text))
    if set(named) != {"TRIPLET", "EMULATOR"}:
        raise SystemExit(f"{toolchain_file}: names no triplet and emulator of a cross build")
    # Debian's cross packages of the C library keep it under /usr/TRIPLET.
    return named["EMULATOR"], f"/usr/{named['TRIPLET']}"


def emulated(toolchain_file, command):
    """`command`, a program of the machine and its arguments, under the
    emulator."""
    program, library_root = emulator(toolchain_file)
    return [program, "-L", library_root, *command]
