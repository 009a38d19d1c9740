"""The benchmark's scenarios: data folders made by tools/demo_data.py, cut
back to their first size before every run, and the check that a run did the
scenario's work."""
import os
import shlex
import shutil
import subprocess
import sys
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMO_DATA = os.path.join(ROOT, "tools", "demo_data.py")

MESSAGE_RECORD_SIZE = 186
# prob 0 makes every cloaked player's cloak fail; a reserve this high makes
# every failure a re-cloak, so a run changes the record files in place and
# appends one message and one log line per player, run after run.
PROB = "0"
RESERVE = 30000
CLOAKED_PLAYERS = 149
MAX_MESSAGE_RECORDS = 65531
KIB, MIB, GIB = 1 << 10, 1 << 20, 1 << 30
# The other entries of the crowded data folder: the program lists the folder
# at start-up to find the data files in any letter case.
CROWD = 100_000


class MeasuringFailure(Exception):
    pass


@dataclass
class Scenario:
    name: str
    cloaked: bool
    messages: int
    log_bytes: int | None  # None: no log
    sparse_log: bool = False
    other_entries: int = 0  # empty files besides the game's in the data folder
    wall_ms: float = 0.0
    wall_times: list = field(default_factory=list)
    baseline_wall_times: list = field(default_factory=list)  # /bin/true's, timed beside it
    # Under perf stat beside /bin/true (none only): mean page faults and elapsed time.
    page_faults: int = 0
    baseline_page_faults: int = 0
    perf_elapsed_us: float = 0.0
    baseline_perf_elapsed_us: float = 0.0
    perf_runs: int = 0
    syscalls: int = 0
    syscall_table: list = field(default_factory=list)
    rss_kib: int = 0
    fixed_layout_rss_kib: int = 0
    instructions: int = 0
    instruction_runs: list = field(default_factory=list)  # (instructions, clock reads)
    normalized_instructions: int | None = None
    log_disk_bytes: int = 0
    line_lengths: list = field(default_factory=list)  # of a first run's lines, CR LF included

    @property
    def message_bytes(self):
        return self.messages * MESSAGE_RECORD_SIZE

    def reset_paths(self):
        """Files a run appends to, with the sizes to cut them back to."""
        paths = [(os.path.join(self.name, "twsmf.dat"), self.message_bytes)]
        if self.log_bytes is not None:
            paths.append((os.path.join(self.name, "twopeng.dat"), self.log_bytes))
        return paths


def scenarios():
    listed = [Scenario("none", False, 3, None),
              Scenario("worst", True, 60000, GIB, sparse_log=True),
              Scenario("worst-small", True, 3, 0),
              Scenario("worst-crowded", True, 60000, GIB, sparse_log=True,
                       other_entries=CROWD)]
    listed += [Scenario(f"messages-{n}", True, n, 0) for n in (1000, 10000, 30000, 65531)]
    listed += [Scenario(f"log-{label}", True, 3, size, sparse_log=size >= GIB)
               for label, size in (("1MiB", MIB), ("64MiB", 64 * MIB), ("1GiB", GIB))]
    return {s.name: s for s in listed}


# Each series: (size shown, scenario); the smallest size is worst-small.
MESSAGE_SERIES = [("3", "worst-small"), ("1000", "messages-1000"), ("10000", "messages-10000"),
                  ("30000", "messages-30000"), ("65531", "messages-65531")]
LOG_SERIES = [("0", "worst-small"), ("1 MiB", "log-1MiB"), ("64 MiB", "log-64MiB"),
              ("1 GiB", "log-1GiB")]


def make_scenarios(work, listed):
    nominal = sum(s.message_bytes + (s.log_bytes or 0) for s in listed)
    # Counted as if no log were sparse, in case the file system stores them whole.
    free = shutil.disk_usage(work).free
    if free < nominal + 256 * MIB:
        raise MeasuringFailure(f"{work} has {free // MIB} MiB free; the scenarios need up to "
                               f"{nominal // MIB + 256} MiB")
    for scenario in listed:
        folder = os.path.join(work, scenario.name)
        command = [sys.executable, DEMO_DATA, "scenario", folder, "--force",
                   "--cloaked", "all" if scenario.cloaked else "none",
                   "--reserve", str(RESERVE), "--messages", str(scenario.messages)]
        if scenario.log_bytes is not None:
            command += ["--log-bytes", str(scenario.log_bytes)]
            if scenario.sparse_log:
                command.append("--sparse-log")
        if scenario.other_entries:
            command += ["--other-entries", str(scenario.other_entries)]
        if subprocess.run(command, check=False).returncode != 0:
            raise MeasuringFailure(f"demo_data.py could not make {scenario.name}")
        if scenario.log_bytes is not None:
            scenario.log_disk_bytes = os.stat(os.path.join(folder, "twopeng.dat")).st_blocks * 512


def reset(work, scenario):
    for path, size in scenario.reset_paths():
        os.truncate(os.path.join(work, path), size)


def reset_command(scenario):
    """The same reset as one command for hyperfine --prepare."""
    steps = " && ".join(f"truncate -s {size} {shlex.quote(path)}"
                        for path, size in scenario.reset_paths())
    return "sh -c " + shlex.quote(steps)


def check_work_done(work, scenario, output_path):
    """A run that exits 0 without doing the scenario's work measures nothing."""
    folder = os.path.join(work, scenario.name)
    grown = os.path.getsize(os.path.join(folder, "twsmf.dat")) - scenario.message_bytes
    added_messages, part_record = divmod(grown, MESSAGE_RECORD_SIZE)
    log_path = os.path.join(folder, "twopeng.dat")
    if not scenario.cloaked:
        if grown != 0 or os.path.exists(log_path) != (scenario.log_bytes is not None):
            raise MeasuringFailure(f"the run on {scenario.name} changed the message file or "
                                   f"the log; see {output_path}")
        return
    # A message file of more than 65531 records lies outside the host game's
    # layout, so what the posts after that do is up to the program.
    expected = min(CLOAKED_PLAYERS, max(1, MAX_MESSAGE_RECORDS + 1 - scenario.messages))
    if part_record or not expected <= added_messages <= CLOAKED_PLAYERS:
        raise MeasuringFailure(f"the run on {scenario.name} added {added_messages} message "
                               f"records, not {CLOAKED_PLAYERS}; see {output_path}")
    with open(log_path, "rb") as log:
        log.seek(scenario.log_bytes or 0)
        lines = log.read().split(b"\r\n")
    if len(lines) != CLOAKED_PLAYERS + 1 or lines[-1] or not all(
            line.startswith(b"Player #") for line in lines[:-1]):
        raise MeasuringFailure(f"the run on {scenario.name} did not append {CLOAKED_PLAYERS} "
                               f"log lines; see {output_path}")
    scenario.line_lengths = [len(line) + 2 for line in lines[:-1]]
