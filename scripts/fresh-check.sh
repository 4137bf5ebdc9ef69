#!/usr/bin/env bash
# Checks that the README's commands work on a fresh minimal Debian 12, as a new user would run
# them: makes a bookworm root (debootstrap minbase, plus git), clones this checkout's current
# commit into it, runs scripts/test.sh there as root in a chroot, then starts the program with
# scripts/run.sh under xvfb-run for a while and keeps a screenshot of it (smoke.png).
#
#   scripts/fresh-check.sh [--refresh] [--no-smoke] [--keep]
#
#   --refresh   make the cached base root again and drop the cached packages
#   --no-smoke  run the tests only
#   --keep      leave the root in place afterwards (for a look inside; mounts are still undone)
#
# Runs as root on a Debian host that reaches the Debian mirror; installs debootstrap if needed.
# The base root (bookworm.tar) and the downloaded .deb files are kept in
# ${KVR_FRESH_CACHE:-$HOME/.cache/kvr220-fresh}; the root is unpacked anew for every check, so
# each check starts from a machine that has never seen the project. Only committed work is
# checked: the repository is cloned, not copied.
set -euo pipefail

refresh=0 smoke=1 keep=0
for arg in "$@"; do
  case $arg in
    --refresh) refresh=1 ;;
    --no-smoke) smoke=0 ;;
    --keep) keep=1 ;;
    *) echo "usage: $0 [--refresh] [--no-smoke] [--keep]" >&2; exit 2 ;;
  esac
done

repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${KVR_FRESH_CACHE:-$HOME/.cache/kvr220-fresh}
mirror=${KVR_FRESH_MIRROR:-http://deb.debian.org/debian}
smoke_seconds=${KVR_FRESH_SMOKE_SECONDS:-40}
base=$cache/bookworm.tar
root=$cache/root
debs=$cache/debs
started=$SECONDS
verdict=""

say() { printf '\n=== fresh-check: %s (%ds)\n' "$*" "$((SECONDS - started))"; }
fail() { verdict="FAIL: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || { echo "fresh-check: must run as root (chroot, mounts)" >&2; exit 2; }
case $cache in
  *[[:space:]]*) echo "fresh-check: cache path must have no spaces" >&2; exit 2 ;;
esac

# Every mount point at or below $1, deepest first.
mounts_under() {
  awk -v d="$1" '$2 == d || index($2, d "/") == 1 { print $2 }' /proc/mounts | sort -r
}

# Ends the processes left running inside the root, then undoes every mount below it.
release() {
  local dir=$1 p m left
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    left=0
    for p in /proc/[0-9]*; do
      if [ "$(readlink "$p/root" 2>/dev/null)" = "$dir" ]; then
        kill -KILL "${p#/proc/}" 2>/dev/null && left=1
      fi
    done
    ((left)) || break
    sleep 0.5
  done
  for m in $(mounts_under "$dir"); do
    umount "$m" 2>/dev/null || umount -l "$m" || true
  done
  return 0
}

# Deletes a root, never crossing into a file system still mounted inside it.
remove_root() {
  local dir=$1
  [ -e "$dir" ] || return 0
  release "$dir"
  if [ -n "$(mounts_under "$dir")" ]; then
    echo "fresh-check: $dir still has mounts" >&2
    return 1
  fi
  rm -rf --one-file-system "$dir"
}

finish() {
  local rc=$?
  trap - EXIT INT TERM
  if [ -e "$root" ]; then
    if ((keep)); then
      release "$root"
      echo "fresh-check: root kept in $root"
    else
      remove_root "$root"
    fi
  fi
  remove_root "$cache/base.tmp" || true
  [ -n "$verdict" ] || { ((rc == 0)) && verdict="PASS" || verdict="FAIL: stopped (exit $rc)"; }
  printf '\n=== fresh-check: %s after %ds (%s)\n' "$verdict" "$((SECONDS - started))" \
    "$(git -C "$repo" rev-parse --short HEAD)"
  [ "$verdict" = "PASS" ] || exit $((rc == 0 ? 1 : rc))
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap on this machine"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

mkdir -p "$cache"
remove_root "$root"  # left by a check that was killed
if ((refresh)); then rm -rf "$base" "$debs"; fi

if [ ! -s "$base" ]; then
  say "making the base root (debootstrap minbase bookworm + git)"
  tmp=$cache/base.tmp
  remove_root "$tmp"
  debootstrap --variant=minbase --include=git bookworm "$tmp" "$mirror" \
    || fail "debootstrap did not finish"
  release "$tmp"
  # The sources a Debian 12 installation starts with.
  cat >"$tmp/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
  rm -rf "$tmp"/var/cache/apt/archives/*.deb "$tmp"/var/lib/apt/lists/*
  tar -C "$tmp" --numeric-owner -cf "$base.part" .
  mv "$base.part" "$base"
  remove_root "$tmp"
fi

say "unpacking a fresh root"
mkdir -p "$root" "$debs/partial"
tar -C "$root" --numeric-owner -xpf "$base"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# The hosts file every installed Debian has (the installer writes it; debootstrap does not): a
# machine where "localhost" is not a name would be no fresh machine but a broken one.
[ -e "$root/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' \
  >"$root/etc/hosts"

# The kernel file systems a running Debian has: /proc, /sys, a /dev of its own with the usual
# nodes, pseudo-terminals (the simulated unit needs one) and shared memory.
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount -t tmpfs -o mode=755,nosuid dev "$root/dev"
for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
  IFS=: read -r name major minor <<<"$node"
  if ! mknod -m 666 "$root/dev/$name" c "$major" "$minor" 2>/dev/null; then
    touch "$root/dev/$name" && mount --bind "/dev/$name" "$root/dev/$name"
  fi
done
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
mount --bind "$debs" "$root/var/cache/apt/archives"

say "cloning $(git -C "$repo" rev-parse --short HEAD) into the root"
[ -z "$(git -C "$repo" status --porcelain)" ] \
  || echo "fresh-check: note: uncommitted changes in $repo are not part of this check"
git -C "$repo" bundle create "$root/tmp/kvr220.bundle" HEAD 2>/dev/null
# A root login's environment: nothing from this machine's shell comes along.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
    TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -lc "$1"
}
in_root 'git -c advice.detachedHead=false clone -q /tmp/kvr220.bundle ~/kvr220' \
  || fail "git clone inside the root"

say "running scripts/test.sh in the root"
t0=$SECONDS
in_root 'cd ~/kvr220 && scripts/test.sh' </dev/null || fail "scripts/test.sh did not pass"
say "scripts/test.sh passed in $((SECONDS - t0))s"

if ((smoke)); then
  say "starting the program (scripts/run.sh under xvfb-run) for ${smoke_seconds}s"
  # The screenshot tools come after the tests, so they cannot hide a missing package.
  in_root 'apt-get install -y -qq --no-install-recommends x11-apps netpbm >/dev/null 2>&1' \
    || echo "fresh-check: note: no screenshot tools, the smoke check goes on without a picture"
  # timeout ends run.sh, the simulated unit, the program and Xvfb together; 124 means the
  # program was still running when time was up. A first run stops at the detection window,
  # which waits for OK, so the settings file is not written yet: the data folder the start
  # routine makes shows the program got past its start.
  rc=0
  in_root "cd ~/kvr220 && timeout ${smoke_seconds} xvfb-run -a -s '-screen 0 1280x1024x24' \
    bash -c 'scripts/run.sh & sleep $((smoke_seconds - 10)); if command -v xwd >/dev/null; then
      xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >/tmp/smoke.png; fi; wait'" \
    </dev/null || rc=$?
  if [ -s "$root/tmp/smoke.png" ]; then
    cp "$root/tmp/smoke.png" "$cache/smoke.png"
    echo "fresh-check: the screen after $((smoke_seconds - 10))s: $cache/smoke.png"
  fi
  ((rc == 124)) || fail "scripts/run.sh ended early (exit $rc)"
  [ -s "$root/root/kvr220/build/app/Archivi/Anagrafico.kvr" ] \
    || fail "the program did not make its data folder (build/app/Archivi)"
  say "the program was still running after ${smoke_seconds}s"
fi
