"""Runs of the program under the measuring tools, each in a session of its own
with no terminal, as cron starts it."""
import json
import os
import re
import shlex
import shutil
import statistics
import subprocess

from scenarios import PROB, MeasuringFailure, check_work_done, reset, reset_command

BASELINE = "/bin/true"
TOOLS = {"hyperfine": "hyperfine", "strace": "strace", "valgrind": "valgrind",
         "GNU time": "/usr/bin/time", "file": "file", "readelf": "readelf", "perf": "perf",
         "true": BASELINE}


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


def first_run(work, program, scenario, logs):
    reset(work, scenario)
    output = os.path.join(logs, f"{scenario.name}.run.txt")
    expect_exit_zero(run_as_cron(work, program_command(program, scenario), output),
                     f"the program on {scenario.name}", output)
    check_work_done(work, scenario, output)


def hyperfine(work, scenario, logs, warmup, runs, label, commands):
    """Times the commands in one hyperfine call, the scenario reset before
    every run; gives each command's wall times in milliseconds."""
    export = os.path.join(logs, f"{scenario.name}.hyperfine-{label}.json")
    output = os.path.join(logs, f"{scenario.name}.hyperfine-{label}.txt")
    command = (["hyperfine", "--shell=none", "--style", "basic", "--warmup", str(warmup),
                "--runs", str(runs), "--prepare", reset_command(scenario),
                "--export-json", export] + [shlex.join(timed) for timed in commands])
    expect_exit_zero(run_as_cron(work, command, output), f"hyperfine on {scenario.name}", output)
    with open(export) as exported:
        results = json.load(exported)["results"]
    for result in results:
        if any(code != 0 for code in result.get("exit_codes", [])):
            raise MeasuringFailure(f"a run of {result['command']} under hyperfine on "
                                   f"{scenario.name} did not exit 0")
    return [[seconds * 1000 for seconds in result["times"]] for result in results]


def measure_wall(work, program, scenario, logs, warmup, runs, batch=0):
    (times,) = hyperfine(work, scenario, logs, warmup, runs, batch,
                         [program_command(program, scenario)])
    scenario.wall_times += times
    scenario.wall_ms = statistics.median(scenario.wall_times)


def measure_wall_beside_baseline(work, program, scenario, logs, warmup, runs):
    """The program and /bin/true, a process that does nothing, timed one after
    the other in one hyperfine call, each run after the same reset, so that
    their ratio shows what the program costs over starting a process."""
    times, scenario.baseline_wall_times = hyperfine(
        work, scenario, logs, warmup, runs, "beside-true",
        [program_command(program, scenario), [BASELINE]])
    scenario.wall_times += times
    scenario.wall_ms = statistics.median(scenario.wall_times)


def perf_stat(work, command, runs, output_path):
    """The mean page faults and elapsed microseconds of `runs` runs of command
    under perf stat, in a session of its own with its console to /dev/null."""
    status = run(["perf", "stat", "-r", str(runs), "-e", "page-faults", "-o", output_path, "--"]
                 + command, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL, start_new_session=True).returncode
    expect_exit_zero(status, f"perf stat of {shlex.join(command)}", output_path)
    with open(output_path) as output:
        text = output.read()
    faults = re.search(r"([\d,]+)\s+page-faults", text)
    elapsed = re.search(r"([\d.]+) \+- [\d.]+ seconds time elapsed", text)
    if faults is None or elapsed is None:
        raise MeasuringFailure(f"no figures from perf stat in {output_path}")
    return int(faults.group(1).replace(",", "")), float(elapsed.group(1)) * 1e6


def measure_start_beside_baseline(work, program, scenario, logs, blocks, runs):
    """The page faults and the elapsed time of the program beside /bin/true's
    under perf stat, in alternating blocks of runs, so that a change in the
    machine's load falls on both alike. A run that changes no file (none)
    needs no reset between runs."""
    output = os.path.join(logs, f"{scenario.name}.perf-stat.txt")
    own, baseline = [], []
    for _ in range(blocks):
        own.append(perf_stat(work, program_command(program, scenario), runs, output))
        baseline.append(perf_stat(work, [BASELINE], runs, output))
    scenario.page_faults = round(statistics.mean(faults for faults, _ in own))
    scenario.baseline_page_faults = round(statistics.mean(faults for faults, _ in baseline))
    scenario.perf_elapsed_us = statistics.mean(elapsed for _, elapsed in own)
    scenario.baseline_perf_elapsed_us = statistics.mean(elapsed for _, elapsed in baseline)
    scenario.perf_runs = blocks * runs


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


def peak_rss(work, program, scenario, logs, attempt, layout=()):
    reset(work, scenario)
    report = os.path.abspath(os.path.join(logs, f"{scenario.name}.time-{attempt}.txt"))
    output = os.path.join(logs, f"{scenario.name}.time-run.txt")
    command = (["/usr/bin/time", "-v", "-o", report] + list(layout)
               + program_command(program, scenario))
    expect_exit_zero(run_as_cron(work, command, output), f"time on {scenario.name}", output)
    with open(report) as text:
        fields = dict(line.strip().rsplit(": ", 1) for line in text if ": " in line)
    if fields.get("Exit status") != "0":
        raise MeasuringFailure(f"the program under time on {scenario.name} did not exit 0")
    return int(fields["Maximum resident set size (kbytes)"])


def measure_rss(work, program, scenario, logs, runs):
    """The largest peak of runs as the system places them, and the peak of one
    run whose address space is laid out the same every time (setarch -R):
    the kernel maps the pages of the C library around each one touched, so
    where the library lands alone moves a run's peak by up to 400 KiB, and
    only runs at the same layout show what the program's own memory does."""
    scenario.rss_kib = max(peak_rss(work, program, scenario, logs, attempt)
                           for attempt in range(runs))
    scenario.fixed_layout_rss_kib = peak_rss(work, program, scenario, logs, "fixed",
                                             ("setarch", "-R"))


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
