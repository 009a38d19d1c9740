#!/usr/bin/env bash
# Static checks of the program's code in src/: the includes of its rooms
# against their order in docs/ARCHITECTURE.md (tools/check_includes.py),
# clang-tidy with the checks of .clang-tidy, on the compile commands of the
# build folder given (default build/), and cppcheck with the suppressions of
# tools/cppcheck-suppressions.txt; and the layout of every C++ file against
# .clang-format. Any of them
# reporting anything fails the run, and so does a missing tool. The files are
# found in the source folders, so that a source archive is checked as a clone
# is.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${JOBS:-$(nproc)}
log=$build/lint
mkdir -p "$log"

missing=()
for tool in python3 clang-tidy run-clang-tidy cppcheck clang-format; do
  command -v "$tool" > /dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "lint: ${missing[*]} not found (tools/setup.sh installs what the checks need)"
  exit 1
fi
mapfile -d '' cpp_files < <(find src tests fuzz tools bench -type f \( -name '*.h' -o -name '*.cpp' \) \
                             -print0 | sort -z)

failed=0
python3 tools/check_includes.py docs/ARCHITECTURE.md src || failed=1
run-clang-tidy -p "$build" -quiet -j "$jobs" "$PWD/src/" > "$log/clang-tidy.log" 2>&1
tidy_status=$?
# Diagnostics only, without the per-file commands and the counts of
# warnings suppressed in system headers.
grep -E '(warning|error): ' "$log/clang-tidy.log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u
if [ "$tidy_status" -ne 0 ]; then
  echo "clang-tidy: findings in src/ (full output in $log/clang-tidy.log)"
  failed=1
else
  echo "clang-tidy: src/ clean"
fi

if cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --std=c++20 \
    --language=c++ -I src --inline-suppr --suppressions-list=tools/cppcheck-suppressions.txt \
    --quiet src/; then
  echo "cppcheck: src/ clean"
else
  echo "cppcheck: findings in src/"
  failed=1
fi
if clang-format --dry-run --Werror "${cpp_files[@]}" 2> "$log/clang-format.log"; then
  echo "clang-format: layout clean"
else
  grep -E '(warning|error): ' "$log/clang-format.log" | head -n 20
  echo "clang-format: files to reformat (clang-format -i)"
  failed=1
fi
exit "$failed"
