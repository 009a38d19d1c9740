#!/usr/bin/env python3
"""A demo data folder for Glimrax, what a run changed in it, and data folders
of chosen sizes for measuring the program.

    demo_data.py make DIR             writes a believable game into DIR
    demo_data.py changes BEFORE AFTER shows what a run changed
    demo_data.py scenario DIR [--cloaked none|all] [--reserve N]
                 [--messages N] [--log-bytes N [--sparse-log]]
                                      writes a game of the given shape into DIR
                                      (see `scenario --help`)

The files follow the host game's layouts: twdata.dat (126-byte player
records: name length at 0, name from 1, status word at 92), ShipFile.dat
(115-byte ship records: cloak reserve at 87), twsmf.dat (186-byte message
records) and the text log twopeng.dat. Integers are 16-bit little-endian.
"""
import argparse
import itertools
import os
import random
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


def scenario(folder, cloaked, reserve, messages, log_bytes, sparse_log):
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


def scenario_command(arguments):
    parser = argparse.ArgumentParser(
        prog="demo_data.py scenario",
        description="Writes a game of a chosen shape into DIR: 151 players and ships, "
                    "a message file and a log. The log, when there is one, is CR LF "
                    "text lines with no end mark.")
    parser.add_argument("folder", metavar="DIR")
    parser.add_argument("--cloaked", choices=["none", "all"], default="none",
                        help="none of the players, or all of players 2 to 150 (default none)")
    parser.add_argument("--reserve", type=int, default=0,
                        help="every ship's cloak reserve, -32768 to 32767 (default 0)")
    parser.add_argument("--messages", type=int, default=3,
                        help="records in twsmf.dat, 3 to 65531 (default 3)")
    parser.add_argument("--log-bytes", type=int,
                        help="size of twopeng.dat, 0 or at least 2 (default: no log)")
    parser.add_argument("--sparse-log", action="store_true",
                        help="a log over 64 KiB is a sparse file with text in its last 64 KiB")
    options = parser.parse_args(arguments)
    if not -32768 <= options.reserve <= 32767:
        parser.error("--reserve must fit in 16 bits")
    if not 3 <= options.messages <= 65531:
        parser.error("--messages must be 3 to 65531")
    if options.log_bytes is not None and (options.log_bytes < 0 or options.log_bytes == 1):
        parser.error("--log-bytes must be 0 or at least 2")
    scenario(options.folder, options.cloaked, options.reserve, options.messages,
             options.log_bytes, options.sparse_log)


def read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as source:
        return source.read()


def shown(raw):
    return raw.decode("cp437")


def changes(before, after):
    old_log, new_log = read(before, "twopeng.dat"), read(after, "twopeng.dat")
    end = old_log.find(b"\x1a", max(0, len(old_log) - 128))
    kept = old_log if end < 0 else old_log[:end]
    print("New lines in twopeng.dat:")
    for line in new_log[len(kept):].split(b"\r\n")[:-1]:
        print("   ", shown(line))

    old_msgs, new_msgs = read(before, "twsmf.dat"), read(after, "twsmf.dat")
    print("New messages in twsmf.dat:")
    for at in range(len(old_msgs), len(new_msgs), MESSAGE_SIZE):
        record = new_msgs[at:at + MESSAGE_SIZE]
        text = record[1:1 + record[0]]
        to_player, sender = struct.unpack_from("<hh", record, 161)
        time, date = record[166:166 + record[165]], record[178:178 + record[177]]
        print(f"    to player {to_player:3} from {sender}, {shown(date)} {shown(time)}: {shown(text)}")

    old_players, new_players = read(before, "twdata.dat"), read(after, "twdata.dat")
    old_ships, new_ships = read(before, "ShipFile.dat"), read(after, "ShipFile.dat")
    print("Cloaks dropped and reserves spent:")
    untouched = []
    for number in range(PLAYERS):
        p, s = number * PLAYER_SIZE, number * SHIP_SIZE
        name = shown(new_players[p + 1:p + 1 + new_players[p]])
        (old_status,), (new_status,) = (struct.unpack_from("<h", d, p + 92)
                                        for d in (old_players, new_players))
        (old_reserve,), (new_reserve,) = (struct.unpack_from("<h", d, s + 87)
                                          for d in (old_ships, new_ships))
        if old_status != new_status:
            print(f"    #{number:3} {name}: cloak dropped (status {old_status} -> {new_status})")
        if old_reserve != new_reserve:
            print(f"    #{number:3} {name}: reserve spent ({old_reserve} -> {new_reserve}), still cloaked")
        if 2 <= number <= 150 and old_status > CLOAK_OFFSET and old_reserve < 0:
            untouched.append(f"#{number}")
    if untouched:
        print("Cloaked, but a negative reserve leaves them alone:", ", ".join(untouched))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "changes":
        changes(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 2 and sys.argv[1] == "scenario":
        scenario_command(sys.argv[2:])
    else:
        sys.exit(__doc__)
