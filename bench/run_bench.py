#!/usr/bin/env python3
"""Measures a built glimrax against its performance targets.

    run_bench.py [--program PATH] [--microbench PATH] [--work DIR] [--results FILE]

Makes the scenario data folders with tools/demo_data.py, runs the program on
each of them as cron would (a new session, no terminal, standard input from
/dev/null, console text into a file) under hyperfine, strace, GNU time and
callgrind, runs the microbenchmarks, and writes the figures and the verdict on
every target into FILE (bench/results.md).

Exits 0 when everything was measured, whether or not the targets are met;
non-zero when something could not be measured: a tool is missing, a run did
not exit 0, or a run did not do the scenario's work.
"""
import argparse
import datetime
import json
import os
import platform
import re
import shlex
import shutil
import statistics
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

TOOLS = {"hyperfine": "hyperfine", "strace": "strace", "valgrind": "valgrind",
         "GNU time": "/usr/bin/time", "file": "file", "readelf": "readelf"}

# The targets.
WORST_SYSCALLS = 1850
NONE_SYSCALLS = 400
NONE_INSTRUCTIONS = 600_000
PEAK_RSS_KIB = 2048
SEED_NS = 50.0
FLAT_INSTRUCTIONS = 0.05
FLAT_WALL = 0.10
# Peak memory varies by a few pages from run to run; a buffer that grew with
# a file would show as far more than this.
FLAT_RSS_KIB = 64
SEED_BENCHMARK = "SeedFromClockOnSystemClock"


class MeasuringFailure(Exception):
    pass


@dataclass
class Scenario:
    name: str
    cloaked: bool
    messages: int
    log_bytes: int | None  # None: no log
    sparse_log: bool = False
    wall_ms: float = 0.0
    wall_times: list = field(default_factory=list)
    syscalls: int = 0
    syscall_table: list = field(default_factory=list)
    rss_kib: int = 0
    instructions: int = 0
    instruction_runs: list = field(default_factory=list)  # (instructions, clock reads)
    normalized_instructions: int | None = None
    log_disk_bytes: int = 0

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
              Scenario("worst-small", True, 3, 0)]
    listed += [Scenario(f"messages-{n}", True, n, 0) for n in (1000, 10000, 30000, 65531)]
    listed += [Scenario(f"log-{label}", True, 3, size, sparse_log=size >= GIB)
               for label, size in (("1MiB", MIB), ("64MiB", 64 * MIB), ("1GiB", GIB))]
    return {s.name: s for s in listed}


# Each series: (size shown, scenario); the smallest size is worst-small.
MESSAGE_SERIES = [("3", "worst-small"), ("1000", "messages-1000"), ("10000", "messages-10000"),
                  ("30000", "messages-30000"), ("65531", "messages-65531")]
LOG_SERIES = [("0", "worst-small"), ("1 MiB", "log-1MiB"), ("64 MiB", "log-64MiB"),
              ("1 GiB", "log-1GiB")]


def run(command, **options):
    return subprocess.run(command, check=False, **options)


def tool_output(command):
    result = run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.stdout.strip()


def check_tools():
    missing = [name for name, command in TOOLS.items() if shutil.which(command) is None]
    if missing:
        raise MeasuringFailure("missing tools: " + ", ".join(missing)
                               + " (make bench installs them through tools/setup.sh)")


# Making the data

def make_scenarios(work, listed):
    nominal = sum(s.message_bytes + (s.log_bytes or 0) for s in listed)
    # Counted as if no log were sparse, in case the file system stores them whole.
    free = shutil.disk_usage(work).free
    if free < nominal + 256 * MIB:
        raise MeasuringFailure(f"{work} has {free // MIB} MiB free; the scenarios need up to "
                               f"{nominal // MIB + 256} MiB")
    for scenario in listed:
        folder = os.path.join(work, scenario.name)
        command = [sys.executable, DEMO_DATA, "scenario", folder,
                   "--cloaked", "all" if scenario.cloaked else "none",
                   "--reserve", str(RESERVE), "--messages", str(scenario.messages)]
        if scenario.log_bytes is not None:
            command += ["--log-bytes", str(scenario.log_bytes)]
            if scenario.sparse_log:
                command.append("--sparse-log")
        if run(command).returncode != 0:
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


