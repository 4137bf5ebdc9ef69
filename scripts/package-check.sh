#!/usr/bin/env bash
# Builds the Debian packages and uses them as a site would:
#   1. builds kvr220 and kvr220-sim (CPack's DEB generator) and runs lintian on each: an error
#      fails the check, the warnings are printed;
#   2. installs them: into a scratch root with dpkg (the default; without root rights the
#      packages are unpacked there), or into this machine with dpkg (--system, as root: a CI
#      machine), where their dependencies must be met;
#   3. the capture service: its user kvr220 made by the package (in the group dialout), both
#      units (kvr220-capture.service, kvr220-capture@.service) verified offline by
#      systemd-analyze with an exposure of 2.5 or less, neither enabled nor started;
#   4. runs the installed program with --version and --help, then starts it under Xvfb with a
#      fresh HOME: the first start makes the data folder ~/.local/share/kvr220 with copies of
#      the installed templates;
#   5. with --system: the capture in the units' sandbox (scripts/capture-service.sh) against the
#      simulated unit, in the folder of an instance, /var/lib/kvr220/package-check: events
#      stored, no file readable by other users, `kvr220-cli status` 0 while it runs and 3 after;
#   6. installs the packages again over themselves, then a newer build of them (the same
#      packages with a higher version): nothing in the data folder changes, and a running
#      capture is restarted (where systemd does not run, as the maintainer scripts ask a
#      simulated systemd for it);
#   7. starts the installed simulated unit and the program again, with the settings a detection
#      writes: the unit's live events land in a day file of the data folder, and no file that
#      was there before changes;
#   8. removes the packages (every capture stopped first), then purges them: the data folder
#      and the capture's folder are still there, unchanged, and so is the user kvr220.
#
#   scripts/package-check.sh [--system] [--no-build]
#
#   --system    install into this machine (as root) and remove the packages at the end
#   --no-build  use the build folder as it is (scripts/build.sh build has run)
#
# Installs what it needs first (scripts/setup.sh --package).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

system=0 build=1
for arg in "$@"; do
  case $arg in
    --system) system=1 ;;
    --no-build) build=0 ;;
    *) echo "usage: $0 [--system] [--no-build]" >&2; exit 2 ;;
  esac
done
if ((system)) && [ "$(id -u)" -ne 0 ]; then
  echo "package-check: --system installs with dpkg: run it as root" >&2
  exit 2
fi

say() { printf '\n=== package-check: %s\n' "$*"; }
fail() { printf '\n=== package-check: FAIL: %s\n' "$*" >&2; exit 1; }

work=$(mktemp -d /tmp/kvr220-package-check.XXXXXX)
sim=""
service_sim=""
installed=0
. scripts/capture-service.sh
# What the check makes on the machine and takes away again: the user and the folders.
made_user=0 made_folder=0
if ((system)); then
  getent passwd kvr220 >/dev/null || made_user=1
  [ -e /var/lib/kvr220 ] || made_folder=1
fi
cleanup() {
  set +e
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  if ((system)); then
    ((real_systemd)) && systemctl stop "$service_unit" >/dev/null 2>&1
    [ -n "$sandboxed" ] && kill "$(service_capture_pid)" 2>/dev/null && wait "$sandboxed" 2>/dev/null
    [ -n "$service_sim" ] && kill "$service_sim" 2>/dev/null && wait "$service_sim" 2>/dev/null
    ((installed)) && dpkg -P kvr220 kvr220-sim >/dev/null 2>&1
    rm -rf "$service_folder"
    ((made_folder)) && rm -rf /var/lib/kvr220
    ((made_user)) && userdel kvr220 2>/dev/null && { groupdel kvr220 2>/dev/null || true; }
  fi
  rm -rf "$work"
}
trap cleanup EXIT

