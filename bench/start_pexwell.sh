# Sourced by the benchmark scripts: start_pexwell WORK MESSAGE-MAX starts $pexwell on free loopback ports
# with its home and registry below WORK (made afresh), output in WORK/pexwell.out, and waits until its
# TCP side is ready. Sets pid, tcp and udp.

free_port() { python3 -c 'import socket,sys; s=socket.socket(socket.AF_INET, getattr(socket, sys.argv[1])); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' "$1"; }

start_pexwell() {
	local work=$1 msgmax=$2
	rm -rf "$work"
	mkdir -p "$work/home" "$work/registry"
	tcp=$(free_port SOCK_STREAM)
	udp=$(free_port SOCK_DGRAM)
	env PEXWELL_HOME="$work/home" NORVALE_REGISTRY_ROOT="$work/registry" XDG_RUNTIME_DIR="$work" \
		PEXWELL_LISTEN_ADDRESS=127.0.0.1 PEXWELL_UDP_PORT="$udp" \
		"$pexwell" "$tcp" "$msgmax" >"$work/pexwell.out" 2>&1 &
	pid=$!
	for _ in $(seq 100); do
		grep -q "Pexwell(TCP) is ready to go." "$work/pexwell.out" 2>/dev/null && break
		sleep 0.1
	done
}