# Running the program

def run_as_cron(work, command, output_path):
    """Runs command in a session of its own with no terminal: no setsid
    process stands between the tool and the program."""
    with open(output_path, "wb") as output:
        return run(command, cwd=work, stdin=subprocess.DEVNULL, stdout=output,
                   stderr=subprocess.STDOUT, start_new_session=True).returncode


def program_command(program, scenario):
    return [program, PROB, scenario.name]


def expect_exit_zero(status, what, output_path):
    if status != 0:
        raise MeasuringFailure(f"{what} exited {status}; its output is in {output_path}")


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


def first_run(work, program, scenario, logs):
    reset(work, scenario)
    output = os.path.join(logs, f"{scenario.name}.run.txt")
    expect_exit_zero(run_as_cron(work, program_command(program, scenario), output),
                     f"the program on {scenario.name}", output)
    check_work_done(work, scenario, output)


def measure_wall(work, program, scenario, logs, warmup, runs, batch=0):
    export = os.path.join(logs, f"{scenario.name}.hyperfine-{batch}.json")
    output = os.path.join(logs, f"{scenario.name}.hyperfine-{batch}.txt")
    command = ["hyperfine", "--shell=none", "--style", "basic", "--warmup", str(warmup),
               "--runs", str(runs), "--prepare", reset_command(scenario),
               "--export-json", export, shlex.join(program_command(program, scenario))]
    expect_exit_zero(run_as_cron(work, command, output), f"hyperfine on {scenario.name}", output)
    with open(export) as exported:
        result = json.load(exported)["results"][0]
    if any(code != 0 for code in result.get("exit_codes", [])):
        raise MeasuringFailure(f"a run under hyperfine on {scenario.name} did not exit 0")
    scenario.wall_times += [seconds * 1000 for seconds in result["times"]]
    scenario.wall_ms = statistics.median(scenario.wall_times)


def measure_flat_pair_wall(work, program, pair, logs, warmup, runs, batches):
    """Each stir seeds the generator a number of times drawn from the time of
    day, so one run's wall time varies by a fifth or more; the pair compared
    for flatness gets many runs, in alternating batches, so that a change in
    the machine's load falls on both alike."""
    for batch in range(batches):
        for scenario in pair:
            measure_wall(work, program, scenario, logs, warmup, runs, batch)


def parse_strace_summary(path):
    """The per-call rows and the total of `strace -c`, read by the header's
    columns, since the usecs/call and errors cells may be blank."""
    with open(path) as summary:
        lines = [line.rstrip("\n") for line in summary if line.strip()]
    header = next(i for i, line in enumerate(lines) if "calls" in line and "syscall" in line)
    calls_end = lines[header].index("calls") + len("calls")
    rows, total = [], None
    for line in lines[header + 1:]:
        if line.startswith("---"):
            continue
        calls = int(line[:calls_end].split()[-1])
        name = line.split()[-1]
        if name == "total":
            total = calls
        else:
            rows.append((name, calls))
    if total is None or total != sum(calls for _, calls in rows):
        raise MeasuringFailure(f"cannot read the strace summary in {path}")
    return total, rows


def measure_syscalls(work, program, scenario, logs):
    reset(work, scenario)
    summary = os.path.abspath(os.path.join(logs, f"{scenario.name}.strace.txt"))
    output = os.path.join(logs, f"{scenario.name}.strace-run.txt")
    command = ["strace", "-f", "-c", "-o", summary] + program_command(program, scenario)
    expect_exit_zero(run_as_cron(work, command, output), f"strace on {scenario.name}", output)
    scenario.syscalls, scenario.syscall_table = parse_strace_summary(summary)


def measure_rss(work, program, scenario, logs, runs):
    peaks = []
    for attempt in range(runs):
        reset(work, scenario)
        report = os.path.abspath(os.path.join(logs, f"{scenario.name}.time-{attempt}.txt"))
        output = os.path.join(logs, f"{scenario.name}.time-run.txt")
        command = ["/usr/bin/time", "-v", "-o", report] + program_command(program, scenario)
        expect_exit_zero(run_as_cron(work, command, output), f"time on {scenario.name}", output)
        with open(report) as text:
            fields = dict(line.strip().rsplit(": ", 1) for line in text if ": " in line)
        if fields.get("Exit status") != "0":
            raise MeasuringFailure(f"the program under time on {scenario.name} did not exit 0")
        peaks.append(int(fields["Maximum resident set size (kbytes)"]))
    scenario.rss_kib = max(peaks)


