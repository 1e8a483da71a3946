#!/usr/bin/env bash
# The program against displays that are not there: DISPLAY naming no server gives one line
# naming that cause (no stray library lines) before rendering instead; an X server that ends
# while the show plays ends the program at once with one line and status 1, not Xlib's exit.
set -uo pipefail
tavo=$1
work=$(mktemp -d "$(dirname "$tavo")/display-test.XXXXXX")  # under the build directory
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work"/err >&2 2>/dev/null; exit 1; }
cd "$work" || exit 1
export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

free=
for n in $(seq 240 300); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { free=$n; break; }
done
[ -n "$free" ] || fail "no free display number"
if command -v ffmpeg >/dev/null; then
  DISPLAY=:$free timeout 60 "$tavo" --seed 1 --stop-at 5 >out 2>err || fail "no display: status $?"
  head -n1 err | grep -q "^tavo: cannot open the X display ':$free'.*rendering" ||
    fail "no display: the first line does not name the cause"
  [ "$(grep -vc '^tavo: ' err)" = 0 ] || fail "no display: stray lines"
  # The video made instead is no excuse: a screenshot never taken still fails the run.
  status=0
  DISPLAY=:$free timeout 60 "$tavo" --seed 1 --stop-at 5 --screenshot 20000:never.png >out 2>err || status=$?
  [ "$status" = 1 ] || fail "no display, a screenshot never taken: status $status"
  grep -q "screenshot at tick 20000 not taken" err || fail "no display, a screenshot never taken: $(cat err)"
fi

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>display 2>/dev/null &
server=$!
for _ in $(seq 100); do [ -s display ] && break; sleep 0.05; done
[ -s display ] || fail "Xvfb did not start"
# No thread to be had (a process limit): one line and status 1, never an abort.
if command -v prlimit >/dev/null; then
  as_user=()
  [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  if [ "$(id -u)" != 0 ] || [ ${#as_user[@]} -gt 0 ]; then
    status=0
    DISPLAY=:$(head -n1 display) timeout 60 "${as_user[@]}" prlimit --nproc=1 "$tavo" --seed 1 --stop-at 5 >out 2>err ||
      status=$?
    [ "$status" = 1 ] || fail "no thread: status $status"
    grep -q "^tavo: cannot start a thread: " err || fail "no thread: $(cat err)"
    grep -q "terminate called" err && fail "no thread: an abort"
  fi
fi
DISPLAY=:$(head -n1 display) "$tavo" --seed 1 >out 2>err &
show=$!
for _ in $(seq 100); do grep -q launching out 2>/dev/null && break; sleep 0.05; done
sleep 1
kill "$server"
wait "$server" 2>/dev/null
server=
for _ in $(seq 100); do kill -0 "$show" 2>/dev/null || break; sleep 0.05; done
kill -0 "$show" 2>/dev/null && { kill -9 "$show"; fail "the show went on without its display"; }
wait "$show"
status=$?
[ "$status" = 1 ] || fail "display lost: status $status"
[ "$(cat err)" = "tavo: lost the connection to the display; the show ends" ] || fail "display lost: $(cat err)"
echo "display cases hold"
