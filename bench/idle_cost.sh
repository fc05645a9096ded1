#!/usr/bin/env bash
# Idle cost: the CPU a running Pexwell uses while nothing arrives, with no connection and with CONNECTIONS
# established idle players (each sent one packet, then nothing), read from /proc/<pid>/stat over SECONDS.
#
#   bench/idle_cost.sh                  (from the project root, after building)
#
# Settings: PEXWELL_BIN (build/bin/pexwell), CONNECTIONS ("0 5000"), SECONDS_MEASURED (10),
# WORK (/tmp/idle-cost-bench). One line per point: "<connections> connections: <percent> % of a core".
set -euo pipefail
cd "$(dirname "$0")/.."

pexwell=$(readlink -f "${PEXWELL_BIN:-build/bin/pexwell}")
points=${CONNECTIONS:-"0 5000"}
seconds=${SECONDS_MEASURED:-10}
work=${WORK:-/tmp/idle-cost-bench}
case $work in /tmp/?*) ;; *) echo "WORK must be below /tmp (it is wiped)" >&2; exit 2 ;; esac

source bench/start_pexwell.sh

for connections in $points; do
	start_pexwell "$work" 1
	# The players: connect, send one user packet, then stay silent until told to go.
	python3 - "$tcp" "$connections" "$seconds" "$pid" <<'PY'
import socket, struct, sys, time
port, count, seconds, pid = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
def packet(i):
    text = f"[IDLE{i:05d}] status".encode().ljust(256, b"\0")
    data = b"tallymarker\0" + struct.pack("<ii", 0, int(time.time())) + text
    return struct.pack("<II", 0, len(data)) + data
players = []
for i in range(count):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(packet(i))
    players.append(s)
def cpu_ticks():
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime
time.sleep(5)  # everyone accepted and written; the service settles
hz = float(__import__("os").sysconf("SC_CLK_TCK"))
start, t0 = cpu_ticks(), time.monotonic()
time.sleep(seconds)
used, elapsed = (cpu_ticks() - start) / hz, time.monotonic() - t0
print(f"{count} connections: {100.0 * used / elapsed:.2f} % of a core ({used:.2f} CPU s in {elapsed:.1f} s)")
for s in players:
    s.close()
PY
	kill -TERM "$pid"
	wait "$pid" || true
done
rm -rf "$work"