scripts/setup.sh --package
((build)) && scripts/build.sh build
say "building the packages"
rm -rf build/packages
(cd build && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
debs=(build/packages/kvr220_*.deb build/packages/kvr220-sim_*.deb)
for deb in "${debs[@]}"; do [ -s "$deb" ] || fail "no package $deb"; done
version=$(dpkg-deb -f "${debs[0]}" Version)
echo "kvr220 $version: ${debs[*]}"
dpkg-deb -f "${debs[0]}" Depends

say "lintian"
# Errors fail the check; the warnings kept are listed in docs/administering.md ("Install").
lintian --fail-on error --display-level '>=warning' "${debs[@]}" || fail "lintian reports errors"
if command -v desktop-file-validate >/dev/null; then
  dpkg-deb --fsys-tarfile "${debs[0]}" | tar -xO ./usr/share/applications/kvr220.desktop \
    >"$work/kvr220.desktop"
  desktop-file-validate "$work/kvr220.desktop" || fail "the desktop entry"
fi

# Installs (or installs again, or upgrades to) the packages given.
root=$work/root
# With --system where systemd does not run, dpkg runs the maintainer scripts under a simulated
# systemd (scripts/capture-service.sh), whose record says what they asked of it.
in_systemd=()
if ((system && !real_systemd)); then
  make_fake_systemd
  in_systemd=(simulated_systemd)
fi
install_packages() {
  if ((system)); then
    "${in_systemd[@]}" dpkg -i "$@" >/dev/null || fail "dpkg -i: the dependencies must be installed"
  elif [ "$(id -u)" -eq 0 ]; then
    # dpkg's own records in the scratch root; the libraries are the machine's. The maintainer
    # scripts run outside it with DPKG_ROOT naming it, as Debian's bootstrap tools run them.
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc"
    touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
    dpkg --root="$root" --force-depends --force-script-chrootless -i "$@" >/dev/null \
      2>"$work/dpkg.log" || { cat "$work/dpkg.log"; fail "dpkg -i into the scratch root"; }
  else
    for deb in "$@"; do dpkg-deb -x "$deb" "$root"; done
  fi
  installed=1
}
# remove_packages -r|-P: removes the packages, or purges what a removal left (kvr220, whose
# postrm still has to forget the unit).
remove_packages() {
  local packages=(kvr220 kvr220-sim)
  [ "$1" = -P ] && packages=(kvr220)
  if ((system)); then
    "${in_systemd[@]}" dpkg "$1" "${packages[@]}" >/dev/null || fail "dpkg $1"
  elif [ "$(id -u)" -eq 0 ]; then
    dpkg --root="$root" --force-script-chrootless "$1" "${packages[@]}" >/dev/null \
      || fail "dpkg $1 in the scratch root"
  else
    rm -rf "$root"
  fi
  if [ "$1" = -P ]; then installed=0; fi
}

say "installing"
was_installed=0
((system)) && dpkg-query -W -f='${Status}' kvr220 2>/dev/null | grep -q 'ok installed' && was_installed=1
install_packages "${debs[@]}"
prefix=$root/usr
((system)) && prefix=/usr
bin=$prefix/bin
for file in "$bin/kvr220" "$bin/kvr220-sim" "$prefix/share/kvr220/Archivi/Eventiorg.kvr" \
            "$prefix/share/kvr220/Istruzioni/Inglese.pdf" "$prefix/share/applications/kvr220.desktop" \
            "$prefix/share/icons/hicolor/scalable/apps/kvr220.svg"; do
  [ -e "$file" ] || fail "not installed: $file"
done
if ! ((system)); then
  # What the program needs from the machine is what the package asks for.
  dpkg-deb -f "${debs[0]}" Depends | tr ',' '\n' | while read -r alternatives; do
    ok=0
    IFS='|' read -ra names <<<"$alternatives"
    for name in "${names[@]}"; do
      name=$(sed 's/(.*)//; s/ //g' <<<"$name")
      dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' && ok=1
    done
    ((ok)) || fail "this machine lacks a dependency: $alternatives"
  done
fi

say "the capture service: its user and its units"
units=("$prefix/lib/systemd/system/kvr220-capture.service"
       "$prefix/lib/systemd/system/kvr220-capture@.service")
for unit in "${units[@]}" "$prefix/lib/sysusers.d/kvr220.conf"; do
  [ -e "$unit" ] || fail "not installed: $unit"
done
if ((system)) || [ "$(id -u)" -eq 0 ]; then
  etc=$root/etc
  ((system)) && etc=/etc
  IFS=: read -r _ _ _ _ _ home_dir shell < <(grep '^kvr220:' "$etc/passwd") \
    || fail "the package made no user kvr220"
  [ "$home_dir" = /var/lib/kvr220 ] && [ "$shell" = /usr/sbin/nologin ] \
    || fail "the user kvr220 has home $home_dir and shell $shell"
  grep -q '^kvr220:' "$etc/group" || fail "the package made no group kvr220"
  grep '^dialout:' "$etc/group" | cut -d: -f4 | tr ',' '\n' | grep -qx kvr220 \
    || fail "the user kvr220 is not in the group dialout"
  echo "user: $(grep '^kvr220:' "$etc/passwd")"
else
  echo "(without root no maintainer script runs: the user is not made)"
fi
if ((system)); then
  check_units kvr220-capture.service "$service_unit"
  if ((made_folder)); then
    stat -c '%U:%G %a' /var/lib/kvr220 | grep -qx 'kvr220:kvr220 750' \
      || fail "/var/lib/kvr220 is not the service's: $(stat -c '%U:%G %a' /var/lib/kvr220)"
  fi
  [ ! -e /etc/systemd/system/multi-user.target.wants/kvr220-capture.service ] \
    || fail "the installation enabled the capture service"
  if ((real_systemd)); then
    systemctl is-active --quiet kvr220-capture.service && fail "the installation started the service"
  elif ! ((was_installed)); then
    expect_calls 'systemctl --system daemon-reload' '!.*(start|restart).*'
  fi
else
  # The units as they would be on the machine, with the program of the scratch root.
  for unit in "${units[@]}"; do
    sed "s|/usr/bin/kvr220-cli|$bin/kvr220-cli|" "$unit" >"$work/$(basename "$unit")"
  done
  cp "$work/kvr220-capture@.service" "$work/$service_unit"
  check_units "$work/kvr220-capture.service" "$work/$service_unit"
fi

# The program as a user starts it: a fresh HOME, nothing else from this shell.
home=$work/home
data=$home/.local/share/kvr220
mkdir -p "$home"
as_user() {
  env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
# Starts the installed program for $1 seconds; it must still be running then.
start_program() {
  local rc=0
  if command -v xvfb-run >/dev/null; then
    as_user xvfb-run -a -s '-screen 0 1280x1024x24' timeout "$1" "$bin/kvr220" \
      >"$work/program.log" 2>&1 || rc=$?
  else
    as_user QT_QPA_PLATFORM=offscreen timeout "$1" "$bin/kvr220" >"$work/program.log" 2>&1 || rc=$?
  fi
  ((rc == 124)) || { cat "$work/program.log"; fail "the program ended early (exit $rc)"; }
}
# Every file of the data folder with its checksum, one a line.
# The port lock is left out: it names the program that last held the port.
checksums() {
  (cd "$data" && find . -type f ! -name kvr220.lock -print0 | sort -z | xargs -0r sha256sum)
}

say "kvr220 --version, --help"
shown=$(as_user "$bin/kvr220" --version) || fail "--version"
[ "$shown" = "kvr220 ${version%-*}" ] || fail "--version printed \"$shown\""
as_user "$bin/kvr220" --help | grep -q -- '--folder' || fail "--help does not name --folder"
[ ! -e "$data" ] || fail "--version made the data folder"

say "first start with a fresh HOME"
start_program 10
for file in Archivi/Eventiorg.kvr Archivi/Eventitmp.kvr Archivi/AnagraficoOrg.kvr \
            Archivi/Anagrafico.kvr Archivi/Kvr_on.kvr; do
  [ -s "$data/$file" ] || fail "the first start did not make $data/$file"
done
[ -d "$data/Archivi/Backup" ] || fail "no backup folder"
cmp -s "$data/Archivi/Eventiorg.kvr" "$prefix/share/kvr220/Archivi/Eventiorg.kvr" \
  || fail "the day-file template is not the installed one"
echo "made: $(cd "$data" && find . -type f | sort | tr '\n' ' ')"

say "the installed kvr220-cli works on the same data folder"
[ -x "$bin/kvr220-cli" ] || fail "not installed: $bin/kvr220-cli"
[ -e "$prefix/lib/systemd/system/kvr220-capture.service" ] || fail "no capture service unit"
as_user "$bin/kvr220-cli" users list >"$work/users.csv" || fail "kvr220-cli users list"
[ "$(wc -l <"$work/users.csv")" -eq 1 ] || fail "kvr220-cli read another registry: $(cat "$work/users.csv")"
[ ! -e "$home/kvr220-cli" ] && [ ! -e "$bin/Archivi" ] || fail "kvr220-cli made files outside the data folder"

if ((system)); then
  say "the capture in the units' sandbox"
  service_link=$service_folder/unit
  prepare_service_folder "$service_link"
  # The unit's terminal is the service user's, as a serial port is the group dialout's.
  setpriv --reuid kvr220 --regid kvr220 --init-groups "$bin/kvr220-sim" --link "$service_link" \
    --config "$prefix/share/kvr220-sim/demo.conf" --live-every 2 </dev/null >/dev/null 2>&1 &
  service_sim=$!
  for _ in $(seq 50); do [ -e "$service_link" ] && break; sleep 0.1; done
  [ -e "$service_link" ] || fail "the simulated unit did not start for the capture"
  start_service_capture
  wait_for_status 0 '"connected": true' 30
  wait_for_status 0 '"eventsToday": [2-9]' 30
  echo "kvr220-cli status: capturing, $(grep -o '"eventsToday": [0-9]*' "$work/status.json")"
  if ! ((real_systemd)); then
    stop_service_capture
    wait_for_status 3 '"capturing": false' 5
    check_capture_trace "${units[1]}"
  fi
  key=$(build/bin/kvrdb key)
  stored=$(sqlcipher -batch "$service_folder/Archivi/Eventi_$(date +%d-%m-%Y).kvr" "$key" \
    'SELECT count(*) FROM Eventi;' | tail -1)
  ((stored > 0)) || fail "the capture stored no event in $service_folder"
  echo "$stored events stored in $service_folder"
  readable=$(find "$service_folder" -newer "$service_folder/Impost.stp" -type f -perm /o=r)
  [ -z "$readable" ] || fail "the capture made files other users may read: $readable"
  service_files() {
    (cd "$service_folder" && find . -type f ! -name kvr220.lock -print0 | sort -z | xargs -0r sha256sum)
  }
fi

say "installing again over itself, then upgrading"
link=$work/sim-port
printf 'COM1=%s\r\n' "$link" >"$data/Porte.stp"
printf 'COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\nCHECK=5\r\nNUMEVOD=25\r\nPRN=-1\r\n' \
  >"$data/Impost.stp"
checksums >"$work/before"
running_pid=""
if ((system && real_systemd)); then
  running_pid=$(systemctl show -p MainPID --value "$service_unit")
elif ((system)); then
  printf '%s\n' kvr220-capture.service "$service_unit" >"$fake_systemd/running"
fi
install_packages "${debs[@]}"
checksums | diff "$work/before" - || fail "installing again changed the data folder"
# A newer build: the same packages, numbered higher.
newer=()
for deb in "${debs[@]}"; do
  rm -rf "$work/unpacked"
  dpkg-deb -R "$deb" "$work/unpacked"
  sed -i "s/^Version: .*/Version: $version+check1/" "$work/unpacked/DEBIAN/control"
  newer+=("$work/$(basename "${deb%%_*}")_newer.deb")
  dpkg-deb --root-owner-group -b "$work/unpacked" "${newer[-1]}" >/dev/null
done
install_packages "${newer[@]}"
if ((system)) || [ "$(id -u)" -eq 0 ]; then
  admin=/var/lib/dpkg
  ((system)) || admin=$root/var/lib/dpkg
  [ "$(dpkg-query --admindir="$admin" -W -f='${Version}' kvr220)" = "$version+check1" ] \
    || fail "the newer build was not installed"
fi
checksums | diff "$work/before" - || fail "the upgrade changed the data folder"
if ((system && real_systemd)); then
  [ "$(systemctl show -p MainPID --value "$service_unit")" != "$running_pid" ] \
    && systemctl is-active --quiet "$service_unit" || fail "the upgrade did not restart $service_unit"
  wait_for_status 0 '"connected": true' 30
  echo "$service_unit restarted by the upgrade"
elif ((system)); then
  expect_calls "systemctl --system daemon-reload" \
    "systemctl try-restart kvr220-capture.service kvr220-capture@\\*.service" \
    "restarted kvr220-capture.service" "restarted $service_unit" \
    '!stopped .*' '!systemctl (--[a-z]+ )*(enable|start) .*'
  echo "the running captures were restarted by the upgrade (simulated systemd)"
fi

say "second start against the simulated unit"
"$bin/kvr220-sim" --link "$link" --config "$prefix/share/kvr220-sim/demo.conf" --live-every 2 \
  </dev/null >/dev/null 2>&1 &
sim=$!
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || fail "the simulated unit did not start"
start_program 25
kill "$sim" && wait "$sim" 2>/dev/null || true
sim=""
checksums >"$work/after"
# Files may be added (the day file); none that was there goes or changes.
while read -r sum name; do
  grep -qxF "$sum  $name" "$work/after" || fail "the second start changed or removed $name"
done <"$work/before"
key=$(build/bin/kvrdb key)
rows=0
for day in "$data"/Archivi/Eventi_*.kvr; do
  [ -e "$day" ] || continue
  n=$(sqlcipher -batch "$day" "$key" 'SELECT count(*) FROM Eventi;' | tail -1)
  rows=$((rows + n))
done
((rows > 0)) || { cat "$work/program.log"; fail "no live event was stored in $data/Archivi"; }
echo "$rows live events stored in $data/Archivi"

say "removing the packages, then purging them"
checksums >"$work/before"
((system)) && (cd "$service_folder" && find . -type f | sort) >"$work/service-names"
remove_packages -r
[ ! -e "$bin/kvr220" ] || fail "the program is still installed"
if ((system)); then
  # What was there stays (a capture stopped by the removal may have added an event first).
  lost=$(cd "$service_folder" && find . -type f | sort | comm -23 "$work/service-names" -)
  [ -z "$lost" ] || fail "removing the packages removed from $service_folder: $lost"
  service_files >"$work/service-before"
fi
if ((system && real_systemd)); then
  systemctl is-active --quiet "$service_unit" && fail "the removal left $service_unit running"
elif ((system)); then
  expect_calls "systemctl stop kvr220-capture.service kvr220-capture@\\*.service" \
    "stopped kvr220-capture.service" "stopped $service_unit"
  [ ! -s "$fake_systemd/running" ] || fail "the removal left captures running"
fi
remove_packages -P
checksums | diff "$work/before" - || fail "removing the packages changed the data folder"
if ((system)); then
  service_files | diff "$work/service-before" - || fail "removing the packages changed $service_folder"
  getent passwd kvr220 >/dev/null || fail "the purge removed the user kvr220"
  echo "kept: $service_folder ($(wc -l <"$work/service-before") files) and the user kvr220"
fi

say "PASS ($version)"
