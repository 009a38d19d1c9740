#!/usr/bin/env python3
"""A demo data folder for Glimrax, what a run changed in it, and data folders
of chosen sizes for measuring the program.

The files follow the host game's layouts: twdata.dat (126-byte player
records: name length at 0, name from 1, status word at 92), ShipFile.dat
(115-byte ship records: cloak reserve at 87), twsmf.dat (186-byte message
records) and the text log twopeng.dat. Integers are 16-bit little-endian.
"""
import argparse
import itertools
import os
import random
import signal
import struct
import sys

PLAYER_SIZE, SHIP_SIZE, MESSAGE_SIZE = 126, 115, 186
PLAYERS = 151
CLOAK_OFFSET = 2000

FIRST = ["Kor", "Vex", "Ari", "Dro", "Zan", "Mel", "Tor", "Ysa", "Qua", "Bel", "Nim", "Osk"]
LAST = ["ath", "ion", "ura", "ek", "ix", "ara", "on", "el", "is", "ok", "yn", "ar"]
TITLES = ["Captain", "Admiral", "Commander", "Pilot", "Baron", "Duchess"]


def player_name(rng, number):
    name = rng.choice(TITLES) + " " + rng.choice(FIRST) + rng.choice(LAST)
    if number == 42:
        return name.encode("ascii") + bytes([0x92, 0x81])  # code page 437 letters
    return name.encode("ascii")


def text_field(text, capacity):
    return bytes([len(text)]) + text + bytes(capacity - len(text))


def message_record(text, to_player, sender, time, date):
    return (text_field(text, 160) + struct.pack("<hh", to_player, sender)
            + text_field(time, 11) + text_field(date, 8))


def player_record(rng, number):
    record = bytearray(rng.randbytes(PLAYER_SIZE))
    name = player_name(rng, number) if number >= 2 else b"(host)"
    record[0:1 + len(name)] = bytes([len(name)]) + name
    return record


def write_files(folder, contents):
    os.makedirs(folder, exist_ok=True)
    for name, data in contents:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def make(folder):
    rng = random.Random(1701)
    players, ships = bytearray(), bytearray()
    for number in range(PLAYERS):
        record = player_record(rng, number)
        status = rng.randrange(1, 900)
        cloaked = number >= 2 and rng.random() < 0.15
        struct.pack_into("<h", record, 92, status + CLOAK_OFFSET if cloaked else status)
        players += record

        ship = bytearray(rng.randbytes(SHIP_SIZE))
        reserve = rng.choice([0, 0, 0, 1, 1, 3, 5, -1])
        struct.pack_into("<h", ship, 87, reserve)
        ships += ship

    messages = b"".join(
        message_record(text, to, sender, b"09:15:00 AM", b"12/20/38")
        for text, to, sender in [(b"(reserved)", 0, 0), (b"(reserved)", 0, 0),
                                 (b"~1Welcome to the sector, Captain.", 17, 1),
                                 (b"~3Trade convoy sighted near the rim.", 88, 4)])
    log = b"Game started\r\nPlayer #17 joined\r\nPlayer #88 docked at the rim station\r\n\x1a"

    write_files(folder, [("twdata.dat", players), ("ShipFile.dat", ships),
                         ("twsmf.dat", messages), ("twopeng.dat", log)])


MESSAGE_TEXTS = [b"~1Welcome to the sector, Captain.", b"~3Trade convoy sighted near the rim.",
                 b"~2Sir! Our Cloaks have failed!", b"~4Fighters deployed at sector 812."]
LOG_LINES = [b"Player #17 (Captain Korath) docked at the rim station",
             b"Player #88 (Baron Velion) had cloaking failer",
             b"Player #102 (Pilot Zanura) had cloaking failer. Recloaked.",
             b"Game maintenance run"]
LOG_BLOCK = 1 << 16
# A sparse log holds real lines only in its last bytes: the program reads no
# more than the last 128.
SPARSE_LOG_TAIL = 1 << 16


def log_lines(length):
    """Exactly `length` (at least 2) bytes of CR LF lines."""
    text = bytearray()
    for line in itertools.cycle(LOG_LINES):
        if len(text) + len(line) + 2 + 2 > length:
            break
        text += line + b"\r\n"
    return bytes(text + b"-" * (length - len(text) - 2) + b"\r\n")