# Under valgrind the program reads the clock through system calls, which its
# trace shows; every seeding of the generator reads it once.
CLOCK_READ = re.compile(r"^SYSCALL\[\d+,\d+\]\(\s*\d+\) sys_(clock_gettime|gettimeofday|time)\b")


def measure_instructions(work, program, scenario, logs, runs):
    counts = []
    for attempt in range(runs):
        reset(work, scenario)
        profile = os.path.abspath(os.path.join(logs, f"{scenario.name}.callgrind-{attempt}.out"))
        log = os.path.abspath(os.path.join(logs, f"{scenario.name}.valgrind-{attempt}.txt"))
        output = os.path.join(logs, f"{scenario.name}.callgrind-run.txt")
        command = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}",
                   "--trace-syscalls=yes", f"--log-file={log}"] + program_command(program, scenario)
        expect_exit_zero(run_as_cron(work, command, output), f"callgrind on {scenario.name}",
                         output)
        with open(profile) as text:
            totals = [line.split()[1] for line in text if line.startswith(("totals:", "summary:"))]
        if not totals:
            raise MeasuringFailure(f"no instruction total in {profile}")
        with open(log, errors="replace") as trace:
            clock_reads = sum(1 for line in trace if CLOCK_READ.match(line))
        counts.append((int(totals[0]), clock_reads))
    scenario.instruction_runs = counts
    scenario.instructions = int(statistics.median(count for count, _ in counts))


def normalize_instructions(cloaked):
    """The instructions of each scenario as if every run had read the clock as
    often as the runs did on average: the seedings of a stir are drawn from
    the time of day, and the cost of one clock read and seeding, the slope
    fitted over all runs with a line of its own per scenario, is taken out.
    Gives the slope, instructions per clock read."""
    runs = [(s, count, reads) for s in cloaked for count, reads in s.instruction_runs]
    mean_reads = {s.name: statistics.mean(reads for _, reads in s.instruction_runs)
                  for s in cloaked}
    mean_count = {s.name: statistics.mean(count for count, _ in s.instruction_runs)
                  for s in cloaked}
    spread = sum((reads - mean_reads[s.name]) ** 2 for s, _, reads in runs)
    slope = 0.0
    if spread > 0:
        slope = sum((reads - mean_reads[s.name]) * (count - mean_count[s.name])
                    for s, count, reads in runs) / spread
    reference = statistics.mean(reads for _, _, reads in runs)
    for scenario in cloaked:
        scenario.normalized_instructions = int(statistics.median(
            count - slope * (reads - reference) for count, reads in scenario.instruction_runs))
    return slope, reference


def measure_micro(microbench, logs):
    export = os.path.join(logs, "microbench.json")
    output = os.path.join(logs, "microbench.txt")
    command = [microbench, "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
               "--benchmark_min_time=0.1", f"--benchmark_out={export}",
               "--benchmark_out_format=json"]
    expect_exit_zero(run_as_cron(os.getcwd(), command, output), "the microbenchmarks", output)
    with open(export) as exported:
        rows = json.load(exported)["benchmarks"]
    return {row["run_name"]: row["real_time"] for row in rows
            if row.get("aggregate_name") == "median" and row["time_unit"] == "ns"}


# The report

def machine(program):
    cpu = "unknown"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    needed = [line.split("[", 1)[1].rstrip("]") for line in
              tool_output(["readelf", "-d", program]).splitlines() if "(NEEDED)" in line]
    gxx = tool_output(["g++", "--version"]).splitlines() if shutil.which("g++") else ["none"]
    return [
        ("CPU", cpu),
        ("cores", f"{os.cpu_count()} ({len(os.sched_getaffinity(0))} usable)"),
        ("kernel", f"{platform.system()} {platform.release()}"),
        ("C library", os.confstr("CS_GNU_LIBC_VERSION")),
        ("compiler", gxx[0]),
        ("time zone", f"TZ={os.environ['TZ']}" if "TZ" in os.environ
         else "TZ unset, /etc/localtime -> " + os.path.realpath("/etc/localtime")),
        ("program", os.path.relpath(program, ROOT)),
        ("program size", f"{os.path.getsize(program):,} bytes"),
        ("program file", tool_output(["file", "-b", program])),
        ("shared libraries needed", ", ".join(needed) or "none"),
        ("tools", "; ".join([tool_output(["hyperfine", "--version"]),
                             tool_output(["strace", "-V"]).splitlines()[0],
                             tool_output(["valgrind", "--version"])])),
    ]


