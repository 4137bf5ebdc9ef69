# The capture service's part of scripts/package-check.sh, sourced by it (it gives $work, $bin,
# fail and say): the units checked offline, the capture run in the units' sandbox, and systemd
# as the maintainer scripts see it where it does not run.
#
# Where systemd runs (a real machine), the sandbox is the unit's own: the check starts an
# instance of kvr220-capture@.service. Where it does not (a container), the sandbox is made by
# hand from the same kernel features: mount and network namespaces with a read-only system but
# for the folder, an empty /home and a private /tmp, a /proc without other users' processes,
# the service's user with its groups and no capabilities, no new privileges, the W^X process
# flag of MemoryDenyWriteExecute, umask 027; the capture runs under strace, and what it asked of the
# kernel is held against the unit: every system call inside its SystemCallFilter sets, every
# device in its DeviceAllow classes, every socket of its RestrictAddressFamilies.

# The instance of the template the check runs, and its folder.
service_instance=package-check
service_unit=kvr220-capture@$service_instance.service
service_folder=/var/lib/kvr220/$service_instance

real_systemd=0
[ -d /run/systemd/system ] && real_systemd=1

# Runs a command as the service's user, with the groups it has from the system's files.
as_service() {
  setpriv --reuid kvr220 --regid kvr220 --init-groups "$@"
}

# The system calls of the sets (@system-service) and calls named, one a line.
syscalls_of() {
  local item
  for item in "$@"; do
    case $item in
      @*) syscalls_of $(systemd-analyze syscall-filter "$item" | sed '1d; s/#.*//') ;;
      *) echo "$item" ;;
    esac
  done
}

# check_units UNIT...: each unit (a file, or a name the system finds) verified as systemd would
# load it, and its sandbox rated by systemd-analyze: an exposure above 2.5 fails.
check_units() {
  local unit exposure
  for unit in "$@"; do
    systemd-analyze verify --man=no "$unit" || fail "systemd-analyze verify $(basename "$unit")"
    exposure=$(systemd-analyze security --offline=true --threshold=25 "$unit" 2>&1) \
      || { echo "$exposure"; fail "$(basename "$unit"): exposure above 2.5"; }
    grep 'Overall exposure level' <<<"$exposure"
  done
}

# --- systemd as the maintainer scripts see it ------------------------------------------------
# Where systemd does not run, `simulated_systemd CMD...` runs CMD as on a machine where it does:
# in a mount namespace of its own, /run/systemd/system exists, no policy-rc.d forbids services,
# and systemctl is a recording one: the units listed in $fake_systemd/running are active,
# try-restart restarts those of them its names match, stop stops them; every call and what it
# did is appended to $fake_systemd/calls.
fake_systemd=$work/fake-systemd
make_fake_systemd() {
  mkdir -p "$fake_systemd/bin"
  : >"$fake_systemd/calls"
  : >"$fake_systemd/running"
  cat >"$fake_systemd/bin/systemctl" <<'EOF'
#!/bin/sh
dir=$(dirname "$0")/..
echo "systemctl $*" >>"$dir/calls"
while [ $# -gt 0 ]; do
  case $1 in -*) shift ;; *) break ;; esac
done
action=$1
shift
case $action in
  is-active) [ "$1" = -- ] && shift; grep -qxF "$1" "$dir/running" ;;
  is-enabled) echo disabled; exit 1 ;;
  start) for unit; do [ "$unit" = -- ] || echo "$unit" >>"$dir/running"; done ;;
  try-restart|restart|stop)
    for name; do
      [ "$name" = -- ] && continue
      while read -r unit; do
        case $unit in
          $name) [ "$action" = stop ] && echo "stopped $unit" >>"$dir/calls" \
                   || echo "restarted $unit" >>"$dir/calls" ;;
        esac
      done <"$dir/running"
      if [ "$action" = stop ]; then
        while read -r unit; do
          case $unit in $name) ;; *) echo "$unit" ;; esac
        done <"$dir/running" >"$dir/left"
        mv "$dir/left" "$dir/running"
      fi
    done ;;