def write_log(path, length, sparse):
    with open(path, "wb") as out:
        if sparse and length > SPARSE_LOG_TAIL:
            out.truncate(length - SPARSE_LOG_TAIL)
            out.seek(length - SPARSE_LOG_TAIL)
            out.write(log_lines(SPARSE_LOG_TAIL))
            return
        blocks, rest = divmod(length, LOG_BLOCK)
        if blocks and 0 < rest < len(max(LOG_LINES, key=len)):
            blocks, rest = blocks - 1, LOG_BLOCK + rest  # too short a rest for a whole line
        block = log_lines(LOG_BLOCK)
        for _ in range(blocks):
            out.write(block)
        if rest:
            out.write(log_lines(rest))


def other_entry_name(number):
    """No letter case makes it the name of a data file."""
    return f"other-{number:06}.txt"


def write_other_entries(folder, count):
    for number in range(count):
        os.close(os.open(os.path.join(folder, other_entry_name(number)),
                         os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))


def scenario(folder, cloaked, reserve, messages, log_bytes, sparse_log, other_entries):
    rng = random.Random(1701)
    players, ships = bytearray(), bytearray()
    for number in range(PLAYERS):
        record = player_record(rng, number)
        status = rng.randrange(1, 900)
        if cloaked == "all" and number >= 2:
            status += CLOAK_OFFSET
        struct.pack_into("<h", record, 92, status)
        players += record
        ship = bytearray(rng.randbytes(SHIP_SIZE))
        struct.pack_into("<h", ship, 87, reserve)
        ships += ship

    reserved = message_record(b"(reserved)", 0, 0, b"09:15:00 AM", b"12/20/38")
    waiting = [message_record(text, 2 + n % 149, 1 + n % 7, b"09:15:00 AM", b"12/20/38")
               for n, text in enumerate(MESSAGE_TEXTS)]
    message_file = reserved * 2 + b"".join(waiting[n % len(waiting)] for n in range(messages - 2))

    write_files(folder, [("twdata.dat", players), ("ShipFile.dat", ships),
                         ("twsmf.dat", message_file)])
    log_path = os.path.join(folder, "twopeng.dat")
    if log_bytes is None:
        if os.path.exists(log_path):
            os.remove(log_path)
    else:
        write_log(log_path, log_bytes, sparse_log)
    write_other_entries(folder, other_entries)


DATA_FILES = ["twdata.dat", "ShipFile.dat", "twsmf.dat", "twopeng.dat"]


def existing_game(folder):
    """The entries of folder that are data files of a game, in any letter case."""
    if not os.path.isdir(folder):
        return []
    names = {name.lower() for name in DATA_FILES}
    return sorted(entry for entry in os.listdir(folder) if entry.lower() in names)


class MissingFile(Exception):
    """A folder or file that changes cannot do without; the path is its argument."""


def find(folder, name):
    """The path of the data file `name` in folder: its exact name, or else the
    one entry whose name differs from it only in letter case, as the program
    finds it; None when there is neither."""
    exact = os.path.join(folder, name)
    if os.path.exists(exact):
        return exact
    alike = [entry for entry in os.listdir(folder) if entry.lower() == name.lower()]
    return os.path.join(folder, alike[0]) if len(alike) == 1 else None


def read(folder, name, required=True):
    """The bytes of a data file; None for a file that is not required and is
    missing."""
    if not os.path.isdir(folder):
        raise MissingFile(os.path.normpath(folder))
    path = find(folder, name)
    if path is None:
        if required:
            raise MissingFile(os.path.normpath(os.path.join(folder, name)))
        return None
    with open(path, "rb") as source:
        return source.read()


def size_note(name, side, data, record_size, expected):
    whole, rest = divmod(len(data), record_size)
    note = (f"{name} in {side} has {len(data):,} bytes: "
            f"{whole:,} whole records of {record_size} bytes")
    if rest:
        note += f" and {rest} bytes more"
    return f"{note}, where {expected} are expected"


def shown(raw):
    return raw.decode("cp437")


def listed(heading, lines):
    """A heading with its lines under it, or with "none" when there are none."""
    if not lines:
        print(f"{heading}: none")
        return
    print(f"{heading}:")
    for line in lines:
        print(line)


RECORD_FILES = [("twdata.dat", PLAYER_SIZE), ("ShipFile.dat", SHIP_SIZE)]
LEAST_MESSAGES = 3


