#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch root and checks it: the file
# list, the control data, the maintainer scripts (postinst run into the scratch root with the account
# tools stubbed), and the systemd unit with systemd-analyze verify against the unpacked files.
#
#   deb_package_test.sh BUILD_DIR PROGRAM...     (exit 77: skipped)
set -euo pipefail

build=$1
shift
programs=("$@")

for tool in cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}
root=$scratch/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$scratch/control"

# -- files: exactly these, none world-writable
expected=(./usr/lib/systemd/system/pexwell.service ./usr/lib/sysctl.d/60-pexwell.conf
          ./usr/share/doc/norvale/README.md)
for program in "${programs[@]}"; do
  expected+=("./usr/bin/$program")
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not an executable"
done
if [[ " ${programs[*]} " == *" quillmark "* ]]; then
  expected+=(./usr/share/applications/quillmark.desktop ./usr/share/icons/hicolor/scalable/apps/quillmark.svg)
fi
actual=$(cd "$root" && find . -type f | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "file list differs:$(diff <(echo "$wanted") <(echo "$actual") | sed 's/^/  /')"
[ -z "$(find "$root" -perm -o+w ! -type l)" ] || fail "world-writable: $(find "$root" -perm -o+w ! -type l)"
grep -qx 'net.ipv4.ip_local_reserved_ports = 35000' "$root/usr/lib/sysctl.d/60-pexwell.conf" ||
  fail "the sysctl drop-in does not reserve port 35000"

# -- control data and maintainer scripts
control=$scratch/control/control
grep -qx 'Package: norvale' "$control" || fail "package name"
grep -q '^Depends:.*adduser' "$control" || fail "Depends lacks adduser: $(grep '^Depends' "$control")"
for script in postinst prerm postrm; do
  [ -x "$scratch/control/$script" ] || { fail "$script missing or not executable"; continue; }
  sh -n "$scratch/control/$script" || fail "$script: syntax"
done

# postinst into the scratch root: account and ownership tools are stubs that log their calls; a registry
# key left world-writable by an earlier version must come out with the group's modes.
stubs=$scratch/stubs
mkdir -p "$stubs"
for tool in getent addgroup adduser chown chgrp sysctl systemctl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n[ "%s" != getent ]\n' "$tool" "$scratch/calls" "$tool" >"$stubs/$tool"
  chmod +x "$stubs/$tool"
done
key=$root/var/lib/norvale/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Norvale/Pexwell/Event
mkdir -p "$key" && chmod -R 0777 "$root/var/lib/norvale/registry"
printf '\1\0\0\0' >"$key/WriteFile" && chmod 0666 "$key/WriteFile"
(umask 0000 && DPKG_ROOT=$root PATH=$stubs:$PATH "$scratch/control/postinst" configure) ||
  fail "postinst configure failed"
mode() { stat -c %a "$1"; }
[ "$(mode "$root/var/lib/pexwell")" = 2750 ] || fail "home folder mode $(mode "$root/var/lib/pexwell")"
[ "$(mode "$root/var/lib/norvale/registry")" = 2775 ] || fail "registry root mode"
[ "$(mode "$key")" = 2775 ] || fail "registry key folder mode $(mode "$key")"
[ "$(mode "$key/WriteFile")" = 664 ] || fail "registry value mode $(mode "$key/WriteFile")"
[ -z "$(find "$root/var" -perm -o+w)" ] || fail "world-writable after postinst: $(find "$root/var" -perm -o+w)"
for call in "addgroup --quiet --system norvale" \
            "adduser --quiet --system --group --home /var/lib/pexwell --no-create-home --shell /usr/sbin/nologin --gecos Pexwell collection service pexwell" \
            "adduser --quiet pexwell norvale" "chown pexwell:norvale $root/var/lib/pexwell" \
            "chgrp -R norvale $root/var/lib/norvale/registry"; do
  grep -qxF "$call" "$scratch/calls" || fail "postinst did not call: $call"
done
! grep -qE '^(sysctl|systemctl) ' "$scratch/calls" || fail "postinst into another root touched the running system"

# The port joins the machine's list of reserved ports unless a range there already holds it; the rest of
# the list stays. reserve_port is taken from postinst and run with sysctl stubbed.
eval "$(sed -n '/^reserve_port() {/,/^}/p' "$scratch/control/postinst")"
port=35000
for case in "|35000" "35000|" "1000,2000-3000|1000,2000-3000,35000" "30000-40000|" "8080,35001|8080,35001,35000"; do
  current=${case%%|*} wanted=${case#*|}
  printf '#!/bin/sh\nif [ "$1" = -n ]; then echo "%s"; else echo "${3#*=}" >"%s"; fi\n' \
    "$current" "$scratch/reserved" >"$stubs/sysctl"
  rm -f "$scratch/reserved"
  PATH=$stubs:$PATH reserve_port || fail "reserve_port failed for '$current'"
  written=$(cat "$scratch/reserved" 2>/dev/null || true)
  [ "$written" = "$wanted" ] || fail "reserved ports '$current' became '$written', wanted '$wanted'"
done

# -- the unit, against the unpacked files (its programs must be there) and the system's own units
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIPPED unit verification: systemd-analyze is missing (apt-get install systemd)"
else
  units=$root/usr/lib/systemd/system
  mkdir -p "$units"
  cp -rn /lib/systemd/system/. "$units/"
  printf '[Service]\nExecStart=/usr/bin/true\n' >"$units/norvale-probe.service"
  mkdir -p "$root/usr/bin" && cp /usr/bin/true "$root/usr/bin/true"
  if ! systemd-analyze verify --root="$root" norvale-probe.service >"$scratch/probe.log" 2>&1; then
    echo "SKIPPED unit verification: systemd-analyze cannot verify units here: $(head -3 "$scratch/probe.log")"
  elif ! systemd-analyze verify --root="$root" pexwell.service >"$scratch/verify.log" 2>&1 ||
       [ -s "$scratch/verify.log" ]; then
    fail "systemd-analyze verify pexwell.service:$(sed 's/^/  /' "$scratch/verify.log")"
  fi
fi

if ((failures)); then
  echo "$failures check(s) failed for $(basename "$deb")"
  exit 1
fi
echo "ok: $(basename "$deb")"
