#!/usr/bin/env bash
# Builds the optimised tree and the Debian package of it, and prints the
# package's path. Extra CMake options go to the build (the checks add
# -DKORVEL_WERROR=ON):
#   scripts/package.sh [CMAKE_OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the package's path goes to standard output.
scripts/setup.sh build-release -DCMAKE_BUILD_TYPE=Release -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF "$@" >&2
rm -f build-release/korvel_*.deb
if ! output=$(cd build-release && cpack -G DEB 2>&1); then
  echo "$output" >&2
  exit 1
fi
ls "$PWD"/build-release/korvel_*.deb
