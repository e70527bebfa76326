#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, and starts the program with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build
exec build/quolmar "$@"
