#!/usr/bin/env bash
# Sets up Korvel, builds the optimised application and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build-release -DCMAKE_BUILD_TYPE=Release -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF
exec build-release/src/app/korvel "$@"
