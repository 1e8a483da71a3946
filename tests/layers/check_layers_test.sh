#!/usr/bin/env bash
# The layer check against small trees with one fault each: a relative include, a sideways
# and an upward one, a file beside its includer, a relative include in the tests, an upward
# include between the host's parts, a host folder without a row, and a hand-declared call
# from the lowest layer into the show; a clean tree passes.
# Usage: check_layers_test.sh CHECK_SCRIPT SCRATCH_DIR [C++ compiler]
set -euo pipefail
check=$1
scratch=$2
cxx=${3:-c++}
rm -rf "$scratch"
mkdir -p "$scratch"
failed=0

# A tree where each layer's library defines one function and calls the one below.
make_tree() {
  local tree=$1
  mkdir -p "$tree/lib" "$tree/tests"
  local below=""
  for layer in pc platform sound engine3d effects2d scenes show host; do
    mkdir -p "$tree/src/$layer"
    echo "#pragma once
void ${layer}_entry();" >"$tree/src/$layer/$layer.h"
    {
      [ -n "$below" ] && echo "#include \"$below/$below.h\""
      echo "#include \"$layer/$layer.h\""
      echo "void ${layer}_entry() { ${below:+${below}_entry();} }"
    } >"$tree/src/$layer/$layer.cpp"
    case $layer in pc) below=pc ;; platform) below=platform ;; scenes) below=scenes ;; show) below=show ;; esac
  done
  # Two of the host's parts, the session above the files.
  mkdir -p "$tree/src/host/files" "$tree/src/host/session"
  echo "#pragma once" >"$tree/src/host/files/files.h"
  printf '#pragma once\n#include "host/files/files.h"\n' >"$tree/src/host/session/session.h"
  echo '#include "host/host.h"' >"$tree/tests/host_test.cpp"
}

build_libraries() {
  local tree=$1
  for layer in pc platform sound engine3d effects2d scenes show host; do
    "$cxx" -c -I"$tree/src" "$tree/src/$layer/$layer.cpp" -o "$tree/lib/$layer.o"
    ar rc "$tree/lib/libtavo_$layer.a" "$tree/lib/$layer.o"
  done
}

# expect NAME OUTCOME SAYS: the check over the tree in $scratch/NAME (and its libraries, if
# built) passes, or fails saying SAYS.
expect() {
  local name=$1 outcome=$2 says=${3:-}
  local status=0 libraries=()
  [ -f "$scratch/$name/lib/libtavo_pc.a" ] && libraries=("$scratch/$name/lib")
  "$check" "$scratch/$name" "${libraries[@]}" >"$scratch/$name.out" 2>&1 || status=$?
  if [ "$outcome" = pass ] && [ "$status" -ne 0 ]; then
    echo "FAIL $name: the check refused a clean tree:"; cat "$scratch/$name.out"; failed=1
  elif [ "$outcome" = fail ] && { [ "$status" -eq 0 ] || ! grep -qF -- "$says" "$scratch/$name.out"; }; then
    echo "FAIL $name: wanted a failure saying '$says', got status $status:"; cat "$scratch/$name.out"; failed=1
  else
    echo "ok   $name"
  fi
}

# case NAME FILE LINE: a clean tree with LINE added at the top of FILE.
case_tree() {
  local name=$1 file=$2 line=$3
  make_tree "$scratch/$name"
  { echo "$line"; cat "$scratch/$name/$file"; } >"$scratch/$name/$file.new"
  mv "$scratch/$name/$file.new" "$scratch/$name/$file"
}

make_tree "$scratch/clean" && build_libraries "$scratch/clean"
expect clean pass
for c in "relative|src/engine3d/engine3d.cpp|#include \"../sound/sound.h\"|relative include" \
         "relative-sideways|src/pc/pc.cpp|#include \"../scenes/scenes.h\"|relative include" \
         "sideways|src/engine3d/engine3d.cpp|#include \"sound/sound.h\"|reaches sound, which engine3d may not see" \
         "upward|src/pc/pc.cpp|#include \"host/host.h\"|reaches host, which pc may not see" \
         "upward-angle|src/platform/platform.cpp|#include <show/show.h>|reaches show, which platform may not see" \
         "beside|src/pc/pc.cpp|#include \"pc.h\"|names no layer" \
         "relative-test|tests/host_test.cpp|#include \"../src/pc/pc.h\"|relative include" \
         "upward-in-host|src/host/files/files.h|#include \"host/session/session.h\"|reaches host/session, which host/files may not see"; do
  IFS='|' read -r name file line says <<<"$c"
  case_tree "$name" "$file" "$line"  # the includes alone must fail it: no libraries
  expect "$name" fail "$says"
done

# A host folder without a row of its own, which would see all the host sees.
make_tree "$scratch/rowless-host-part"
mkdir -p "$scratch/rowless-host-part/src/host/extra"
echo '#include "host/session/session.h"' >"$scratch/rowless-host-part/src/host/extra/extra.cpp"
expect rowless-host-part fail "src/host/extra/extra.cpp: in no layer"

# A call the includes cannot see: declared by hand in the virtual PC, defined by the show.
make_tree "$scratch/upward-call"
echo 'void show_entry();
void pc_calls_up() { show_entry(); }' >>"$scratch/upward-call/src/pc/pc.cpp"
build_libraries "$scratch/upward-call"
expect upward-call fail "tavo_pc needs show_entry(), defined only in tavo_show, which pc may not see"
# And one between siblings.
make_tree "$scratch/sideways-call"
echo 'void effects2d_entry();
void engine3d_calls_aside() { effects2d_entry(); }' >>"$scratch/sideways-call/src/engine3d/engine3d.cpp"
build_libraries "$scratch/sideways-call"
expect sideways-call fail "tavo_engine3d needs effects2d_entry(), defined only in tavo_effects2d"

exit "$failed"
