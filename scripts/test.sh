#!/usr/bin/env bash
# Sets up Korvel and runs every test: the suite, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Debian package and
# what it installs, and a short run of each fuzz target. Warnings are errors
# in every build here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_WERROR=ON

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== Test suite"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON -DKORVEL_WERROR=ON \
  -DKORVEL_BUILD_APP=OFF -DKORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -- --quiet
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Debian package, installed into a scratch root"
# The package of the test build: the same install rules as scripts/package.sh
# (whose Release build would take as long again), its binaries stripped alike.
rm -f build/korvel_*.deb
if ! output=$(cd build && cpack -G DEB 2>&1); then
  echo "$output"
  exit 1
fi
package=$(ls "$PWD"/build/korvel_*.deb)
root=$(mktemp -d)
dpkg-deb -x "$package" "$root"
scripts/check_install.sh "$root/usr"
depends=$(dpkg-deb -f "$package" Depends)
if [[ $depends != *libqt6widgets6* || $depends != *libsqlite3* ]]; then
  echo "package dependencies without Qt or SQLite: $depends"
  exit 1
fi
rm -rf "$root"

echo "== Windows: the cross build, its tests under Wine, and its packages"
# The window is built and tested for Windows when Qt for Windows is in the
# cache already; scripts/windows.sh fills it once per machine.
KORVEL_WINDOWS_QT=cached KORVEL_COMPARE_CLI=$PWD/build/src/cli/korvel-cli scripts/windows.sh

echo "== Fuzz targets (short runs)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_FUZZ=ON \
  -DKORVEL_SANITIZE=ON -DKORVEL_WERROR=ON -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_APP=OFF -DKORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target korvel_fuzz -- --quiet
seconds=${KORVEL_FUZZ_SECONDS:-20}
# Small built models first, so that most inputs take milliseconds, then real ones.
built=$(mktemp -d)
build-fuzz/tests/fuzz/seed_models "$built"
seeds=("$built/models")
[ -d ../shared/corpus/models/tf ] && seeds+=(../shared/corpus/models/tf/models/player)
[ -d ../shared/corpus/models/lambdagon ] && seeds+=(../shared/corpus/models/lambdagon)
for target in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  case "$name" in
    fuzz_master) target_seeds=() ; [ -d ../shared/corpus/masters ] && target_seeds=(../shared/corpus/masters/tf/cfg) ;;
    fuzz_compare) target_seeds=("$built/pairs") ;;
    fuzz_vpk) target_seeds=("$built/vpks") ;;
    fuzz_material) target_seeds=("$built/materials") ; [ -d ../shared/corpus/packs/wire/materials ] && target_seeds+=(../shared/corpus/packs/wire/materials) ;;
    *) target_seeds=("${seeds[@]}") ;;
  esac
  work=$(mktemp -d)
  echo "-- $name for ${seconds}s"
  # A slow or hungry input fails the run like a crash does.
  if ! "$target" -max_total_time="$seconds" -max_len=1048576 -timeout=5 -malloc_limit_mb=2048 -rss_limit_mb=4096 \
      -print_final_stats=0 -artifact_prefix="$work/" "$work" "${target_seeds[@]}" >"$work/log" 2>&1; then
    tail -n 40 "$work/log"
    echo "fuzz target $name failed; input kept in $work"
    exit 1
  fi
  rm -rf "$work"
done
rm -rf "$built"
echo "All checks passed."
