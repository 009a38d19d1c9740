"""Data folders for the terminal tests, written from the host files' record
layouts: twdata.dat (126-byte player records: name length byte at 0, the
name's characters from 1, the status word at 92), ShipFile.dat (115-byte ship
records, cloak reserve at 87) and twsmf.dat (186-byte message records).
A status word above 2000 means cloaked."""

import os
import struct

PLAYER_RECORD = 126
SHIP_RECORD = 115
MESSAGE_RECORD = 186
RECORDS = 151
NAME_ROOM = 125
STATUS_AT = 92
RESERVE_AT = 87
CLOAKED = 2100
UNCLOAKED = 100


def player_record(name: bytes, status: int) -> bytes:
    if len(name) > NAME_ROOM:
        raise ValueError('a name holds at most %d characters' % NAME_ROOM)
    record = bytearray(PLAYER_RECORD)
    record[0] = len(name)
    record[1:1 + len(name)] = name
    struct.pack_into('<h', record, STATUS_AT, status)
    return bytes(record)


def ship_record(reserve: int) -> bytes:
    record = bytearray(SHIP_RECORD)
    struct.pack_into('<h', record, RESERVE_AT, reserve)
    return bytes(record)


def write_data_folder(folder, cloaked=None, reserves=None, message_records=3):
    """`cloaked` maps player numbers to their names (bytes); those players are
    cloaked, every other one is an uncloaked "Player n". `reserves` maps
    player numbers to the cloak reserve of their ship (0 when not given)."""
    cloaked = cloaked or {}
    reserves = reserves or {}
    os.makedirs(folder, exist_ok=True)
    players = b''.join(
        player_record(cloaked[n], CLOAKED) if n in cloaked
        else player_record(b'Player %d' % n, UNCLOAKED)
        for n in range(RECORDS))
    ships = b''.join(ship_record(reserves.get(n, 0)) for n in range(RECORDS))
    for name, data in (('twdata.dat', players), ('ShipFile.dat', ships),
                       ('twsmf.dat', bytes(MESSAGE_RECORD * message_records))):
        with open(os.path.join(folder, name), 'wb') as file:
            file.write(data)
    return folder
