#!/bin/sh
# The capture service's units: each rated "OK" or better by systemd-analyze's offline review
# (an exposure of 2.5 or less), and the template's service section the plain unit's, line for
# line, but for the lines that name the instance's folder and settings.
#
#   tests/capture_units.sh SYSTEMD-ANALYZE DIST-FOLDER
set -eu
analyze=$1
dist=$2
plain=$dist/kvr220-capture.service
template=$dist/kvr220-capture@.service

for unit in "$plain" "$template"; do
  if ! "$analyze" security --offline=true --threshold=25 "$unit" >/dev/null 2>&1; then
    "$analyze" security --offline=true "$unit" 2>&1 | grep -v '^✓'
    echo "FAIL: $unit: exposure above 2.5" >&2
    exit 1
  fi
done

service() {
  sed -n '/^\[Service\]/,/^\[Install\]/p' "$1" | grep -v '^#' \
    | grep -Ev '^(Environment|EnvironmentFile|StateDirectory)='
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
service "$plain" >"$tmp/plain"
service "$template" >"$tmp/template"
diff "$tmp/plain" "$tmp/template" || { echo "FAIL: the template's sandbox is not the plain unit's" >&2; exit 1; }
grep -q '^StateDirectory=kvr220/%i$' "$template" || { echo "FAIL: the instance's folder" >&2; exit 1; }
echo "both units: exposure 2.5 or less, the same sandbox"
