#!/usr/bin/env bash
# `cmake --install` into a fresh prefix under the build directory: the program, the man page
# (it renders, and names every option and key of the usage text), the desktop entry naming the
# installed program and icon, and the icon as a 128x128 PNG. Arguments: the build directory,
# then the emulator that runs the program in a cross build, if any.
set -uo pipefail
build=$(realpath "$1")
shift
emulator=("$@")
prefix=$(mktemp -d "$build/install-test.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
program=$prefix/bin/tavo
page=$prefix/share/man/man6/tavo.6
entry=$prefix/share/applications/tavo.desktop
icon=$prefix/share/icons/hicolor/128x128/apps/tavo.png
for f in "$program" "$page" "$entry" "$icon"; do [ -s "$f" ] || fail "not installed: ${f#"$prefix"/}"; done
[ -x "$program" ] || fail "the program is not executable"
"${emulator[@]}" "$program" --version >/dev/null || fail "the installed program does not run"

text=$(MANWIDTH=100 man -l "$page" 2>"$prefix/man.err" | col -b) || fail "man -l failed"
[ -s "$prefix/man.err" ] && fail "man -l complains: $(cat "$prefix/man.err")"
for option in $("${emulator[@]}" "$program" --help | grep -o '^  --[a-z-]*'); do
  grep -q -- "$option" <<<"$text" || fail "the man page lacks $option"
done
for key in Esc F11 F12 PgDn Space; do grep -q "$key" <<<"$text" || fail "the man page lacks the key $key"; done

grep -qx 'Exec=tavo' "$entry" && grep -qx 'Icon=tavo' "$entry" && grep -qx 'Type=Application' "$entry" ||
  fail "the desktop entry does not start tavo with its icon"
# PNG signature, then the IHDR's width and height (big-endian) at bytes 16..23.
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the icon is not a PNG"
[ "$(od -An -j16 -N8 -tu1 "$icon" | tr -s ' ' | sed 's/^ //')" = "0 0 0 128 0 0 0 128" ] || fail "the icon is not 128x128"
echo "install: program, man page, desktop entry and icon under the prefix"