def verdict(met):
    return "met" if met else "**NOT met**"


def targets(listed, micro):
    worst, small, none = listed["worst"], listed["worst-small"], listed["none"]
    instructions_off = ((worst.normalized_instructions - small.normalized_instructions)
                        / small.normalized_instructions)
    wall_off = (worst.wall_ms - small.wall_ms) / small.wall_ms
    rss_growth = []
    for label, series in (("message file", MESSAGE_SERIES), ("log", LOG_SERIES),
                          ("worst over worst-small", [("", "worst-small"), ("", "worst")])):
        base = listed[series[0][1]].rss_kib
        rss_growth.append((label, max(listed[name].rss_kib for _, name in series) - base))
    largest_rss = max(listed.values(), key=lambda s: s.rss_kib)
    seed = micro.get(SEED_BENCHMARK)
    return [
        ("Flat: worst makes as many system calls as worst-small",
         worst.syscalls == small.syscalls, f"{worst.syscalls:,} and {small.syscalls:,}"),
        ("Flat: worst's instructions within 5% of worst-small's (at the same number of "
         "clock reads)", abs(instructions_off) <= FLAT_INSTRUCTIONS,
         f"{worst.normalized_instructions:,} and {small.normalized_instructions:,} "
         f"({instructions_off:+.1%})"),
        ("Flat: worst's median wall time within 10% of worst-small's",
         abs(wall_off) <= FLAT_WALL,
         f"{worst.wall_ms:.2f} ms and {small.wall_ms:.2f} ms ({wall_off:+.1%})"),
        (f"Flat: peak memory does not grow with a file's size (by {FLAT_RSS_KIB} KiB at most)",
         all(growth <= FLAT_RSS_KIB for _, growth in rss_growth),
         "; ".join(f"{label} {growth:+} KiB" for label, growth in rss_growth)),
        (f"System calls: worst at most {WORST_SYSCALLS:,}", worst.syscalls <= WORST_SYSCALLS,
         f"{worst.syscalls:,}"),
        (f"System calls: none at most {NONE_SYSCALLS:,}", none.syscalls <= NONE_SYSCALLS,
         f"{none.syscalls:,}"),
        (f"Instructions: none at most {NONE_INSTRUCTIONS:,}, loader included",
         none.instructions <= NONE_INSTRUCTIONS,
         f"{none.instructions:,} (runs: "
         + ", ".join(f"{count:,}" for count, _ in none.instruction_runs) + ")"),
        (f"Peak resident memory at most {PEAK_RSS_KIB // 1024} MiB in every scenario",
         largest_rss.rss_kib <= PEAK_RSS_KIB,
         f"largest {largest_rss.rss_kib:,} KiB ({largest_rss.name})"),
        (f"SeedFromClock at most {SEED_NS:.0f} ns a call", seed is not None and seed <= SEED_NS,
         "not measured" if seed is None else f"{seed:.1f} ns"),
    ]


def describe_log(scenario):
    if scenario.log_bytes is None:
        return "none"
    size = scenario.log_bytes
    text = (f"{size // GIB} GiB" if size >= GIB and size % GIB == 0 else
            f"{size // MIB} MiB" if size >= MIB and size % MIB == 0 else f"{size:,} bytes")
    if scenario.sparse_log:
        text += f" (sparse, {scenario.log_disk_bytes // KIB:,} KiB on disk)"
    return text


def figures(scenario):
    normalized = ("" if scenario.normalized_instructions is None
                  else f"{scenario.normalized_instructions:,}")
    return (f"{scenario.wall_ms:.2f} | {len(scenario.wall_times)} | {scenario.syscalls:,} | "
            f"{scenario.rss_kib:,} | {scenario.instructions:,} | {normalized}")


