#!/usr/bin/env python3
"""The rooms of src/ against their stated order: every #include "room/..."
of a file in one room must name a room that the table of docs/ARCHITECTURE.md
lets it use, the table must name every room and lead round in no circle.

    check_includes.py ARCHITECTURE_MD SOURCE_FOLDER

Prints each include against the order, and ends with status 1 when there is
one; a table that cannot be read, or that leads round in a circle, ends so
too. A room is a folder of SOURCE_FOLDER, and a folder of platform/ is a room
of its own.
"""
import os
import re
import sys

HEADING = "## The order of their dependencies"
ROW = re.compile(r"^\|\s*`([a-z_/]+)`\s*\|\s*(.*?)\s*\|\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_order(architecture):
    """{room: set of rooms it may use}, from the table under HEADING."""
    with open(architecture, encoding="utf-8") as page:
        text = page.read()
    if HEADING not in text:
        raise ValueError(f"{architecture} has no section '{HEADING[3:]}'")
    order = {}
    for line in text.split(HEADING, 1)[1].splitlines():
        if line.startswith("## "):
            break
        row = ROW.match(line)
        if row:
            order[row.group(1)] = set(re.findall(r"`([a-z_/]+)`", row.group(2)))
    if not order:
        raise ValueError(f"{architecture} states no room under '{HEADING[3:]}'")
    return order


def circle(order):
    """A list of rooms that lead round to the first, or None."""
    state = {}

    def visit(room, path):
        state[room] = "open"
        for used in sorted(order.get(room, ())):
            if state.get(used) == "open":
                return path[path.index(used):] + [used]
            if used not in state:
                found = visit(used, path + [used])
                if found:
                    return found
        state[room] = "done"
        return None

    for room in sorted(order):
        if room not in state:
            found = visit(room, [room])
            if found:
                return found
    return None


def room_of(relative):
    parts = relative.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0] if len(parts) > 1 else None


def main():
    architecture, source = sys.argv[1:3]
    try:
        order = read_order(architecture)
    except (OSError, ValueError) as problem:
        print(f"includes: {problem}")
        return 1
    faults = []
    round_trip = circle(order)
    if round_trip:
        faults.append("the order leads round in a circle: " + " -> ".join(round_trip))
    for unknown in sorted(set().union(*order.values()) - set(order)):
        faults.append(f"the order names a room that it does not state: {unknown}")
    for folder, _, names in sorted(os.walk(source)):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp", ".h.in")):
                continue
            path = os.path.join(folder, name)
            room = room_of(os.path.relpath(path, source))
            if room is None:
                continue
            if room not in order:
                faults.append(f"{path}: the room {room} is not in the order")
                continue
            with open(path, encoding="utf-8") as code:
                included = INCLUDE.findall(code.read())
            for header in included:
                used = room_of(header)
                if used is None or used == room or not os.path.exists(os.path.join(source, header)):
                    continue
                if used not in order[room]:
                    faults.append(f"{path}: includes {header}, but {room} may not use {used}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"includes: {len(faults)} against the order of docs/ARCHITECTURE.md")
        return 1
    print("includes: the rooms' order holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
