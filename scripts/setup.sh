# Shared set-up for scripts/run and scripts/test: install what is missing, configure, build.
# Sourced, not run. Honours BUILD_DIR (default build), BUILD_TYPE (default Release) and
# TAVO_JOBS (parallel jobs; default one per usable core).

TAVO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$TAVO_ROOT/build}
BUILD_TYPE=${BUILD_TYPE:-Release}

tavo_packages="build-essential cmake pkg-config libsdl2-dev libsamplerate0-dev libpng-dev libgtest-dev libbenchmark-dev libopenmpt-dev libxxhash-dev libzstd-dev ffmpeg"
# The window tests: a virtual X display, a keyboard for it and a screenshot tool; the install
# test: the package and desktop entry checkers.
tavo_test_packages="xvfb xauth xdotool imagemagick lintian desktop-file-utils libmpfr-dev"

tavo_install() {
  local missing=()
  for p in $tavo_packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local apt="apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    echo "tavo: installing ${missing[*]}" >&2
    DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null || true
    DEBIAN_FRONTEND=noninteractive $apt >/dev/null || { echo "tavo: apt-get failed: $apt" >&2; return 1; }
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    echo "tavo: installing ${missing[*]}" >&2
    sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null || true
    sudo DEBIAN_FRONTEND=noninteractive $apt >/dev/null || { echo "tavo: apt-get failed: sudo $apt" >&2; return 1; }
  else
    echo "tavo: missing packages; run as root: $apt" >&2
    return 1
  fi
}

# The build directory as the user would type it: relative to where they are when inside it.
tavo_shown_dir() {
  case $1 in "$PWD"/*) echo "${1#"$PWD"/}/" ;; *) echo "$1/" ;; esac
}

# Jobs for builds and tests: TAVO_JOBS, or one per usable core.
tavo_jobs() { echo "${TAVO_JOBS:-$(nproc)}"; }

tavo_build() {
  local name="tavo and its tests"
  if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
    echo "tavo: building $name in $(tavo_shown_dir "$BUILD_DIR") (what changed since the last build)" >&2
  else
    echo "tavo: building $name in $(tavo_shown_dir "$BUILD_DIR") (the first time takes a few minutes)" >&2
  fi
  cmake -S "$TAVO_ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "$@" >/dev/null || return 1
  # Progress lines hidden; warnings and errors shown.
  local status=0
  cmake --build "$BUILD_DIR" -j"$(tavo_jobs)" >"$BUILD_DIR/build.log" 2>&1 || status=$?
  grep -vE '^\[ *[0-9]+%\]|^Consolidate|^Scanning|^Built target|^gmake' "$BUILD_DIR/build.log" >&2 || true
  return "$status"
}