FIGURE_COLUMNS = ("median wall ms | runs | system calls | peak RSS KiB | instructions | "
                  "instructions at mean clock reads")


def report(listed, micro, settings, program, slope, reference_reads):
    worst, small = listed["worst"], listed["worst-small"]
    out = ["# Glimrax benchmark results", "",
           f"Written by `bench/run_bench.py` (`make bench`) on "
           f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC.", "",
           "## Machine", "", "| | |", "|---|---|"]
    out += [f"| {name} | {value} |" for name, value in machine(program)]
    out += ["", "## How it was measured", "",
            f"Every run is `glimrax {PROB} DIR` in a session of its own with no terminal, "
            "standard input from /dev/null and the console text in a file, as cron starts it. "
            f"With `prob` {PROB} every cloaked player's cloak fails, and every ship holds a "
            f"reserve of {RESERVE}, so a run over 149 cloaked players re-cloaks each of them "
            "and appends 149 messages and 149 log lines. Before every run the message file "
            "and the log are cut back to their first size, so every run sees the same data; "
            "every run must exit 0, and a first run on each scenario is checked for its "
            "messages and log lines.",
            "",
            f"- wall time: the median of the runs under hyperfine ({settings.warmup} warm-up "
            f"runs before each batch of {settings.runs}); worst and worst-small, which the "
            f"flatness target compares, get {settings.flat_batches} batches each, taken in "
            "turn;",
            "- system calls: `strace -f -c`, the total of all calls (failed ones included);",
            f"- peak memory: `/usr/bin/time -v`, \"Maximum resident set size\", the largest of "
            f"{settings.rss_runs} runs;",
            "- instructions: `valgrind --tool=callgrind`, the total Ir from the first "
            f"instruction of the dynamic loader on, the median of {settings.callgrind_runs} runs.",
            "",
            "Each stir seeds the generator 1 to 1000 times, the number drawn from the time of "
            "day, so a run's instructions and wall time vary with the clock: within a run the "
            "stirs fall into few hundredths of a second and mostly draw alike. To compare "
            "scenarios, the last column takes that out: valgrind's trace counts each run's "
            "clock reads (one per seeding, under valgrind a system call), a slope fitted over "
            f"all runs of the cloaked scenarios gives {slope:,.0f} instructions per read, and "
            f"each run is moved to the mean of {reference_reads:,.0f} reads. The flatness target "
            "for instructions is judged on that column; every other target on the plain "
            "figures.", "",
            "A log of 1 GiB is a sparse file: real CR LF text lines in its last 64 KiB and "
            "zero bytes before them. The program reads no more than the log's last 128 "
            "bytes, so it cannot tell it from a log written in full. No log ends with an end "
            "mark, so that cutting it back restores it exactly.", "",
            "## Scenarios", "",
            "| scenario | cloaked players | message file | log | " + FIGURE_COLUMNS + " |",
            "|---|---:|---|---|---:|---:|---:|---:|---:|---:|"]
    for name in ("none", "worst", "worst-small"):
        s = listed[name]
        out.append(f"| {name} | {149 if s.cloaked else 0} | {s.messages:,} records | "
                   f"{describe_log(s)} | {figures(s)} |")
    out += ["", "## Series", "",
            "Over the message file's size (149 cloaked players, an empty log):", "",
            "| message records | " + FIGURE_COLUMNS + " |", "|---:|---:|---:|---:|---:|---:|---:|"]
    out += [f"| {size} | {figures(listed[name])} |" for size, name in MESSAGE_SERIES]
    out += ["", "Over the log's size (149 cloaked players, a message file of 3 records):", "",
            "| log size | " + FIGURE_COLUMNS + " |", "|---:|---:|---:|---:|---:|---:|---:|"]
    out += [f"| {size} | {figures(listed[name])} |" for size, name in LOG_SERIES]
    out += ["", "## Microbenchmarks", "",
            "Google Benchmark (`bench/microbench.cpp`), the median of 5 repetitions, "
            "real time per call:", "", "| benchmark | ns per call |", "|---|---:|"]
    out += [f"| {name} | {ns:.2f} |" for name, ns in micro.items()]
    out += ["", "## Targets", "", "| target | verdict | figures |", "|---|---|---|"]
    out += [f"| {name} | {verdict(met)} | {numbers} |"
            for name, met, numbers in targets(listed, micro)]
    out += ["", "## System calls by kind", "",
            "| call | none | worst-small | worst |", "|---|---:|---:|---:|"]
    kinds = {name: dict(listed[name].syscall_table) for name in ("none", "worst-small", "worst")}
    for call in sorted(set().union(*kinds.values()), key=lambda c: -kinds["worst"].get(c, 0)):
        marked = f"**{call}**" if kinds["worst"].get(call) != kinds["worst-small"].get(call) \
            else call
        out.append(f"| {marked} | " + " | ".join(str(kinds[name].get(call, 0))
                                                 for name in ("none", "worst-small", "worst"))
                   + " |")
    out += ["", "A call in bold is made a different number of times in worst and worst-small."]
    out += ["", "Instructions and clock reads of each callgrind run:", "",
            "| scenario | runs (instructions / clock reads) |", "|---|---|"]
    out += [f"| {s.name} | " + "; ".join(f"{count:,} / {reads:,}"
                                          for count, reads in s.instruction_runs) + " |"
            for s in listed.values()]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", help="the glimrax to measure "
                        "(default build-bench/glimrax, else build/glimrax)")
    parser.add_argument("--microbench", default=os.path.join(ROOT, "build-bench", "bench",
                                                             "glimrax_microbench"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build-bench", "scenarios"),
                        help="folder for the scenario data and the tools' logs")
    parser.add_argument("--results", default=os.path.join(ROOT, "bench", "results.md"))
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--runs", type=int, default=20, help="runs in a batch under hyperfine")
    parser.add_argument("--flat-batches", type=int, default=5,
                        help="batches of runs for worst and worst-small")
    parser.add_argument("--rss-runs", type=int, default=3)
    parser.add_argument("--callgrind-runs", type=int, default=3)
    settings = parser.parse_args()

    program = settings.program
    if program is None:
        program = next((p for p in (os.path.join(ROOT, "build-bench", "glimrax"),
                                    os.path.join(ROOT, "build", "glimrax"))
                        if os.path.exists(p)), os.path.join(ROOT, "build-bench", "glimrax"))
    program = os.path.abspath(program)
    work = os.path.abspath(settings.work)
    logs = os.path.join(work, "logs")
    try:
        check_tools()
        if not os.access(program, os.X_OK):
            raise MeasuringFailure(f"no program at {program}")
        if not os.access(settings.microbench, os.X_OK):
            raise MeasuringFailure(f"no microbenchmarks at {settings.microbench}")
        os.makedirs(logs, exist_ok=True)
        listed = scenarios()
        print(f"Making the scenario data in {work}", flush=True)
        make_scenarios(work, list(listed.values()))
        pair = [listed["worst"], listed["worst-small"]]
        for scenario in listed.values():
            print(f"Measuring {scenario.name}", flush=True)
            first_run(work, program, scenario, logs)
            if scenario not in pair:
                measure_wall(work, program, scenario, logs, settings.warmup, settings.runs)
            measure_syscalls(work, program, scenario, logs)
            measure_rss(work, program, scenario, logs, settings.rss_runs)
            measure_instructions(work, program, scenario, logs, settings.callgrind_runs)
            reset(work, scenario)
        print("Timing worst and worst-small in turn", flush=True)
        measure_flat_pair_wall(work, program, pair, logs, settings.warmup, settings.runs,
                               settings.flat_batches)
        print("Running the microbenchmarks", flush=True)
        micro = measure_micro(os.path.abspath(settings.microbench), logs)
    except MeasuringFailure as failure:
        sys.exit(f"run_bench.py: {failure}")

    slope, reference_reads = normalize_instructions([s for s in listed.values() if s.cloaked])
    text = report(listed, micro, settings, program, slope, reference_reads)
    with open(settings.results, "w") as results:
        results.write(text + "\n")
    print(text[text.index("## Scenarios"):text.index("## System calls by kind")])
    print(f"Written to {os.path.relpath(settings.results)}")


if __name__ == "__main__":
    main()
