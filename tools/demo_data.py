#!/usr/bin/env python3
"""A demo data folder for Glimrax, and what a run changed in it.

    demo_data.py make DIR             writes a believable game into DIR
    demo_data.py changes BEFORE AFTER shows what a run changed

The files follow the host game's layouts: twdata.dat (126-byte player
records: name length at 0, name from 1, status word at 92), ShipFile.dat
(115-byte ship records: cloak reserve at 87), twsmf.dat (186-byte message
records) and the text log twopeng.dat. Integers are 16-bit little-endian.
"""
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


def make(folder):
    rng = random.Random(1701)
    os.makedirs(folder, exist_ok=True)
    players, ships = bytearray(), bytearray()
    for number in range(PLAYERS):
        record = bytearray(rng.randbytes(PLAYER_SIZE))
        name = player_name(rng, number) if number >= 2 else b"(host)"
        record[0:1 + len(name)] = bytes([len(name)]) + name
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

    for name, data in [("twdata.dat", players), ("ShipFile.dat", ships),
                       ("twsmf.dat", messages), ("twopeng.dat", log)]:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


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
    else:
        sys.exit(__doc__)
