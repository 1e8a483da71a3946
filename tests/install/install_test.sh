#!/usr/bin/env bash
# `cmake --install` into a fresh prefix under the build directory: the program, the man page
# (it renders, and names every option and key of the usage text and every exit status), the
# desktop entry naming the installed program and icon (desktop-file-validate finds nothing to
# say), the icon as a 128x128 PNG, the copyright and changelog; then the package cpack makes,
# which lintian accepts without errors or warnings. Arguments: the build directory, then the
# emulator that runs the program in a cross build, if any.
set -uo pipefail
build=$(realpath "$1")
shift
emulator=("$@")
prefix=$(mktemp -d "$build/install-test.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
program=$prefix/bin/tavo
page=$prefix/share/man/man6/tavo.6.gz
entry=$prefix/share/applications/tavo.desktop
icon=$prefix/share/icons/hicolor/128x128/apps/tavo.png
docs=$prefix/share/doc/tavo
for f in "$program" "$page" "$entry" "$icon" "$docs/copyright" "$docs/changelog.gz"; do [ -s "$f" ] || fail "not installed: ${f#"$prefix"/}"; done
[ -x "$program" ] || fail "the program is not executable"
"${emulator[@]}" "$program" --version >/dev/null || fail "the installed program does not run"

text=$(MANWIDTH=100 man -l "$page" 2>"$prefix/man.err" | col -b) || fail "man -l failed"
[ -s "$prefix/man.err" ] && fail "man -l complains: $(cat "$prefix/man.err")"
for option in $("${emulator[@]}" "$program" --help | grep -o '^  --[a-z-]*'); do
  grep -q -- "$option" <<<"$text" || fail "the man page lacks $option"
done
for key in Esc F11 F12 PgDn Space; do grep -q "$key" <<<"$text" || fail "the man page lacks the key $key"; done
statuses=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$text")
for status in 0 1 2 129 130 131 143 200; do
  grep -qE "^ +([0-9]+, )*$status\b" <<<"$statuses" || fail "the man page's EXIT STATUS lacks $status"
done
grep -q "Refused combinations" <<<"$text" || fail "the man page lacks the refused combinations"
grep -qi "this text" <<<"$text" && fail "the man page speaks as the usage text"

grep -qx 'Exec=tavo' "$entry" && grep -qx 'Icon=tavo' "$entry" && grep -qx 'Type=Application' "$entry" ||
  fail "the desktop entry does not start tavo with its icon"
# PNG signature, then the IHDR's width and height (big-endian) at bytes 16..23.
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the icon is not a PNG"
[ "$(od -An -j16 -N8 -tu1 "$icon" | tr -s ' ' | sed 's/^ //')" = "0 0 0 128 0 0 0 128" ] || fail "the icon is not 128x128"
if command -v desktop-file-validate >/dev/null; then
  said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $said"
  [ -z "$said" ] || fail "desktop-file-validate: $said"
fi

# The package, made into the prefix: lintian finds no error and no warning in it.
if [ -z "${emulator[*]}" ] && command -v lintian >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  (cd "$prefix" && cpack --config "$build/CPackConfig.cmake" -B "$prefix/package" >"$prefix/cpack.log" 2>&1) ||
    fail "cpack failed: $(tail -n 5 "$prefix/cpack.log")"
  deb=$(ls "$prefix"/package/*.deb)
  tags=$(lintian --fail-on none "$deb" 2>&1 | grep -v 'running with root privileges')
  [ -z "$tags" ] || fail "lintian on the package: $tags"
  echo "install: the package passes lintian"
fi
echo "install: program, man page, desktop entry, icon and documents under the prefix"
