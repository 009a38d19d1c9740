"""bench/results.md: the machine, the figures of every scenario and series,
the microbenchmarks, and the verdict on every target."""
import datetime
import os
import platform
import shutil
import statistics

from measure import BASELINE, tool_output
from scenarios import (CLOAKED_PLAYERS, CROWD, GIB, KIB, LOG_SERIES, MESSAGE_RECORD_SIZE,
                       MESSAGE_SERIES, MIB, PROB, RESERVE, ROOT)

# The targets; the tight ones are for the leaner program to come. The tight
# one of worst counts the calls besides the syncs, which wait for the disk
# so that a power loss leaves no more than a kill.
WORST_SYSCALLS = 2200
WORST_SYSCALLS_TIGHT = 1600
NONE_SYSCALLS = 400
NONE_SYSCALLS_TIGHT = 64
# What a lean C program doing the none-run's work reaches beside /bin/true.
NONE_WALL_OVER_BASELINE = 1.17
NONE_INSTRUCTIONS = 600_000
PEAK_RSS_KIB = 2048
SEED_NS = 50.0
FLAT_INSTRUCTIONS = 0.05
# Peak memory varies by a few pages from run to run; a buffer that grew with
# a file would show as far more than this.
FLAT_RSS_KIB = 64
SEED_BENCHMARK = "SeedFromClockOnSystemClock"


def shown_path(path):
    inside = os.path.relpath(path, ROOT)
    return path if inside.startswith("..") else inside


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
        ("memory", f"{os.sysconf('SC_PHYS_PAGES') * os.sysconf('SC_PAGE_SIZE') // GIB} GiB"),
        ("kernel", f"{platform.system()} {platform.release()}"),
        ("C library", os.confstr("CS_GNU_LIBC_VERSION")),
        ("compiler", gxx[0]),
        ("time zone", f"TZ={os.environ['TZ']}" if "TZ" in os.environ
         else "TZ unset, /etc/localtime -> " + os.path.realpath("/etc/localtime")),
        ("program", shown_path(program)),
        ("program size", f"{os.path.getsize(program):,} bytes"),
        ("program file", tool_output(["file", "-b", program])),
        ("shared libraries needed", ", ".join(needed) or "none"),
        ("tools", "; ".join([tool_output(["hyperfine", "--version"]),
                             tool_output(["strace", "-V"]).splitlines()[0],
                             tool_output(["valgrind", "--version"])])),
    ]


PAGE_SIZE = 4096


