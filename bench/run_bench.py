#!/usr/bin/env python3
"""Measures a built glimrax against its performance targets.

    run_bench.py [--program PATH] [--microbench PATH] [--work DIR] [--results FILE]

Makes the scenario data folders with tools/demo_data.py, runs the program on
each of them as cron would (a new session, no terminal, standard input from
/dev/null, console text into a file) under hyperfine (on none beside
/bin/true), perf stat (none beside /bin/true, console text to /dev/null),
strace, GNU time and callgrind, runs the microbenchmarks, and
writes the figures and the verdict on every target into FILE
(bench/results.md).

Exits 0 when everything was measured, whether or not the targets are met;
non-zero when something could not be measured: a tool is missing, a run did
not exit 0, or a run did not do the scenario's work.
"""
import argparse
import os
import sys

from measure import (check_tools, first_run, measure_flat_pair_wall, measure_instructions,
                     measure_micro, measure_rss, measure_syscalls, measure_wall,
                     measure_start_beside_baseline, measure_wall_beside_baseline,
                     normalize_instructions)
from report import report
from scenarios import ROOT, MeasuringFailure, make_scenarios, reset, scenarios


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
    parser.add_argument("--baseline-runs", type=int, default=100,
                        help="runs of none and of /bin/true, timed in one hyperfine call")
    parser.add_argument("--perf-blocks", type=int, default=10,
                        help="blocks of none's runs and /bin/true's in turn under perf stat")
    parser.add_argument("--perf-runs", type=int, default=30, help="runs in a block")
    parser.add_argument("--rss-runs", type=int, default=5)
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
            if scenario is listed["none"]:
                measure_wall_beside_baseline(work, program, scenario, logs, settings.warmup,
                                             settings.baseline_runs)
                measure_start_beside_baseline(work, program, scenario, logs,
                                              settings.perf_blocks, settings.perf_runs)
            elif scenario not in pair:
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