esac
exit 0
EOF
  printf '#!/bin/sh\nexit 0\n' >"$fake_systemd/policy-rc.d"
  chmod 755 "$fake_systemd/bin/systemctl" "$fake_systemd/policy-rc.d"
}
simulated_systemd() {
  unshare --mount -- sh -c '
    fake=$1
    shift
    mount -t tmpfs tmpfs /run/systemd 2>/dev/null || mount -t tmpfs tmpfs /run
    mkdir -p /run/systemd/system
    if [ -e /usr/sbin/policy-rc.d ]; then mount --bind "$fake/policy-rc.d" /usr/sbin/policy-rc.d; fi
    PATH=$fake/bin:$PATH exec "$@"' sh "$fake_systemd" "$@"
}
# expect_calls PATTERN...: the recorded calls (shown) hold a line matching each pattern
# (grep -E, whole line); `!PATTERN`: none does. The record starts afresh after.
expect_calls() {
  local pattern
  sed 's/^/  /' "$fake_systemd/calls"
  for pattern in "$@"; do
    if [ "${pattern:0:1}" = "!" ]; then
      ! grep -qxE "${pattern:1}" "$fake_systemd/calls" \
        || { cat "$fake_systemd/calls"; fail "systemd was asked for: ${pattern:1}"; }
    else
      grep -qxE "$pattern" "$fake_systemd/calls" \
        || { cat "$fake_systemd/calls"; fail "systemd was not asked for: $pattern"; }
    fi
  done
  : >"$fake_systemd/calls"
}

# --- the capture in the units' sandbox -------------------------------------------------------
# prepare_service_folder SIM-LINK: the instance's folder as `detect --save` leaves it, with port 1
# at the simulated unit's terminal.
prepare_service_folder() {
  install -d -m 0750 -o kvr220 -g kvr220 "$service_folder"
  (
    umask 027
    printf 'COM1=%s\r\n' "$1" >"$service_folder/Porte.stp"
    printf 'COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\nCHECK=1\r\nNUMEVOD=25\r\nPRN=-1\r\n' \
      >"$service_folder/Impost.stp"
  )
  chown kvr220:kvr220 "$service_folder/Porte.stp" "$service_folder/Impost.stp"
}

