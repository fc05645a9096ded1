#!/usr/bin/env bash
# The main job: a short, self-contained run of Pexwell on this machine. Starts the service with a demo
# home folder and registry root under ./demo/, listening on 127.0.0.1 with non-privileged ports, lets
# playersim send UDP and TCP traffic for a few seconds, asks for a flush through the registry exactly as
# a reader does, summarises the log tree, writes a statistics report of the traffic with quillreport under
# ./demo/report/ and stops the service with SIGTERM.
#
# Settings (environment): DEMO_TCP_PORT, DEMO_UDP_PORT (default: ports free right now), DEMO_SECONDS (3),
# DEMO_PLAYERS (12).
set -euo pipefail
cd "$(dirname "$0")/.."

bin=build/bin
demo=$PWD/demo
# A free port each (the system picks one for port 0): a fixed port may be held for a minute by an old
# connection that happened to use it as its own end.
free_port() {
	python3 -c 'import socket, sys; s = socket.socket(socket.AF_INET, getattr(socket, sys.argv[1])); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' "$1"
}
tcp_port=${DEMO_TCP_PORT:-$(free_port SOCK_STREAM)}
udp_port=${DEMO_UDP_PORT:-$(free_port SOCK_DGRAM)}
seconds=${DEMO_SECONDS:-3}
players=${DEMO_PLAYERS:-12}
key=$demo/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Norvale/Pexwell/Event

rm -rf "$demo"
mkdir -p "$demo/home" "$demo/registry" "$demo/run"

read_dword() { # value name -> decimal, or "missing"
	if [[ -f $key/$1 ]]; then od -An -tu4 -N4 "$key/$1" | tr -d ' '; else echo missing; fi
}
write_dword() { # value name, number: 4 bytes little-endian, replaced atomically like the service does
	local tmp
	tmp=$(mktemp "$key/.$1.XXXXXX")
	printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($2 & 255)) $((($2 >> 8) & 255)) $((($2 >> 16) & 255)) $((($2 >> 24) & 255)))" >"$tmp"
	chmod 0666 "$tmp"
	mv -f "$tmp" "$key/$1"
}

echo "== Pexwell on 127.0.0.1: TCP port $tcp_port, UDP port $udp_port, home $demo/home"
env PEXWELL_HOME="$demo/home" NORVALE_REGISTRY_ROOT="$demo/registry" XDG_RUNTIME_DIR="$demo/run" \
	PEXWELL_LISTEN_ADDRESS=127.0.0.1 PEXWELL_UDP_PORT="$udp_port" \
	"$bin/pexwell" "$tcp_port" 1000 >"$demo/pexwell.out" 2>"$demo/pexwell.err" &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true' EXIT

for _ in $(seq 100); do
	if grep -q "Pexwell(TCP) is ready to go." "$demo/pexwell.out" && grep -q "Pexwell(UDP) is ready to go." "$demo/pexwell.out"; then
		break
	fi
	if ! kill -0 $pid 2>/dev/null; then break; fi
	sleep 0.1
done
sed 's/^/  pexwell: /' "$demo/pexwell.out" "$demo/pexwell.err"
if ! kill -0 $pid 2>/dev/null; then
	echo "Pexwell did not start (see above)." >&2
	exit 1
fi

echo "== playersim: $players players over UDP and $players over TCP for $seconds s"
"$bin/playersim" --udp --port "$udp_port" --players "$players" --prefix UDP --rate 2000 --duration "$seconds" \
	--report >"$demo/playersim-udp.txt" &
udp=$!
"$bin/playersim" --tcp --port "$tcp_port" --players "$players" --prefix TCP --rate 2000 --duration "$seconds" \
	--seed 2 --report >"$demo/playersim-tcp.txt" &
tcp=$!
wait $udp || echo "  playersim over UDP reported a failure" >&2
wait $tcp || echo "  playersim over TCP reported a failure" >&2
grep '^playersim' "$demo/playersim-udp.txt" "$demo/playersim-tcp.txt" | sed 's/^[^:]*:/  /'

echo "== flush request through the registry (as a reader does)"
if [[ $(read_dword IsRunning) == 1 ]]; then
	write_dword WriteFile 1
	served=no
	for _ in $(seq 20); do
		sleep 0.1
		if [[ $(read_dword WriteFile) == 0 ]]; then
			served=yes
			break
		fi
	done
	if [[ $served == no ]]; then
		write_dword IsRunning 0
		write_dword WriteFile 0
	fi
	echo "  served: $served; WriteFile=$(read_dword WriteFile) IsRunning=$(read_dword IsRunning) MessageMax=$(read_dword MessageMax)"
