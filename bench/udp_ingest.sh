#!/usr/bin/env bash
# UDP ingest: Pexwell against tuned rsyslog on the shared ingest harness (its compare.sh), then every
# point of both runs with the CPU time each message cost. The harness counts message lines only (it
# leaves LAST_VISIT.TXT out), so the ratio here is the harness's own.
#
#   bench/udp_ingest.sh                  (from the project root, after building; needs rsyslog)
#
# Settings: HARNESS (../shared/bench/ingest), PEXWELL_BIN (build/bin/pexwell), PLAYERS (200), WORK
# (/tmp/ingest-bench) and every setting of the harness (RATES, N, REPS, ...).
# Last line: "pexwell <R1>/s vs rsyslog <R2>/s at 0 loss: ratio <R1/R2>".
set -euo pipefail
cd "$(dirname "$0")/.."

harness=$(readlink -f "${HARNESS:-../shared/bench/ingest}")
export PEXWELL_BIN=$(readlink -f "${PEXWELL_BIN:-build/bin/pexwell}")
export PLAYERS=${PLAYERS:-200} WORK=${WORK:-/tmp/ingest-bench}
[[ -x $harness/compare.sh ]] || { echo "no ingest harness at $harness (set HARNESS)" >&2; exit 2; }

"$harness/compare.sh"
pexwell_csv=$(ls -t "$WORK"/compare-pexwell-*.csv | head -1)
rsyslog_csv=${pexwell_csv/compare-pexwell-/compare-rsyslog-}
python3 - "$rsyslog_csv" "$pexwell_csv" <<'PY'
import csv, sys

print()
print("| target | rate asked | rep | sent | message lines | lost | processed lines/s | kernel drops | CPU s | CPU us/message |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
best = {}
for name, path in (("rsyslog", sys.argv[1]), ("pexwell", sys.argv[2])):
    top = 0.0
    for r in csv.DictReader(open(path)):
        sent, lines, cpu = int(r["sent"]), int(r["lines"]), float(r["cpu_s"])
        processed = lines / float(r["busy_s"])
        per_message = cpu / lines * 1e6 if lines else 0.0
        print(f"| {name} | {r['rate_target']} | {r['rep']} | {sent:,} | {lines:,} | {sent - lines:,} | "
              f"{processed:,.0f} | {int(r['kernel_rcvbuf_drops']):,} | {cpu:.2f} | {per_message:.2f} |")
        if sent == lines:
            top = max(top, processed)
    best[name] = top
ratio = best["pexwell"] / best["rsyslog"] if best["rsyslog"] else 0.0
print(f"pexwell {best['pexwell']:,.0f}/s vs rsyslog {best['rsyslog']:,.0f}/s at 0 loss: ratio {ratio:.2f}")
PY
