#!/usr/bin/env bash
# Runs each fuzz target (fuzz/*_fuzz.cpp) for SECONDS (default 60) in a clang build with libFuzzer, ASan
# and UBSan (build-fuzz/), one target after the other on one core, starting from its seed corpus, and
# prints executions and findings per target. A target stops at its first finding. New inputs the fuzzer
# keeps go to build-fuzz/corpus/<target>/ (so a later run goes on from there), a finding's input to
# build-fuzz/findings/<target>/: copy it to fuzz/regressions/<target>/ with the fix.
#
#   bench/fuzz.sh [SECONDS] [TARGET...]
#
# Needs clang and libclang-rt-14-dev (apt-get install clang libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install clang libclang-rt-14-dev" >&2; exit 1; }
done

build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DNORVALE_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null

targets=("$@")
if ((${#targets[@]} == 0)); then
  for src in fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name%_fuzz}")
  done
fi
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

# The readers' targets write a scratch file per input: in RAM where possible, in a folder removed at the
# end (libFuzzer leaves without running the targets' own clean-up).
TMPDIR=$(mktemp -d /dev/shm/norvale-fuzz-run.XXXXXX 2>/dev/null || mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
status=0
printf '%-20s %14s %12s %9s\n' target executions "per second" findings
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/fuzz-$target.log
  mkdir -p "$corpus" "$findings"
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || true
  execs=$(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  rate=$(grep -o 'average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  found=$(find "$findings" -type f | wc -l)
  printf '%-20s %14d %12d %9d\n' "$target" "${execs:-0}" "${rate:-0}" "$found"
  ((found == 0)) || status=1
done
echo "logs: $build/fuzz-<target>.log; findings: $build/findings/<target>/"
exit $status