else
	echo "  IsRunning is not 1: nothing to ask"
fi

echo "== the log tree under $demo/home"
for kind in log billing content_update; do
	[[ -d $demo/home/$kind ]] || continue
	for day in "$demo/home/$kind"/*/; do
		day=${day%/}
		files=$(find "$day" -maxdepth 1 -name '*.txt' | wc -l)
		lines=$(find "$day" -maxdepth 1 -name '*.txt' -exec cat {} + | wc -l)
		printf '  %-15s %-18s %3d players %7d lines\n' "$kind" "$(basename "$day")" "$files" "$lines"
	done
done
summary=$(find "$demo/home/billing" -name SUMMARY.TXT 2>/dev/null | head -1)
if [[ -n $summary ]]; then
	echo "== billing $(basename "$(dirname "$summary")")/SUMMARY.TXT (plays and seconds per content)"
	awk -F= '/^\[/ { section = $0; gsub(/\r/, "", section); next }
		section == "[COUNT]" { gsub(/\r/, "", $2); count[$1] = $2 }
		section == "[SUMMARY]" { gsub(/\r/, "", $2); secs[$1] = $2 }
		END { for (c in count) printf "  %-28s %6d plays %8d s\n", c, count[c], secs[c] }' "$summary" | sort
fi

echo "== statistics report of the demo traffic with quillreport"
# A project "demo" in a profile store under ./demo/quill: its working folder is Pexwell's home, its players
# and contents are those playersim sends as.
quill=$demo/quill
mkdir -p "$quill/project/demo"
{
	printf '[main_profile]\r\nversion=0\r\n'
	printf '[demo]\r\nlog_rec_path=%s\r\ncontent_expire=15\r\n' "$demo/home"
} >"$quill/main_profile.ini"
{
	printf '[summary]\r\nproject=demo\r\nversion=1\r\ndescription_count=3\r\n'
	printf 'description1=Transport\r\ndescription2=\r\ndescription3=\r\n'
	for transport in UDP TCP; do
		for i in $(seq "$players"); do
			printf '[%s%04d]\r\ndescription1=%s\r\ndescription2=\r\ndescription3=\r\n' "$transport" "$i" "$transport"
		done
	done
} >"$quill/project/demo/client_profile.ini"
{
	printf '[content_summary]\r\nproject=demo\r\nversion=1\r\ndescription_count=1\r\ndescription1=Description\r\n'
	for i in $(seq 8); do
		printf '[SPOT%02d]\r\nagent=demo\r\nname=spot%02d.mpg\r\nduration=0\r\ndescription1=Demo spot %d\r\n' "$i" "$i" "$i"
	done
} >"$quill/project/demo/content_profile.ini"
if env QUILL_HOME="$quill" NORVALE_REGISTRY_ROOT="$demo/registry" "$bin/quillreport" --project demo \
	--from "$(date -d yesterday +%F)" --to "$(date +%F)" --out "$demo/report" --csv "$demo/report/figures.csv" \
	>"$demo/quillreport.out" 2>"$demo/quillreport.err"; then
	sed 's/^/  /' "$demo/quillreport.out"
	echo "  plays and seconds per content ($demo/report/figures.csv):"
	cut -d, -f1-4 "$demo/report/figures.csv" | tr -d '\r' | sed 's/^/    /'
else
	echo "  quillreport reported a failure:" >&2
	sed 's/^/  /' "$demo/quillreport.out" "$demo/quillreport.err" >&2
fi

echo "== stopping Pexwell with SIGTERM"
trap - EXIT
kill -TERM $pid
status=0
wait $pid || status=$?
echo "  exit code $status; IsRunning=$(read_dword IsRunning)"
total=$(find "$demo/home/log" -name '*.txt' ! -name LAST_VISIT.TXT -exec cat {} + | wc -l)
sent=$(awk '/^playersim: sent/ { n += $3 } END { print n + 0 }' "$demo/playersim-udp.txt" "$demo/playersim-tcp.txt")
echo "  messages sent $sent, lines in log/ after the stop $total"
