#!/usr/bin/env bash
# Runs one fuzz target, as a test:
#   run_fuzzer.sh regression FUZZER CORPUS WORK
#     runs every input of CORPUS once (seeds and inputs that found faults);
#   run_fuzzer.sh fuzz FUZZER CORPUS WORK SECONDS SEED
#     fuzzes for SECONDS from CORPUS with SEED. New inputs go to WORK/new, not
#     into the source tree; an input that finds a fault is kept as
#     WORK/artifacts/crash-* (add it to CORPUS as a regression input). The
#     number of inputs run goes to WORK/summary.txt.
set -euo pipefail
mode=$1 fuzzer=$2 corpus=$3 work=$4
name=$(basename "$fuzzer")
rm -rf "$work/new"
mkdir -p "$work/new" "$work/artifacts"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
common=(-artifact_prefix="$work/artifacts/" -timeout=20 -rss_limit_mb=2048)

case $mode in
  regression)
    inputs=("$corpus"/*)
    "$fuzzer" "${common[@]}" "${inputs[@]}" > "$work/regression.log" 2>&1 || {
      cat "$work/regression.log"; exit 1; }
    echo "$name: ${#inputs[@]} corpus inputs ran clean"
    ;;
  fuzz)
    seconds=$5 seed=$6
    status=0
    "$fuzzer" "${common[@]}" -max_total_time="$seconds" -seed="$seed" -print_final_stats=1 \
      "$work/new" "$corpus" > "$work/fuzz.log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
    echo "$name: ${runs:-?} inputs in ${seconds} s (seed $seed), exit $status" \
      | tee "$work/summary.txt"
    if [ "$status" -ne 0 ]; then
      tail -60 "$work/fuzz.log"
      echo "The failing input is in $work/artifacts/; keep it in $corpus as a regression input."
      exit 1
    fi
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
