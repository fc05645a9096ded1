#!/usr/bin/env bash
# Runs each fuzz target (fuzz/*_fuzz.cpp) for SECONDS (default 60), or for RUNS executions, in a clang build
# with libFuzzer, ASan and UBSan (build-fuzz/), one target after the other on one core, starting from its
# seed corpus, and prints executions, executions per second (of wall time and of the fuzzer's own CPU time,
# which a busy machine does not lower), findings and the kept corpus (files before and after the run) per
# target. A target stops at its first finding. New inputs the fuzzer keeps go to build-fuzz/corpus/<target>/
# (so a later run goes on from there), a finding's input to build-fuzz/findings/<target>/: copy it to
# fuzz/regressions/<target>/ with the fix.
#
#   bench/fuzz.sh [SECONDS | --runs=RUNS] [TARGET...]
#
# Needs clang and libclang-rt-14-dev (apt-get install clang libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time="${1:-60}")
if [[ ${1:-} == --runs=* ]]; then
  limit=(-runs="${1#--runs=}")
fi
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

# Options of single targets. Nothing in the summary reader depends on the length of a line or a file, so
# its inputs are kept short: long ones only cost time there.
declare -A options=([summary_cache]=-max_len=1024)

status=0
printf '%-20s %14s %12s %12s %9s %14s\n' target executions "per second" "per CPU s" findings corpus
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/fuzz-$target.log
  mkdir -p "$corpus" "$findings"
  before=$(find "$corpus" -type f | wc -l)
  cpu=$({
    TIMEFORMAT='%3U %3S'
    time "$build/bin/fuzz_$target" "${limit[@]}" ${options[$target]:-} -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || true
  } 2>&1)
  execs=$(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  rate=$(grep -o 'average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  found=$(find "$findings" -type f | wc -l)
  after=$(find "$corpus" -type f | wc -l)
  cpuRate=$(awk -v n="${execs:-0}" -v t="$cpu" 'BEGIN { split(t, c, " "); s = c[1] + c[2]; printf "%d", (s > 0 ? n / s : 0) }')
  printf '%-20s %14d %12d %12d %9d %14s\n' "$target" "${execs:-0}" "${rate:-0}" "$cpuRate" "$found" "$before -> $after"
  ((found == 0)) || status=1
done
echo "logs: $build/fuzz-<target>.log; findings: $build/findings/<target>/"
exit $status