# Starts the capture of the instance: the unit itself where systemd runs, the sandbox made by
# hand (in the background, as $sandboxed) where it does not.
sandboxed=""
start_service_capture() {
  if ((real_systemd)); then
    systemctl start "$service_unit" || fail "systemctl start $service_unit"
    return
  fi
  cc -x c -o "$work/mdwe" - <<'EOF' || fail "cannot build the W^X helper"
/* Sets the process flag of MemoryDenyWriteExecute (no memory both writable and executable, none
   made executable later), inherited by everything it runs, then runs its arguments. */
#include <stdio.h>
#include <sys/prctl.h>
#include <unistd.h>
#ifndef PR_SET_MDWE
#define PR_SET_MDWE 65
#define PR_MDWE_REFUSE_EXEC_GAIN 1
#endif
int main(int argc, char** argv) {
    if (argc < 2 || prctl(PR_SET_MDWE, PR_MDWE_REFUSE_EXEC_GAIN, 0L, 0L, 0L) != 0) {
        perror("PR_SET_MDWE");
        return 126;
    }
    execvp(argv[1], argv + 1);
    perror(argv[1]);
    return 127;
}
EOF
  # strace writes its record as the service's user, through a descriptor opened here.
  : >"$work/syscalls"
  chmod 666 "$work/syscalls"
  "$work/mdwe" unshare --mount --net --ipc --uts -- sh -c '
    set -e
    folder=$1
    shift
    for m in $(findmnt -rn -o TARGET); do
      case $m in
        /|/usr|/usr/*|/etc|/etc/*|/var|/var/*|/boot|/boot/*|/opt|/opt/*|/srv|/srv/*)
          mount -o remount,bind,ro "$m" ;;
      esac
    done
    mount --bind "$folder" "$folder"
    mount -o remount,bind,rw "$folder"
    mount -t tmpfs tmpfs /tmp
    for d in /home /root /run/user; do
      [ -d "$d" ] && mount -t tmpfs -o mode=000 tmpfs "$d"
    done
    mount -t proc -o hidepid=invisible proc /proc
    umask 027
    exec env -i HOME=/var/lib/kvr220 USER=kvr220 LOGNAME=kvr220 PATH=/usr/bin:/bin LANG=C.UTF-8 \
      "$@"' sh "$service_folder" \
    setpriv --reuid kvr220 --regid kvr220 --init-groups --bounding-set -all \
    --inh-caps -all --no-new-privs \
    strace -f -qq -y -o /dev/fd/3 "$bin/kvr220-cli" --folder "$service_folder" capture \
    3>"$work/syscalls" >"$work/capture.log" 2>&1 &
  sandboxed=$!
}

# The pid of the capture, from its state file.
service_capture_pid() {
  sed -n 's/^ *"pid": \([0-9]*\),*$/\1/p' "$service_folder/Archivi/capture.state" 2>/dev/null
}

# Waits until `kvr220-cli status`, run as the service's user, answers with exit code $1 and its
# JSON holds $2 (a grep -E pattern); fails after $3 seconds.
wait_for_status() {
  local code=0 i
  for i in $(seq "$3"); do
    code=0
    as_service "$bin/kvr220-cli" --folder "$service_folder" status --json >"$work/status.json" \
      2>&1 || code=$?
    ((code == $1)) && grep -qE "$2" "$work/status.json" && return 0
    sleep 1
  done
  cat "$work/status.json" "$work/capture.log" 2>/dev/null
  ((real_systemd)) && journalctl -u "$service_unit" -n 20 --no-pager
  fail "kvr220-cli status: exit $code, expected $1 with $2"
}

# Stops the capture of the instance and waits for its end.
stop_service_capture() {
  if ((real_systemd)); then
    systemctl stop "$service_unit"
  elif [ -n "$sandboxed" ]; then
    local pid
    pid=$(service_capture_pid)
    [ -n "$pid" ] && kill -TERM "$pid"
    wait "$sandboxed" || { cat "$work/capture.log"; fail "the sandboxed capture ended with an error"; }
    sandboxed=""
  fi
}

# What the capture asked of the kernel in the hand-made sandbox, held against the unit's
# SystemCallFilter, DeviceAllow and RestrictAddressFamilies.
check_capture_trace() {
  local -x LC_ALL=C
  local unit=$1 allow=() deny=() line value
  while IFS= read -r line; do
    value=${line#SystemCallFilter=}
    if [ "${value:0:1}" = "~" ]; then deny+=(${value:1}); else allow+=($value); fi
  done < <(grep '^SystemCallFilter=' "$unit")
  local allowed outside
  allowed=$(comm -23 <(syscalls_of "${allow[@]}" | sort -u) <(syscalls_of "${deny[@]}" | sort -u))
  outside=$(sed -nE 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/p' "$work/syscalls" | sort -u \
            | comm -23 - <(echo "$allowed"))
  [ -z "$outside" ] || fail "the capture made system calls outside the unit's filter: $outside"
  echo "system calls made: $(sed -nE 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/p' "$work/syscalls" | sort -u | wc -l), all inside the filter"
  local devices
  devices=$(grep -oE '^[0-9]+ +open(at)?\(.*= [0-9]+</dev/[^>]*>' "$work/syscalls" \
            | sed -E 's/.*<(\/dev\/[^>]*)>$/\1/' | sort -u)
  while read -r line; do
    [ -z "$line" ] && continue
    [[ $line =~ ^/dev/(null|zero|full|random|urandom|pts/[0-9]+|ttyS[0-9]+|ttyUSB[0-9]+|ttyACM[0-9]+)$ ]] \
      || fail "the capture opened a device outside the unit's DeviceAllow: $line"
  done <<<"$devices"
  echo "devices opened: $(tr '\n' ' ' <<<"$devices")"
  if grep -E '^[0-9]+ +socket\(' "$work/syscalls" | grep -qv 'socket(AF_UNIX'; then
    fail "the capture made a socket the unit does not allow: $(grep -E '^[0-9]+ +socket\(' "$work/syscalls" | grep -v 'socket(AF_UNIX' | head -1)"
  fi
}
