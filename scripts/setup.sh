#!/usr/bin/env bash
# Installs the Debian packages that Korvel's build, tests and package need
# (quietly, and only what is missing). With a build folder and CMake options,
# then configures and builds that tree, quietly unless the build fails:
#   scripts/setup.sh [BUILD_DIR [CMAKE_OPTION...]]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  qt6-base-dev libgl-dev
  libicu-dev libsqlite3-dev libssl-dev
  nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev
  xvfb xauth
  dpkg-dev file desktop-file-utils appstream groff-base
)

source scripts/install_packages.sh
install_packages "${PACKAGES[@]}"

if (($# == 0)); then
  exit 0
fi
build_dir=$1
shift
cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
# Quiet on success; the build's own output only when it fails.
if ! output=$(cmake --build "$build_dir" 2>&1); then
  echo "$output"
  exit 1
fi
