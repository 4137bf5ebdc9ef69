#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmarks need; with --fuzz
# also clang and its fuzzer and sanitizer runtimes (scripts/fuzz.sh), with --package what
# building and checking the Debian packages needs (scripts/package-check.sh). Safe to run
# again: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-pdf-dev qt6-svg-dev qt6-translations-l10n libgl-dev
  libsqlcipher-dev sqlcipher sqlite3
  libxlsxwriter-dev zlib1g-dev libssl-dev  # libxlsxwriter links zlib, without its -dev
  libpq-dev         # the central store's client library (PostgreSQL's libpq)
  postgresql-15     # the server the store's tests and benchmarks start for themselves
  libmosquitto-dev  # the MQTT client library the capture publishes live events with
  mosquitto         # the MQTT broker the tests and the benchmark start on a free loopback port
  openssl           # the MQTT tests make a certificate authority and the broker's certificate
  fonts-liberation  # Liberation Mono: the reports' Courier New, to the same metrics
  poppler-utils     # pdftotext: a test reads a printed report back
  libcups2-dev      # the print-queue client library (not the print server)
  googletest libgtest-dev libgmock-dev
  python3-openpyxl  # the tests read the exported workbooks back with it
  xvfb xauth
)
# libFuzzer itself comes with clang's runtimes (libclang-rt-14-dev); llvm-14 brings the
# symbolizer that names the lines of a finding. CPack finds the binaries it hands to
# dpkg-shlibdeps with file(1).
for arg in "$@"; do
  case $arg in
    --fuzz) packages+=(clang-14 libclang-rt-14-dev llvm-14) ;;
    # systemd-analyze checks the service's units offline; strace lists what a capture in the
    # units' sandbox asks of the kernel where systemd does not run.
    --package) packages+=(dpkg-dev file lintian desktop-file-utils systemd strace) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
      echo "setup.sh: run as root (no sudo here) to install: ${missing[*]}" >&2
      exit 1
    }
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
