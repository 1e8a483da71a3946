#!/usr/bin/env bash
# The WebAssembly build's checks, after scripts/web: the Node run's fingerprint lines equal
# the native program's for seeds 1 and 7, and its screenshot too; the page's weight; then the
# page in headless chromium (browser_test.mjs).
# Usage: tests/web/run.sh NATIVE_TAVO [BUILD_WEB_DIR]
set -euo pipefail
source "$(dirname "$0")/../../scripts/setup.sh"
native=$(realpath "${1:?usage: tests/web/run.sh NATIVE_TAVO [BUILD_WEB_DIR]}")
web=$(realpath "${2:-$TAVO_ROOT/build-web}")

for seed in 1 7; do
  "$native" --headless --seed "$seed" --fingerprint | grep '^fingerprint:' >"$web/fingerprint-native-$seed.txt"
  node "$web/tavo-node.js" --headless --seed "$seed" --fingerprint | grep '^fingerprint:' >"$web/fingerprint-node-$seed.txt"
  if ! diff "$web/fingerprint-native-$seed.txt" "$web/fingerprint-node-$seed.txt"; then
    echo "web: seed $seed: the Node run's fingerprint differs from the native one" >&2
    exit 1
  fi
  echo "web: seed $seed: $(wc -l <"$web/fingerprint-node-$seed.txt") fingerprint lines equal to native"
done

# What the page transfers: every served file, 64 KiB brotli at most.
node "$TAVO_ROOT/web/sizes.mjs" --at-most 65536 "$web/page" $(ls "$web/page")

# The extended type's literals and conversions: the same bits under Node as natively.
"$(dirname "$native")/extended_probe" >"$web/extended-probe-native.txt"
node "$web/extended-probe.js" >"$web/extended-probe-node.txt"
if ! diff "$web/extended-probe-native.txt" "$web/extended-probe-node.txt"; then
  echo "web: the Node build's literals or conversions differ from the native ones" >&2
  exit 1
fi
echo "web: $(grep -c . "$web/extended-probe-node.txt") literal and conversion lines equal to native"

# A screenshot from the Node run (written without libpng) holds the native one's image.
"$native" --headless --seed 1 --stop-at 501 --screenshot "500:$web/screenshot-native-500.png" >/dev/null
node "$web/tavo-node.js" --headless --seed 1 --stop-at 501 --screenshot "500:$web/screenshot-node-500.png" >/dev/null
python3 "$TAVO_ROOT/tests/web/same_pixels.py" "$web/screenshot-native-500.png" "$web/screenshot-node-500.png"
echo "web: the Node run's screenshot of tick 500 equals the native one"

# Exported assets from the Node run, made and then made again over the first set: the same
# files as the native export's (the pictures the same images).
rm -rf "$web/export-native" "$web/export-node"
"$native" --export-assets "$web/export-native" 2>/dev/null >/dev/null
for round in 1 2; do
  node "$web/tavo-node.js" --export-assets "$web/export-node" >/dev/null 2>"$web/export-node.err" ||
    { echo "web: the Node export, round $round: $(cat "$web/export-node.err")" >&2; exit 1; }
done
for f in "$web/export-native"/*; do
  name=$(basename "$f")
  case $name in
    *.png) python3 "$TAVO_ROOT/tests/web/same_pixels.py" "$f" "$web/export-node/$name" ;;
    *) cmp -s "$f" "$web/export-node/$name" || { echo "web: the Node export's $name differs" >&2; exit 1; } ;;
  esac
done
echo "web: the Node run exports, and exports again, the native run's files"

# Statuses as the native build's: output that cannot be written fails the run; a screenshot
# named "-" is the standard output, the show's text then on stderr. (A closed stdout cannot be
# told here: node reopens a closed descriptor 0-2 on /dev/null before the program starts.)
for args in "--headless --seed 1 --fingerprint" "--help" "--list-scenes"; do
  status=0
  # shellcheck disable=SC2086
  node "$web/tavo-node.js" $args >/dev/full 2>/dev/null || status=$?
  if [ "$status" -ne 1 ]; then
    echo "web: node tavo-node.js $args >/dev/full exited $status, not 1" >&2
    exit 1
  fi
done
node "$web/tavo-node.js" --headless --seed 1 --stop-at 10 --screenshot 5:- 2>/dev/null >"$web/screenshot-stdout.png"
if [ "$(head -c 4 "$web/screenshot-stdout.png" | od -An -c | tr -d ' ')" != "211PNG" ]; then
  echo "web: a screenshot to - did not arrive alone on the standard output" >&2
  exit 1
fi
echo "web: the Node run's statuses for unwritable output, and a screenshot on stdout, as native"

# The browser and the test driver: Debian's chromium, playwright-core from npm (no browser
# download); npm comes with some node packages and not with others.
tavo_packages="chromium"
command -v npm >/dev/null || tavo_packages="$tavo_packages npm"
tavo_install
(cd "$TAVO_ROOT/tests/web" && npm ci --no-audit --no-fund --silent)
node "$TAVO_ROOT/tests/web/browser_test.mjs" "$web" "$native"
