#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and the machine lacks.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libgtest-dev googletest zlib1g-dev
          python3 unzip iproute2 procps
          # reporting programs: Qt for drawing and the desktop, the fonts the documents name, TLS for SMTP
          qt6-base-dev qt6-qpa-plugins fonts-dejavu-core fonts-liberation libssl-dev
          # tests and benchmarks: a real SMTP server, archive readers, PDF readers, a display for screenshots
          python3-aiosmtpd p7zip-full zip mawk poppler-utils xvfb xauth openssl
          # the package test: dpkg-shlibdeps for the package's dependencies, systemd-analyze for the unit
          dpkg-dev systemd)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages and not root: run as root, or install them first." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
