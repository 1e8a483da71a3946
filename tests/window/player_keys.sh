#!/usr/bin/env bash
# The player's keys on the real program under a private virtual X display without a window
# manager, its sound on SDL's disk back end: --start-at paused on arrival shows (and F12
# saves) the very screen a headless run has there; a pause holds picture and sound; PgDn
# and PgUp move on and back a scene, PgUp from a kept state; paused, '.' and ',' step a tick on
# and back, 1-6, Home, Left and Right jump and stay paused; M mutes; F11 fills the display and gives the window back; a 0.3 s Esc
# after 20 rapid Alt+Enter, 200 rapid resizes or while the window stood still ends the show. A --scale too large
# for the desktop is reduced with one line.
set -uo pipefail
tavo=$(realpath "$1")
work=$(mktemp -d "$(dirname "$tavo")/player-test.XXXXXX")  # under the build directory
servers=()
cleanup() {
  [ -n "${show:-}" ] && kill "$show" 2>/dev/null
  for s in "${servers[@]}"; do kill "$s" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work"/err* >&2 2>/dev/null; exit 1; }

# A private X server of the given size; sets DISPLAY.
display() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  servers+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$work/display")
}

# Starts `tavo --seed 1 ARGS` in $work; sets show and win.
start() {
  local name=$1
  shift
  (cd "$work" && exec "$tavo" --seed 1 "$@" >"$work/out$name" 2>"$work/err$name") &
  show=$!
  win=$(timeout 10 xdotool search --sync --onlyvisible --name '^tavo' | head -n1)
  [ -n "$win" ] || fail "$name: no window"
}

# Waits at most 30 s for the window's title to match a pattern.
title() {
  for _ in $(seq 600); do
    case "$(xdotool getwindowname "$win" 2>/dev/null)" in $1) return 0 ;; esac
    sleep 0.05
  done
  fail "title is '$(xdotool getwindowname "$win")', not $1"
}

# Waits at most 30 s for the show to end; prints its exit status.
finish() {
  for _ in $(seq 600); do kill -0 "$show" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$show" 2>/dev/null && { kill -9 "$show"; fail "$1: the show did not end"; }
  wait "$show"
}

grab() { import -silent -window "$win" -depth 8 "ppm:$work/$1.ppm" || fail "no grab $1"; }

