#!/usr/bin/env bash
# The real program's statuses and messages where the command line or an output path is wrong,
# or its output cannot be written: each case one line on stderr, nothing started (no start-up
# text) for status 2, no file left behind, and no wait on a FIFO.
# Usage: command_line.sh TAVO [EMULATOR...] (a cross build's program runs under its emulator).
set -uo pipefail
binary=$1
shift
runner=("$@")
tavo() { "${runner[@]}" "$binary" "$@"; }
work=$(mktemp -d "$(dirname "$binary")/command-line-test.XXXXXX")  # under the build directory
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect STATUS STDERR-TEXT ARGS...: status, a line naming the problem, for 2 no stdout at all.
expect() {
  local status=$1 said=$2
  shift 2
  timeout 120 "${runner[@]}" "$binary" "$@" >out 2>err
  local got=$?
  [ "$got" = "$status" ] || fail "tavo $*: status $got, not $status: $(cat err)"
  grep -qF -- "$said" err || fail "tavo $*: stderr lacks '$said': $(cat err)"
  if [ "$status" = 2 ]; then
    [ -s out ] && fail "tavo $*: wrote to stdout before refusing"
    [ "$(wc -l <err)" = 1 ] || fail "tavo $*: not one line: $(cat err)"
  fi
}

mkfifo fifo fifo.mkv
touch plain
expect 2 "'fifo': is a FIFO, not a regular file" --headless --screenshot 5:fifo
expect 2 "'fifo.mkv': is a FIFO, not a regular file" --capture fifo.mkv
expect 2 "'/dev/full': is a device" --headless --screenshot 5:/dev/full
expect 2 "'missing/x.png': No such file or directory" --headless --screenshot 5:missing/x.png
expect 2 "cannot export into 'plain': it exists and is not a directory" --export-assets plain
expect 2 "cannot export into 'plain/sub': Not a directory" --export-assets plain/sub
expect 2 "not '1\\n2'" --headless --seed $'1\n2'
expect 2 "'7777777777" --headless --seed "$(printf '7%.0s' $(seq 10000))"
expect 2 "not with --capture" --export-assets e --capture x.mkv
expect 2 "--fullscreen is for the window: not with --headless" --headless --fullscreen
expect 2 "--stop-at '20000' is past the show's end (tick 10788)" --headless --stop-at 20000
expect 1 "screenshot at tick 5000 not taken" --headless --seed 1 --stop-at 100 --screenshot 5000:late.png
[ -e late.png ] && fail "a screenshot never taken left a file"
[ -n "$(ls -A | grep -v '^\(fifo\|fifo.mkv\|plain\|out\|err\)$')" ] && fail "files left: $(ls -A)"

# State files: a good one loads; a truncated, corrupted, foreign or newer one, a directory or
# a FIFO is refused with one line before anything starts.
tavo --headless --seed 1 --stop-at 40 --save-state 20:good.state >/dev/null 2>err || fail "--save-state: $(cat err)"
size=$(stat -c %s good.state)
[ "$size" -gt 48 ] && [ "$size" -le 1048576 ] || fail "--save-state: a state file of $size bytes"
head -c $((size - 1)) good.state >short.state
head -c 30 good.state >header.state
cp good.state flipped.state && printf '\x55' | dd of=flipped.state bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
cp good.state newer.state && printf '\x09' | dd of=newer.state bs=1 seek=8 conv=notrunc 2>/dev/null
cp good.state foreign.state && printf '\x01' | dd of=foreign.state bs=1 seek=16 conv=notrunc 2>/dev/null
printf 'hello' >text.state
expect 2 "'short.state': truncated" --headless --load-state short.state
expect 2 "'header.state': truncated" --headless --load-state header.state
expect 2 "'flipped.state': corrupted" --headless --load-state flipped.state
expect 2 "'newer.state': made by a newer tavo (format 9)" --headless --load-state newer.state
expect 2 "'foreign.state': made by another build" --headless --load-state foreign.state
expect 2 "'text.state': not a tavo state file" --headless --load-state text.state
expect 2 "'fifo': not a regular file" --headless --load-state fifo
expect 2 "'missing.state': No such file or directory" --headless --load-state missing.state
expect 2 "comes before the loaded state (tick" --headless --load-state good.state --screenshot 3:early.png
expect 2 "'fifo': is a FIFO" --headless --save-state 30:fifo
expect 1 "state at tick 5000 not saved: the run ended" --headless --seed 1 --stop-at 100 --save-state 5000:late.state
[ -e late.state ] && fail "a state never saved left a file"
tavo --headless --load-state good.state --stop-at 60 >out 2>err || fail "--load-state: status $?: $(cat err)"
grep -q "launching" out && fail "--load-state: the start-up ran again"
grep -q "Thanx for watching" out || fail "--load-state: no closing lines"
rm -f good.state short.state header.state flipped.state newer.state foreign.state text.state

timeout 120 "${runner[@]}" "$binary" --headless --seed 1 --stop-at 20 >/dev/full 2>err
[ $? = 1 ] || fail "output into /dev/full: not status 1"
grep -qF "cannot write the standard output: No space left on device" err || fail "/dev/full: $(cat err)"

# An argument the show does not know goes to it with one note of the port's; the show's text is the same.
tavo --headless --seed 1 --stop-at 2 >plain.out 2>plain.err || fail "a plain run: status $?"
tavo -v 8 --headless --seed 1 --stop-at 2 >out 2>err || fail "tavo -v 8: status $?"
cmp -s out plain.out || fail "tavo -v 8: the show's text changed: $(diff plain.out out)"
[ "$(wc -l <err)" = 1 ] && grep -qF "tavo: passed '-v' and '8' on to the show" err || fail "tavo -v 8: $(cat err)"
[ -s plain.err ] && fail "a plain run wrote to stderr: $(cat plain.err)"
rm -f plain.out plain.err

for ask in -h --help; do
  tavo $ask >out 2>err || fail "tavo $ask: status $?"
  head -n1 out | grep -q '^tavo: ' || fail "tavo $ask: no one-line description first"
  [ -s err ] && fail "tavo $ask: wrote to stderr"
  [ "$(LC_ALL=C.UTF-8 wc -L <out)" -le 80 ] || fail "tavo $ask: lines over 80 columns off a terminal"
done
tavo --list-scenes >out || fail "--list-scenes: status $?"
[ "$(grep -c ' tick ' out)" = 7 ] || fail "--list-scenes: $(cat out)"

[ "$failures" = 0 ] && echo "all command-line cases hold"
exit $((failures > 0))