def crosses_page(offset):
    """True when a message record at `offset` has a page boundary inside it."""
    return (offset // PAGE_SIZE + 1) * PAGE_SIZE < offset + MESSAGE_RECORD_SIZE


def crosses(offset, length):
    """True when `length` bytes written at `offset` have a page boundary inside."""
    return (offset // PAGE_SIZE + 1) * PAGE_SIZE < offset + length


def placement_steps(scenario):
    """The system calls of a run that follow from where its records and lines
    fall, not from how large a file is: a post's cut that makes the file
    whole-sized for a new record that crosses a page boundary (where a kill
    can cut a write); the first post's read of the last record of a file of
    more than the host game's 3, to tell it from what an unfinished post
    leaves; the log's read of its last line when its text ends on a boundary;
    and a second write and sync for each line that crosses one."""
    if not scenario.cloaked:
        return 0
    steps = scenario.messages > 3
    for post in range(CLOAKED_PLAYERS):
        steps += crosses_page((scenario.messages + post) * MESSAGE_RECORD_SIZE)
    log = scenario.log_bytes or 0
    steps += log > 0 and log % PAGE_SIZE == 0
    for length in scenario.line_lengths:
        steps += 2 * crosses(log, length)
        log += length
    return steps


def syncs(scenario):
    return sum(count for call, count in scenario.syscall_table if call in ("fdatasync", "fsync"))


def verdict(met):
    return "met" if met else "**NOT met**"


def targets(listed, micro):
    worst, small, none = listed["worst"], listed["worst-small"], listed["none"]
    crowded = listed["worst-crowded"]
    over_baseline = none.perf_elapsed_us / none.baseline_perf_elapsed_us
    instructions_off = ((worst.normalized_instructions - small.normalized_instructions)
                        / small.normalized_instructions)
    rss_growth = []
    for label, series in (("message file", MESSAGE_SERIES), ("log", LOG_SERIES),
                          ("worst over worst-small", [("", "worst-small"), ("", "worst")])):
        base = listed[series[0][1]].fixed_layout_rss_kib
        rss_growth.append((label, max(listed[name].fixed_layout_rss_kib for _, name in series)
                           - base))
    largest_rss = max((s for s in listed.values() if s is not crowded), key=lambda s: s.rss_kib)
    seed = micro.get(SEED_BENCHMARK)
    return [
        ("Flat: worst makes as many system calls as worst-small, but for the calls that "
         "where the records and lines fall brings",
         worst.syscalls - placement_steps(worst) == small.syscalls - placement_steps(small),
         f"{worst.syscalls:,} and {small.syscalls:,}, of which {placement_steps(worst)} and "
         f"{placement_steps(small)} from where the records and lines fall"),
        ("Flat: worst's instructions within 5% of worst-small's (at the same number of "
         "clock reads)", abs(instructions_off) <= FLAT_INSTRUCTIONS,
         f"{worst.normalized_instructions:,} and {small.normalized_instructions:,} "
         f"({instructions_off:+.2%})"),
        (f"Flat: peak memory at a fixed layout does not grow with a file's size (by "
         f"{FLAT_RSS_KIB} KiB at most)",
         all(growth <= FLAT_RSS_KIB for _, growth in rss_growth),
         "; ".join(f"{label} {growth:+} KiB" for label, growth in rss_growth)),
        (f"System calls: worst at most {WORST_SYSCALLS:,}", worst.syscalls <= WORST_SYSCALLS,
         f"{worst.syscalls:,}"),
        (f"System calls: worst at most {WORST_SYSCALLS_TIGHT:,} besides its syncs",
         worst.syscalls - syncs(worst) <= WORST_SYSCALLS_TIGHT,
         f"{worst.syscalls - syncs(worst):,} and {syncs(worst)} syncs"),
        (f"System calls: none at most {NONE_SYSCALLS:,}", none.syscalls <= NONE_SYSCALLS,
         f"{none.syscalls:,}"),
        (f"System calls: none at most {NONE_SYSCALLS_TIGHT:,}",
         none.syscalls <= NONE_SYSCALLS_TIGHT, f"{none.syscalls:,}"),
        (f"Wall time: none's mean elapsed time at most {NONE_WALL_OVER_BASELINE} times "
         f"{BASELINE}'s, under perf stat in alternating blocks",
         over_baseline <= NONE_WALL_OVER_BASELINE,
         f"{none.perf_elapsed_us:,.0f} µs and {none.baseline_perf_elapsed_us:,.0f} µs "
         f"({over_baseline:.3f} times; {none.perf_runs} runs of each; page faults "
         f"{none.page_faults} and {none.baseline_page_faults})"),
        (f"Instructions: none at most {NONE_INSTRUCTIONS:,}, loader included",
         none.instructions <= NONE_INSTRUCTIONS,
         f"{none.instructions:,} (runs: "
         + ", ".join(f"{count:,}" for count, _ in none.instruction_runs) + ")"),
        (f"Peak resident memory at most {PEAK_RSS_KIB // 1024} MiB in every scenario but "
         f"{crowded.name}",
         largest_rss.rss_kib <= PEAK_RSS_KIB,
         f"largest {largest_rss.rss_kib:,} KiB ({largest_rss.name})"),
        (f"Peak resident memory at most {PEAK_RSS_KIB // 1024} MiB with {CROWD:,} other "
         f"entries in the data folder ({crowded.name})", crowded.rss_kib <= PEAK_RSS_KIB,
         f"{crowded.rss_kib:,} KiB; {crowded.syscalls:,} system calls"),
        (f"SeedFromClock at most {SEED_NS:.0f} ns a call", seed is not None and seed <= SEED_NS,
         "not measured" if seed is None else f"{seed:.1f} ns"),
    ]


def worst_and_small_wall(listed):
    worst, small = listed["worst"], listed["worst-small"]
    off = (worst.wall_ms - small.wall_ms) / small.wall_ms
    return f"{worst.wall_ms:.2f} ms and {small.wall_ms:.2f} ms ({off:+.1%})"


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
            f"{scenario.rss_kib:,} | {scenario.fixed_layout_rss_kib:,} | "
            f"{scenario.instructions:,} | {normalized}")


SCENARIO_ROWS = ("none", "worst", "worst-small", "worst-crowded")
SYSCALL_COLUMNS = ("none", "worst-small", "worst", "worst-crowded")
FIGURE_COLUMNS = ("median wall ms | runs | system calls | peak RSS KiB | "
                  "peak RSS KiB, fixed layout | instructions | instructions at mean clock reads")


def report(listed, micro, settings, program, slope, reference_reads):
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
            f"runs before each batch of {settings.runs}); worst and worst-small, whose times are "
            f"shown beside the flatness targets, get {settings.flat_batches} batches each, taken in "
            f"turn; none and `{BASELINE}` are timed one after the other in one hyperfine call, "
            f"{settings.baseline_runs} runs of each after the same reset;",
            f"- none beside `{BASELINE}` under `perf stat` (page faults, elapsed time): "
            f"{settings.perf_blocks} blocks of {settings.perf_runs} runs of each in turn, the "
            "console text to /dev/null; the wall-time target is judged on the mean elapsed "
            "times;",
            "- system calls: `strace -f -c`, the total of all calls (failed ones included);",
            f"- peak memory: `/usr/bin/time -v`, \"Maximum resident set size\", the largest of "
            f"{settings.rss_runs} runs, and that of one run under `setarch -R`, whose address "
            "space is laid out the same every time: where the C library lands moves a run's "
            "peak by up to 400 KiB (the kernel maps the library's pages around each one "
            "touched), so the flatness target compares the runs at the fixed layout;",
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
            f"worst-crowded is worst with {CROWD:,} empty files of other names besides the "
            "game's in its data folder, which the program lists at start-up to find the data "
            "files in any letter case.", "",
            "## Scenarios", "",
            "| scenario | cloaked players | message file | log | other entries | "
            + FIGURE_COLUMNS + " |",
            "|---|---:|---|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for name in SCENARIO_ROWS:
        s = listed[name]
        out.append(f"| {name} | {149 if s.cloaked else 0} | {s.messages:,} records | "
                   f"{describe_log(s)} | {s.other_entries:,} | {figures(s)} |")
    none = listed["none"]
    out += ["", f"`{BASELINE}`, timed beside none in the same hyperfine call: median "
            f"{statistics.median(none.baseline_wall_times):.2f} ms over "
            f"{len(none.baseline_wall_times)} runs."]
    out += ["", "## Series", "",
            "Over the message file's size (149 cloaked players, an empty log):", "",
            "| message records | " + FIGURE_COLUMNS + " |",
            "|---:|---:|---:|---:|---:|---:|---:|---:|"]
    out += [f"| {size} | {figures(listed[name])} |" for size, name in MESSAGE_SERIES]
    out += ["", "Over the log's size (149 cloaked players, a message file of 3 records):", "",
            "| log size | " + FIGURE_COLUMNS + " |",
            "|---:|---:|---:|---:|---:|---:|---:|---:|"]
    out += [f"| {size} | {figures(listed[name])} |" for size, name in LOG_SERIES]
    out += ["", "## Microbenchmarks", "",
            "Google Benchmark (`bench/microbench.cpp`), the median of 5 repetitions, "
            "real time per call:", "", "| benchmark | ns per call |", "|---|---:|"]
    out += [f"| {name} | {ns:.2f} |" for name, ns in micro.items()]
    out += ["", "## Targets", "",
            "Flatness is judged by system calls and instructions, which the machine's load "
            "does not move; the wall times of worst and worst-small are shown beside them: "
            f"{worst_and_small_wall(listed)}.", "",
            "| target | verdict | figures |", "|---|---|---|"]
    out += [f"| {name} | {verdict(met)} | {numbers} |"
            for name, met, numbers in targets(listed, micro)]
    out += ["", "## System calls by kind", "",
            "| call | " + " | ".join(SYSCALL_COLUMNS) + " |",
            "|---|" + "---:|" * len(SYSCALL_COLUMNS)]
    kinds = {name: dict(listed[name].syscall_table) for name in SYSCALL_COLUMNS}
    for call in sorted(set().union(*kinds.values()), key=lambda c: -kinds["worst"].get(c, 0)):
        marked = f"**{call}**" if kinds["worst"].get(call) != kinds["worst-small"].get(call) \
            else call
        out.append(f"| {marked} | " + " | ".join(str(kinds[name].get(call, 0))
                                                 for name in SYSCALL_COLUMNS) + " |")
    out += ["", "A call in bold is made a different number of times in worst and worst-small."]
    out += ["", "Instructions and clock reads of each callgrind run:", "",
            "| scenario | runs (instructions / clock reads) |", "|---|---|"]
    out += [f"| {s.name} | " + "; ".join(f"{count:,} / {reads:,}"
                                          for count, reads in s.instruction_runs) + " |"
            for s in listed.values()]
    return "\n".join(out)
