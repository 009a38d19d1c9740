#!/usr/bin/env -S python3 -B
"""Checks what tools/make_release.sh left in DIST, as an operator gets it:

    check_release.py DIST BUILDS

SHA256SUMS holds every other file and sha256sum -c passes; the source
archive unpacks into glimrax-VERSION/ with the tree of the commit; each
Debian package's Architecture is its file name's and its program's machine,
its Depends names the C library, and lintian finds nothing; each zip holds
the program, the README, the licence and the manual, its program a PE of
the machine its name gives. The arm64 and armhf programs under qemu-user
leave what the amd64 one leaves on the same games at prob 0
(tools/machines_match.py), and every Linux program stamps a message at a
moment past 2038 right, its clock set by the clock library of its build in
BUILDS/MACHINE.
"""
import pathlib
import re
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile

from cross_machine import emulated

TOOLS = pathlib.Path(__file__).resolve().parent
SOURCE = TOOLS.parent
# Debian's architecture: the ELF class (1 for 32 bits, 2 for 64) and machine
# of its programs, and the toolchain file of its build here, if not native.
LINUX_MACHINES = {
    "amd64": (2, 62, None),
    "arm64": (2, 183, SOURCE / "cmake/linux-arm64.cmake"),
    "armhf": (1, 40, SOURCE / "cmake/linux-armhf.cmake"),
}
# The machine in a zip's name: the PE machine of its program.
WINDOWS_MACHINES = {"x86_64": 0x8664, "x86": 0x014C}
ZIP_CONTENTS = ["LICENSE.txt", "README.txt", "glimrax.exe", "glimrax.html"]
# 29 February 2040, 13:14:15 UTC: past what 32 bits of time hold.
LATE_SECOND = "2214134055"
LATE_STAMP = (b"01:14:15 PM", b"02/29/52")
MESSAGE_RECORD_SIZE = 186


def elf_machine(program):
    header = pathlib.Path(program).read_bytes()[:20]
    byte_order = "<" if header[5] == 1 else ">"
    return header[4], struct.unpack(byte_order + "H", header[18:20])[0]


def pe_machine(image):
    start = struct.unpack("<I", image[0x3C:0x40])[0]
    if image[start:start + 4] != b"PE\0\0":
        return None
    return struct.unpack("<H", image[start + 4:start + 6])[0]