# Waits at most 30 s for a condition (a command) to hold; a busy machine only makes it later.
eventually() {
  for _ in $(seq 600); do "$@" && return 0; sleep 0.05; done
  return 1
}
fed() { [ $(($(stat -c %s "$work/sound.raw") - sizeBefore)) -gt 100000 ]; }
sounding() { ! cmp -s <(tail -c 96000 "$work/sound.raw") <(head -c 96000 /dev/zero); }
moved() { grab p3; ! cmp -s "$work/p1.ppm" "$work/p3.ppm"; }
geometry() { eval "$(xdotool getwindowgeometry --shell "$win")"; [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; }

display 1920x1200
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/sound.raw SDL_RENDER_DRIVER=software

# Paused while it seeks: it stops at the very tick.
start 1 --start-at 6400
xdotool key --window "$win" space
title '*picture flight - paused*'
xdotool windowfocus --sync "$win" key F12
for _ in $(seq 600); do grep -q "screenshot saved" "$work/err1" && break; sleep 0.05; done
shot=$(sed -n "s/^tavo: screenshot saved to '\(.*\)'$/\1/p" "$work/err1")
[ -f "$shot" ] || fail "F12: no screenshot named"
[ "$(basename "$shot")" = tavo-shot-6400.png ] || fail "F12: $shot is not at tick 6400"
[ "$(identify -format '%wx%h %[type]' "$shot")" = "640x400 Palette" ] || fail "F12: not an indexed 640x400 PNG"
"$tavo" --headless --seed 1 --stop-at 6401 --screenshot "6400:$work/headless.png" >/dev/null
cmp -s "$shot" "$work/headless.png" || fail "--start-at 6400: the window's screen is not the headless one"

# A pause holds the picture and silences the sound.
grab p1
sizeBefore=$(stat -c %s "$work/sound.raw")
eventually fed
grab p2
sizeAfter=$(stat -c %s "$work/sound.raw")
cmp -s "$work/p1.ppm" "$work/p2.ppm" || fail "pause: the picture moved"
[ $((sizeAfter - sizeBefore)) -gt 100000 ] || fail "pause: the device stopped being fed"
cmp -s <(tail -c $((sizeAfter - sizeBefore)) "$work/sound.raw") <(head -c $((sizeAfter - sizeBefore)) /dev/zero) ||
  fail "pause: sound went on"
xdotool key --window "$win" space
title '*picture flight'
eventually moved || fail "resume: the picture stands still"
eventually sounding || fail "resume: no sound again"

# The next scene, mute, volume.
xdotool key --window "$win" Next
title '*melt*'
xdotool key --window "$win" m
title '*muted'
xdotool key --window "$win" m minus
title '*volume 90%'

# Fullscreen without a window manager: the window covers the display with the whole picture
# (paused, to compare it with the screen saved by F12), then comes back.
xdotool key --window "$win" space
title '*paused*'
xdotool key --window "$win" F12
for _ in $(seq 600); do [ "$(grep -c "screenshot saved" "$work/err1")" = 2 ] && break; sleep 0.05; done
shot=$(sed -n "s/^tavo: screenshot saved to '\(.*\)'$/\1/p" "$work/err1" | tail -n1)
[ -f "$shot" ] || fail "F12 again: no screenshot"
xdotool key --window "$win" F11
eventually geometry 1920 1200
[ "$WIDTH" = 1920 ] && [ "$HEIGHT" = 1200 ] && [ "$X" = 0 ] && [ "$Y" = 0 ] || fail "F11: window ${WIDTH}x${HEIGHT}+$X+$Y"
# The display, once redrawn at its new size: black bars beside the 4:3 picture, the picture the
# screen F12 saved.
fills() {
  import -silent -window root -depth 8 "ppm:$work/full.ppm"
  bars=$(convert "$work/full.ppm" \( +clone -crop 160x1200+0+0 \) \( -clone 0 -crop 160x1200+1760+0 \) -delete 0 \
         +append -format '%[fx:maxima]' info:)
  difference=$(compare -metric RMSE \( "$work/full.ppm" -crop 1600x1200+160+0 +repage -resize '640x400!' \) \
               \( "$shot" -type TrueColor \) null: 2>&1 | sed 's/.*(\(.*\))/\1/')
  [ "$bars" = 0 ] && awk -v d="$difference" 'BEGIN { exit !(d < 0.06) }'
}
eventually fills || fail "F11: the display is not the picture between black bars (bars $bars, RMSE $difference)"
xdotool key --window "$win" F11
eventually geometry 1280 960
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "F11 again: window ${WIDTH}x${HEIGHT}"
xdotool key --window "$win" space
title '*melt*%'

# Stalls of the window do not lose a held Esc.
for _ in $(seq 20); do xdotool key --window "$win" alt+Return; done
xdotool windowfocus --sync "$win" keydown Escape sleep 0.3 keyup Escape
finish "Esc after Alt+Enter"; status=$?
[ "$status" = 0 ] || fail "Esc after Alt+Enter: exit status $status"
grep -q "Thanx for watching" "$work/out1" || fail "Esc after Alt+Enter: no closing lines"

start 2 --start-at "scene 2"
title '*stone circle'
for i in $(seq 200); do xdotool windowsize "$win" $((700 + i * 3)) $((500 + i * 2)); done
xdotool windowfocus --sync "$win" keydown Escape sleep 0.3 keyup Escape
finish "Esc after resizes"; status=$?
[ "$status" = 0 ] || fail "Esc after resizes: exit status $status"

# The window stalled (stopped) while the key goes down and up: the show still sees it.
start 4 --start-at "scene 3"
title '*lettering'
# PgUp: from a kept state, paused on arrival at the scene before: the headless screen.
xdotool key --window "$win" Prior space
title '*stone circle - paused at 0:25.00 (tick 1250)'
xdotool key --window "$win" F12
for _ in $(seq 600); do grep -q "screenshot saved" "$work/err4" && break; sleep 0.05; done
[ -f "$work/tavo-shot-1250.png" ] || fail "PgUp: no screenshot at tick 1250"
"$tavo" --headless --seed 1 --stop-at 1251 --screenshot "1250:$work/headless1250.png" >/dev/null
cmp -s "$work/tavo-shot-1250.png" "$work/headless1250.png" || fail "PgUp: the replayed screen is not the headless one"
# Frame steps while paused: one tick on, one back, the screen the headless one there.
xdotool key --window "$win" period
title '*stone circle - paused at 0:25.02 (tick 1251)'
xdotool key --window "$win" comma
title '*stone circle - paused at 0:25.00 (tick 1250)'
xdotool key --window "$win" F12
for _ in $(seq 600); do [ -f "$work/tavo-shot-1250-2.png" ] && break; sleep 0.05; done
cmp -s "$work/tavo-shot-1250-2.png" "$work/headless1250.png" || fail "',': the stepped-back screen is not the headless one"
# Scene keys, Home and 5 s on and back, paused on arrival.
xdotool key --window "$win" 6
title '*greetings - paused at 3:02.50 (tick 9125)'
xdotool key --window "$win" Left
title '*melt - paused at 2:57.50 (tick 8875)'
xdotool key --window "$win" Right
title '*greetings - paused at 3:02.50 (tick 9125)'
xdotool key --window "$win" Home
title '*title - paused at 0:00.*'
xdotool key --window "$win" 2
title '*stone circle - paused at 0:25.00 (tick 1250)'
xdotool key --window "$win" space
title '*stone circle'
xdotool windowfocus --sync "$win"
kill -STOP "$show"
xdotool keydown Escape sleep 0.3 keyup Escape
kill -CONT "$show"
finish "Esc while stalled"; status=$?
[ "$status" = 0 ] || fail "Esc while stalled: exit status $status"
[ "$(grep -c "launching" "$work/out4")" = 1 ] || fail "PgUp: the replay's text reached the terminal"

# A desktop of 1920x1080 takes no 1920x1440 window.
display 1920x1080
start 3 --scale 3
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "--scale 3: window ${WIDTH}x${HEIGHT}"
[ "$(grep -c "does not fit the usable desktop" "$work/err3")" = 1 ] || fail "--scale 3: no line about it"
xdotool key --window "$win" space  # Ctrl-C while paused still ends the show
title '*paused*'
kill -INT "$show"
finish "Ctrl-C while paused"; status=$?
[ "$status" = 130 ] || fail "Ctrl-C while paused: exit status $status"
echo "player: start-at, pause, F12, PgDn, PgUp, frame steps, 1-6, Home, Left/Right, M, volume, F11 without a window manager, Esc after stalls, scale"
