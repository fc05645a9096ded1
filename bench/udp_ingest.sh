#!/usr/bin/env bash
# UDP ingest: Pexwell against tuned rsyslog on the shared ingest harness (its compare.sh), then the
# same figures with Pexwell's loss worked out on the message lines alone. The harness counts every line
# below <root>/log; Pexwell also keeps log/<day>/LAST_VISIT.TXT there (a section line and one line per
# player), so its raw loss comes out as PLAYERS + 1 lines below zero and its last line reads "ratio 0".
#
#   bench/udp_ingest.sh                  (from the project root, after building; needs rsyslog)
#
# Settings: HARNESS (../shared/bench/ingest), PEXWELL_BIN (build/bin/pexwell), PLAYERS (200), WORK
# (/tmp/ingest-bench) and every setting of the harness (RATES, N, REPS, ...).
# Last line: "pexwell <R1>/s vs rsyslog <R2>/s at 0 loss (message lines): ratio <R1/R2>".
set -euo pipefail
cd "$(dirname "$0")/.."

harness=$(readlink -f "${HARNESS:-../shared/bench/ingest}")
export PEXWELL_BIN=$(readlink -f "${PEXWELL_BIN:-build/bin/pexwell}")
export PLAYERS=${PLAYERS:-200} WORK=${WORK:-/tmp/ingest-bench}
[[ -x $harness/compare.sh ]] || { echo "no ingest harness at $harness (set HARNESS)" >&2; exit 2; }

"$harness/compare.sh"
pexwell_csv=$(ls -t "$WORK"/compare-pexwell-*.csv | head -1)
rsyslog_csv=${pexwell_csv/compare-pexwell-/compare-rsyslog-}
python3 - "$rsyslog_csv" "$pexwell_csv" "$PLAYERS" <<'PY'
import csv, sys
rsyslog_csv, pexwell_csv, players = sys.argv[1], sys.argv[2], int(sys.argv[3])

def points(path, extra_lines):
    rows = []
    for r in csv.DictReader(open(path)):
        sent, lines = int(r["sent"]), int(r["lines"]) - extra_lines
        busy = float(r["busy_s"])
        rows.append((r["rate_target"], int(r["rep"]), sent, lines, sent - lines, lines / busy,
                     int(r["kernel_rcvbuf_drops"]), float(r["cpu_s"])))
    return rows

print()
print("| target | rate asked | rep | sent | message lines | lost | processed lines/s | kernel drops | CPU s |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
best = {}
for name, path, extra in (("rsyslog", rsyslog_csv, 0), ("pexwell", pexwell_csv, players + 1)):
    top = 0.0
    for rate, rep, sent, lines, lost, processed, drops, cpu in points(path, extra):
        print(f"| {name} | {rate} | {rep} | {sent:,} | {lines:,} | {lost:,} | {processed:,.0f} | {drops:,} | {cpu:.2f} |")
        if lost == 0:
            top = max(top, processed)
    best[name] = top
ratio = best["pexwell"] / best["rsyslog"] if best["rsyslog"] else 0.0
print(f"pexwell {best['pexwell']:,.0f}/s vs rsyslog {best['rsyslog']:,.0f}/s at 0 loss (message lines): ratio {ratio:.2f}")
PY
