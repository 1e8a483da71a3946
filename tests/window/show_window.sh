#!/usr/bin/env bash
# The real program under a private virtual X display: a 1280x960 window opens and shows the
# show; Esc pressed in it ends the show through its closing lines with status 0, and Ctrl-C
# in the terminal does the same with status 130.
set -uo pipefail
tavo=$1
work=$(mktemp -d "$(dirname "$tavo")/window-test.XXXXXX")  # under the build directory
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work"/err* >&2 2>/dev/null; exit 1; }

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display") SDL_AUDIODRIVER=dummy

# Starts the show and waits for its window; sets show and win.
start() {
  "$tavo" --seed 1 >"$work/out$1" 2>"$work/err$1" &
  show=$!
  win=$(timeout 10 xdotool search --sync --onlyvisible --name '^tavo' | head -n1)
  [ -n "$win" ] || fail "no window"
}

# Waits at most 10 s for the show to end; prints its exit status.
finish() {
  for _ in $(seq 200); do kill -0 "$show" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$show" 2>/dev/null && { kill -9 "$show"; fail "$1: the show did not end"; }
  wait "$show"
}

start 1
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "window is ${WIDTH}x${HEIGHT}, not 1280x960"
sleep 1
import -silent -window "$win" "$work/shot.png" || fail "no screenshot"
[ "$(identify -format %wx%h "$work/shot.png")" = 1280x960 ] || fail "screenshot is not 1280x960"
# Held a while, as a hand would: the show reads the last scan code once a frame.
xdotool windowfocus --sync "$win" keydown Escape sleep 0.3 keyup Escape
finish Esc; status=$?
[ "$status" = 0 ] || fail "Esc: exit status $status"
grep -q "Thanx for watching" "$work/out1" || fail "Esc: no closing lines"

start 2
sleep 0.5
kill -INT "$show"
finish Ctrl-C; status=$?
[ "$status" = 130 ] || fail "Ctrl-C: exit status $status"
grep -q "Thanx for watching" "$work/out2" || fail "Ctrl-C: no closing lines"
echo "window host: 1280x960 window, Esc and Ctrl-C end the show properly"
