#!/usr/bin/env bash
# Sets up Korvel and opens the application window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/src/app/korvel "$@"
