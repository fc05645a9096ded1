#!/usr/bin/env bash
# TCP ingest benchmark: PLAYERS playersim connections send N framed player packets at RATE messages/s
# (0 = as fast as possible) to a fresh pexwell on 127.0.0.1; the service is stopped with SIGTERM and
# the lines of its log tree are counted. playersim closes each connection only after the service has
# read everything and closed its end, so the wall time covers the service's processing.
#
#   bench/tcp_ingest.sh                  (from the project root, after building)
#
# Settings: PEXWELL_BIN (build/bin/pexwell), PLAYERSIM_BIN (build/bin/playersim), PLAYERS (1000),
# N (500000), RATES ("50000 75000 0"), REPS (1), MSGMAX (1000), WORK (/tmp/tcp-ingest-bench).
# Prints one line per point: offered rate, wall rate, lines, lost.
set -euo pipefail
cd "$(dirname "$0")/.."

pexwell=$(readlink -f "${PEXWELL_BIN:-build/bin/pexwell}")
playersim=$(readlink -f "${PLAYERSIM_BIN:-build/bin/playersim}")
players=${PLAYERS:-1000}
n=${N:-500000}
rates=${RATES:-"50000 75000 0"}
reps=${REPS:-1}
msgmax=${MSGMAX:-1000}
work=${WORK:-/tmp/tcp-ingest-bench}
case $work in /tmp/?*) ;; *) echo "WORK must be below /tmp (it is wiped)" >&2; exit 2 ;; esac

source bench/start_pexwell.sh

printf '%-8s %-4s %10s %10s %10s %10s %8s\n' rate rep sent offered/s wall/s lines lost
for ((rep = 1; rep <= reps; rep++)); do
	for rate in $rates; do
		start_pexwell "$work" "$msgmax"
		t0=$EPOCHREALTIME
		out=$("$playersim" --tcp --port "$tcp" --players "$players" --count "$n" --rate "$rate" 2>"$work/playersim.err" || true)
		t1=$EPOCHREALTIME
		kill -TERM $pid
		wait $pid || true
		sent=$(sed -n 's/^playersim: sent \([0-9]*\) messages.*/\1/p' <<<"$out")
		offered=$(sed -n 's/.* (\([0-9]*\)\/s).*/\1/p' <<<"$out")
		lines=$(find "$work/home/log" -name '*.txt' ! -name LAST_VISIT.TXT -exec cat {} + 2>/dev/null | wc -l)
		wall=$(awk -v l="$lines" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", l / (b - a) }')
		printf '%-8s %-4s %10s %10s %10s %10s %8s\n' "$rate" "$rep" "$sent" "$offered" "$wall" "$lines" $((n - lines))
		grep -q failed "$work/playersim.err" && head -3 "$work/playersim.err" >&2
	done
done
rm -rf "$work"