def late_stamps(program, machine, builds, work):
    """The stamps of the messages that `program` posts on the demo game with
    its clock at LATE_SECOND."""
    game = pathlib.Path(work, f"late-{machine}")
    subprocess.run([sys.executable, "-B", str(TOOLS / "demo_data.py"), "make", str(game)],
                   check=True, stdout=subprocess.DEVNULL)
    before = (game / "twsmf.dat").stat().st_size
    library = pathlib.Path(builds, machine, "tests", "libglimrax_preloaded_clock.so").resolve()
    toolchain = LINUX_MACHINES[machine][2]
    preload = f"LD_PRELOAD={library}"
    command = [str(program), "0", str(game)]
    if toolchain:
        # The library is for the emulated program, not for the emulator.
        command = emulated(toolchain, command)
        preload = "QEMU_SET_ENV=" + preload
    ran = subprocess.run(["env", "TZ=UTC", preload, f"GLIMRAX_TEST_CLOCK={LATE_SECOND}",
                          *command], stdin=subprocess.DEVNULL, capture_output=True, check=False)
    if ran.returncode != 0:
        return {("status", str(ran.returncode).encode())}
    messages = (game / "twsmf.dat").read_bytes()
    stamps = set()
    for start in range(before, len(messages), MESSAGE_RECORD_SIZE):
        record = messages[start:start + MESSAGE_RECORD_SIZE]
        stamps.add((record[166:166 + record[165]], record[178:178 + record[177]]))
    return stamps


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    dist, builds = (pathlib.Path(argument) for argument in sys.argv[1:])
    faults = []

    sums = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=dist,
                          capture_output=True, text=True, check=False)
    listed = sorted(line.split(maxsplit=1)[1].lstrip("*")
                    for line in (dist / "SHA256SUMS").read_text().splitlines())
    present = sorted(path.name for path in dist.iterdir() if path.name != "SHA256SUMS")
    if sums.returncode != 0 or listed != present:
        faults.append(f"SHA256SUMS: {sums.stdout}{sums.stderr} lists {listed} of {present}")

    archives = list(dist.glob("glimrax-*.tar.gz"))
    commit_files = subprocess.run(["git", "-C", str(SOURCE), "ls-tree", "-r", "--name-only",
                                   "HEAD"], capture_output=True, text=True, check=True)
    for archive in archives:
        top = archive.name[:-len(".tar.gz")]
        with tarfile.open(archive) as tar:
            files = sorted(member.name[len(top) + 1:] for member in tar.getmembers()
                           if member.isfile() or member.issym())
        if files != sorted(commit_files.stdout.splitlines()):
            faults.append(f"{archive.name} does not hold the tree of HEAD under {top}/")
    if len(archives) != 1:
        faults.append(f"one source archive wanted, found {[a.name for a in archives]}")

    with tempfile.TemporaryDirectory() as work:
        programs = {}
        for machine, (elf_class, elf_number, _) in LINUX_MACHINES.items():
            found = list(dist.glob(f"glimrax_*_{machine}.deb"))
            if len(found) != 1:
                faults.append(f"one Debian package for {machine} wanted, found {found}")
                continue
            package = found[0]
            fields = subprocess.run(["dpkg-deb", "-f", str(package), "Architecture", "Depends"],
                                    capture_output=True, text=True, check=True).stdout
            architecture = re.search(r"^Architecture: (\S+)$", fields, re.M)
            if architecture is None or architecture[1] != machine:
                faults.append(f"{package.name}: {fields.strip()}")
            if not re.search(r"^Depends: libc6 \(>= [0-9.]+\)$", fields, re.M):
                faults.append(f"{package.name}: the Depends are not the C library's: {fields}")
            unpacked = pathlib.Path(work, machine)
            subprocess.run(["dpkg-deb", "-x", str(package), str(unpacked)], check=True)
            program = unpacked / "usr/bin/glimrax"
            if elf_machine(program) == (elf_class, elf_number):
                programs[machine] = program
            else:
                faults.append(f"{package.name}: its program is of the ELF class and machine "
                              f"{elf_machine(program)}")
            lintian = subprocess.run(["lintian", str(package)], capture_output=True, text=True,
                                     check=False)
            if lintian.stdout or lintian.returncode != 0:
                faults.append(f"{package.name}: lintian says\n{lintian.stdout}{lintian.stderr}")

        for machine, number in WINDOWS_MACHINES.items():
            found = list(dist.glob(f"glimrax-*-windows-{machine}.zip"))
            if len(found) != 1:
                faults.append(f"one zip for Windows {machine} wanted, found {found}")
                continue
            with zipfile.ZipFile(found[0]) as archive:
                if sorted(archive.namelist()) != ZIP_CONTENTS:
                    faults.append(f"{found[0].name} holds {archive.namelist()}")
                    continue
                if pe_machine(archive.read("glimrax.exe")) != number:
                    faults.append(f"{found[0].name}: glimrax.exe is no PE of {machine}")

        if "amd64" in programs:
            for machine, (_, _, toolchain) in LINUX_MACHINES.items():
                if toolchain is None or machine not in programs:
                    continue
                compared = subprocess.run([str(TOOLS / "machines_match.py"), str(toolchain),
                                           str(programs["amd64"]), str(programs[machine])],
                                          capture_output=True, text=True, check=False)
                print(f"{machine} beside amd64: {compared.stdout.strip()}")
                if compared.returncode != 0:
                    faults.append(f"{machine} leaves other bytes than amd64")
        for machine, program in programs.items():
            stamps = late_stamps(program, machine, builds, work)
            print(f"{machine} at {LATE_SECOND}: stamps {sorted(stamps)}")
            if stamps != {LATE_STAMP}:
                faults.append(f"{machine}: stamps past 2038 are {stamps}, not {LATE_STAMP}")

    for fault in faults:
        print("FAULT:", fault)
    if faults:
        return 1
    print(f"{dist}: {', '.join(present)} and SHA256SUMS, all checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