def changes(before, after):
    """Shows what a run changed from BEFORE to AFTER. A record file cut short
    is told, and the players that every record file still holds whole are
    compared; a missing folder or file that it needs raises MissingFile."""
    sides = {"BEFORE": before, "AFTER": after}
    records = {(name, side): read(folder, name)
               for name, _ in RECORD_FILES for side, folder in sides.items()}
    messages = {side: read(folder, "twsmf.dat") for side, folder in sides.items()}
    logs = {side: read(folder, "twopeng.dat", required=False) for side, folder in sides.items()}
    if logs["BEFORE"] is not None and logs["AFTER"] is None:
        raise MissingFile(os.path.normpath(os.path.join(after, "twopeng.dat")))

    for (name, side), data in records.items():
        size = dict(RECORD_FILES)[name]
        if len(data) < PLAYERS * size:
            print(size_note(name, side, data, size,
                            f"{PLAYERS} records ({PLAYERS * size:,} bytes)"))
    for side, data in messages.items():
        whole, rest = divmod(len(data), MESSAGE_SIZE)
        if rest or whole < LEAST_MESSAGES:
            print(size_note("twsmf.dat", side, data, MESSAGE_SIZE,
                            f"at least {LEAST_MESSAGES} whole records"))
    if len(messages["AFTER"]) < len(messages["BEFORE"]):
        print("twsmf.dat in AFTER is shorter than in BEFORE")

    old_log, new_log = logs["BEFORE"], logs["AFTER"] or b""
    if old_log is None:
        print("twopeng.dat is new: BEFORE has none")
        old_log = b""
    end = old_log.find(b"\x1a", max(0, len(old_log) - 128))
    kept = old_log if end < 0 else old_log[:end]
    if new_log.startswith(kept):
        listed("New lines in twopeng.dat",
               ["    " + shown(line) for line in new_log[len(kept):].split(b"\r\n")[:-1]])
    else:
        listed("New lines in twopeng.dat",
               [f"    none compared: twopeng.dat in AFTER ({len(new_log):,} bytes) does not go "
                f"on from the text of the one in BEFORE ({len(kept):,} bytes)"])

    old_msgs, new_msgs = messages["BEFORE"], messages["AFTER"]
    first_new = -(-len(old_msgs) // MESSAGE_SIZE) * MESSAGE_SIZE
    new_messages = []
    for at in range(first_new, len(new_msgs) - MESSAGE_SIZE + 1, MESSAGE_SIZE):
        record = new_msgs[at:at + MESSAGE_SIZE]
        text = record[1:1 + record[0]]
        to_player, sender = struct.unpack_from("<hh", record, 161)
        time, date = record[166:166 + record[165]], record[178:178 + record[177]]
        new_messages.append(f"    to player {to_player:3} from {sender}, {shown(date)} "
                            f"{shown(time)}: {shown(text)}")
    listed("New messages in twsmf.dat", new_messages)

    old_players, new_players = records["twdata.dat", "BEFORE"], records["twdata.dat", "AFTER"]
    old_ships, new_ships = records["ShipFile.dat", "BEFORE"], records["ShipFile.dat", "AFTER"]
    compared = min([PLAYERS] + [len(records[name, side]) // size
                                for name, size in RECORD_FILES for side in sides])
    player_changes = []
    if compared < PLAYERS:
        player_changes.append(f"    players {compared} to {PLAYERS - 1} are not compared: "
                              "a record file is short")
    untouched = []
    for number in range(compared):
        p, s = number * PLAYER_SIZE, number * SHIP_SIZE
        name = shown(new_players[p + 1:p + 1 + new_players[p]])
        (old_status,), (new_status,) = (struct.unpack_from("<h", d, p + 92)
                                        for d in (old_players, new_players))
        (old_reserve,), (new_reserve,) = (struct.unpack_from("<h", d, s + 87)
                                          for d in (old_ships, new_ships))
        if old_status != new_status:
            player_changes.append(f"    #{number:3} {name}: cloak dropped "
                                  f"(status {old_status} -> {new_status})")
        if old_reserve != new_reserve:
            player_changes.append(f"    #{number:3} {name}: reserve spent "
                                  f"({old_reserve} -> {new_reserve}), still cloaked")
        if 2 <= number <= 150 and old_status > CLOAK_OFFSET and old_reserve < 0:
            untouched.append(f"#{number}")
    listed("Cloaks dropped and reserves spent", player_changes)
    if untouched:
        print("Cloaked, but a negative reserve leaves them alone:", ", ".join(untouched))


def command_line():
    parser = argparse.ArgumentParser(prog="demo_data.py", description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n")[1])
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    make_command = commands.add_parser(
        "make", help="writes a believable game into DIR",
        description="Writes a believable game into DIR: 151 players, about one in seven of "
                    "players 2 to 150 cloaked, ships with small cloak reserves, a message file "
                    "of 4 records and a short log. A DIR that already holds a data file of a "
                    "game, in any letter case, is left alone unless --force is given.")
    make_command.add_argument("folder", metavar="DIR")
    make_command.add_argument("--force", action="store_true",
                              help="write over a game that DIR already holds")

    changes_command = commands.add_parser(
        "changes", help="shows what a run changed",
        description="Shows what a run of the program changed: the new log lines and messages, "
                    "the cloaks dropped and the reserves spent. A record file shorter than "
                    "151 records, or a message file not of whole records, is told with its size, "
                    "and the players that every record file holds whole are compared. A missing "
                    "folder, record file or message file, or a log that AFTER lacks and BEFORE "
                    "has, ends it with status 1.")
    changes_command.add_argument("before", metavar="BEFORE", help="the data folder before the run")
    changes_command.add_argument("after", metavar="AFTER", help="the data folder after the run")

    scenario_command = commands.add_parser(
        "scenario", help="writes a game of a chosen shape into DIR, for measuring",
        description="Writes a game of a chosen shape into DIR: 151 players and ships, "
                    "a message file, a log and other entries of the folder. The log, when "
                    "there is one, is CR LF text lines with no end mark. A DIR that already "
                    "holds a data file of a game is left alone unless --force is given.")
    scenario_command.add_argument("folder", metavar="DIR")
    scenario_command.add_argument("--cloaked", choices=["none", "all"], default="none",
                                  help="none of the players, or all of players 2 to 150 "
                                       "(default none)")
    scenario_command.add_argument("--reserve", type=int, default=0,
                                  help="every ship's cloak reserve, -32768 to 32767 (default 0)")
    scenario_command.add_argument("--messages", type=int, default=3,
                                  help="records in twsmf.dat, 3 to 65531 (default 3)")
    scenario_command.add_argument("--log-bytes", type=int,
                                  help="size of twopeng.dat, 0 or at least 2 (default: no log)")
    scenario_command.add_argument("--sparse-log", action="store_true",
                                  help="a log over 64 KiB is a sparse file with text in its last "
                                       "64 KiB")
    scenario_command.add_argument("--other-entries", type=int, default=0, metavar="N",
                                  help="N empty files besides the game's, named other-NNNNNN.txt "
                                       "(default 0)")
    scenario_command.add_argument("--force", action="store_true",
                                  help="write over a game that DIR already holds")

    options = parser.parse_args()
    if options.command == "scenario":
        if not -32768 <= options.reserve <= 32767:
            scenario_command.error("--reserve must fit in 16 bits")
        if not 3 <= options.messages <= 65531:
            scenario_command.error("--messages must be 3 to 65531")
        if options.log_bytes is not None and (options.log_bytes < 0 or options.log_bytes == 1):
            scenario_command.error("--log-bytes must be 0 or at least 2")
        if options.other_entries < 0:
            scenario_command.error("--other-entries must not be negative")
    return options


def write_game(options):
    if os.path.exists(options.folder) and not os.path.isdir(options.folder):
        sys.exit(f"demo_data.py {options.command}: cannot make the game in {options.folder}: "
                 "it is not a folder")
    found = existing_game(options.folder)
    if found and not options.force:
        sys.exit(f"demo_data.py {options.command}: {options.folder} already holds a game "
                 f"({', '.join(found)}); give --force to write over it")
    if options.command == "make":
        make(options.folder)
    else:
        scenario(options.folder, options.cloaked, options.reserve, options.messages,
                 options.log_bytes, options.sparse_log, options.other_entries)


def main():
    # A reader that stops early (| head) ends the tool quietly, as it ends
    # any other tool of the system.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    options = command_line()
    if options.command == "changes":
        try:
            changes(options.before, options.after)
        except MissingFile as missing:
            sys.exit(f"demo_data.py changes: {missing} is missing")
        except OSError as error:
            sys.exit(f"demo_data.py changes: cannot read {error.filename}: {error.strerror}")
        return
    try:
        write_game(options)
    except OSError as error:
        sys.exit(f"demo_data.py {options.command}: cannot make the game in {options.folder}: "
                 f"{error.strerror} ({error.filename})")


if __name__ == "__main__":
    main()
