#!/usr/bin/env bash
# The program's --fingerprint as a user runs it, each run its own process: seven lines after
# the show's text, two runs of a seed agree, another seed differs, and seed 1's whole show
# gives the pinned lines on every build of the arithmetic and every platform.
# Usage: fingerprint.sh TAVO GOLDEN WORK_DIR [RUNNER...]
set -euo pipefail
tavo=$1 golden=$2 work=$3
shift 3
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { "$@" --fingerprint >"$out"; }

out=$work/s1_a.txt run "$@" "$tavo" --seed 1 --stop-at 600
out=$work/s1_b.txt run "$@" "$tavo" --seed 1 --stop-at 600 --headless
out=$work/s7.txt run "$@" "$tavo" --seed 7 --stop-at 600
out=$work/s1_whole.txt run "$@" "$tavo" --seed 1
grep -q "launching" "$work/s1_a.txt" || fail "the show's own text is missing"
[ "$(tail -n 7 "$work/s1_a.txt" | grep -cE '^fingerprint: (scene [1-6]|show) [0-9a-f]{32}$')" = 7 ] ||
  fail "not seven fingerprint lines at the end"
cmp -s <(grep '^fingerprint:' "$work/s1_a.txt") <(grep '^fingerprint:' "$work/s1_b.txt") || fail "two runs differ"
[ "$(grep 'show' "$work/s1_a.txt" | tail -1)" != "$(grep 'show' "$work/s7.txt" | tail -1)" ] ||
  fail "seeds 1 and 7 give the same fingerprint"
diff <(grep '^fingerprint:' "$work/s1_whole.txt") "$golden" || fail "seed 1's whole show differs from the pinned lines"
echo "fingerprints agree"
