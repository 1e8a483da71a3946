#!/usr/bin/env bash
# The layer rule, checked: includes and symbols go one way, down. Fails on any relative
# include ("../", "./") in src/, tests/, bench/, check/ or tools/; on an include in src/ that
# names no layer (a file beside the includer, found around the include roots) or a layer the
# includer may not see; and, given the directory of the layer libraries, on any symbol a
# layer's library leaves undefined that only a library it may not see defines (nm).
# Usage: check_layers.sh ROOT [LIBRARY_DIR]   (NM names the nm program; default nm)
set -euo pipefail

# A folder under src/ (the longest that holds a file is its layer), its static library ("-":
# its parent's, checked by includes only) and the layers it may include and call. A sub-folder
# gets a row of its own: "host/session - pc platform ..." sees no more than it lists.
# The host's parts, lowest first: files, session, command, then capture, export and window
# side by side, then the page; only the session and the export read the show's layers.
layers='
pc              tavo_pc
platform        tavo_platform   pc
sound           tavo_sound      platform pc
engine3d        tavo_engine3d   platform pc
effects2d       tavo_effects2d  platform pc
scenes          tavo_scenes     engine3d effects2d platform pc
show            tavo_show       scenes sound engine3d effects2d platform pc
host/files      -
host/session    -               host/files show scenes sound engine3d effects2d platform pc
host/command    -               host/session host/files platform pc
host/capture    -               host/command host/session host/files platform pc
host/export     -               host/command host/session host/files show scenes sound engine3d effects2d platform pc
host/window     -               host/command host/session host/files platform pc
host/web        -               host/export host/command host/session host/files platform pc
host            tavo_host       host/window host/capture host/export host/command host/session host/files show scenes sound engine3d effects2d platform pc
main.cpp        -               host host/window host/capture host/export host/command host/session host/files show scenes sound engine3d effects2d platform pc
'

root=${1:?usage: check_layers.sh ROOT [LIBRARY_DIR]}
libraries=${2:-}
nm=${NM:-nm}
cd "$root"
failures=0

# Every include line: file, line number, the included name with its quotes or brackets.
includes() {
  local dirs=()
  for d in "$@"; do [ -d "$d" ] && dirs+=("$d"); done
  [ ${#dirs[@]} -eq 0 ] && return 0
  grep -rnE --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.cc' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*[">]' "${dirs[@]}" |
    sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*(["<][^">]*[">]).*/\1 \2 \3/' || true
}

report=$( {
  echo "$layers" | awk 'NF { print "layer", $0 }'
  includes src | awk '{ print "src", $0 }'
  includes tests bench check tools | awk '{ print "other", $0 }'
} | awk '
  function layer_of(path,    best, k) {  # the longest row key that is path or a folder above it
    best = ""
    for (k in visible) if ((path == k || index(path, k "/") == 1) && length(k) > length(best)) best = k
    return best
  }
  $1 == "layer" {
    visible[$2] = " " $2 " "; for (i = 4; i <= NF; ++i) visible[$2] = visible[$2] $i " "
    if (split($2, part, "/") > 1) has_rows[part[1]] = 1
    next
  }
  {
    file = $2; line = $3; name = $4; quoted = substr(name, 1, 1) == "\""
    target = substr(name, 2, length(name) - 2)
    if (target ~ /(^|\/)\.\.?\//) { print file ":" line ": relative include " name; next }
    if ($1 != "src") next
    own = layer_of(substr(file, 5))
    # A folder split into rows keeps no rowless sub-folder: it would see all its parent sees.
    if (own != "" && has_rows[own] && substr(file, 5) ~ ("^" own "/[^/]+/")) own = ""
    if (own == "") { print file ": in no layer (add a row for its folder)"; next }
    to = layer_of(target)
    if (to == "") { if (quoted) print file ":" line ": " name " names no layer (write it as layer/file.h)"; next }
    if (index(visible[own], " " to " ") == 0) print file ":" line ": " name " reaches " to ", which " own " may not see"
  }') || true
if [ -n "$report" ]; then
  echo "$report" >&2
  failures=$((failures + $(echo "$report" | wc -l)))
fi

# Symbols: what each layer's library needs, against what the libraries it may not see define.
if [ -n "$libraries" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  declare -A library_of
  while read -r key library _; do
    [ -n "$key" ] && [ "$library" != "-" ] || continue
    archive="$libraries/lib$library.a"
    [ -f "$archive" ] || { echo "tavo: no $archive to read the symbols of" >&2; exit 1; }
    library_of[$key]=$library
    "$nm" -g --defined-only "$archive" 2>/dev/null | awk 'NF >= 3 { print $NF }' | sort -u >"$work/$library.defined"
    "$nm" -g -u "$archive" 2>/dev/null | awk 'NF >= 2 { print $NF }' | sort -u |
      comm -23 - "$work/$library.defined" >"$work/$library.undefined"
  done <<<"$layers"
  while read -r key library seen; do
    [ -n "$key" ] && [ "$library" != "-" ] || continue
    allowed=$(for k in $seen; do [ -n "${library_of[$k]:-}" ] && echo "$work/${library_of[$k]}.defined"; done)
    # Needed, not defined where it may look ...
    cat /dev/null $allowed | sort -u | comm -23 "$work/$library.undefined" - >"$work/needed"
    # ... but defined in a library it may not see.
    for other in "${library_of[@]}"; do
      [ "$other" = "$library" ] && continue
      grep -qx "$other" <<<"$(for k in $seen; do echo "${library_of[$k]:-}"; done)" && continue
      while read -r symbol; do
        [ -n "$symbol" ] || continue
        echo "$library needs $(c++filt "$symbol" 2>/dev/null || echo "$symbol"), defined only in $other, which $key may not see" >&2
        failures=$((failures + 1))
      done < <(comm -12 "$work/needed" "$work/$other.defined")
    done
  done <<<"$layers"
fi

if [ "$failures" -gt 0 ]; then
  echo "tavo: the layer rule is broken in $failures place(s): includes and calls go down only" >&2
  exit 1
fi
echo "tavo: layers hold: no relative include, none upward or sideways${libraries:+, no symbol from above or beside}"
