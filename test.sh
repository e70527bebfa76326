#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, and runs every test through CTest.
set -euo pipefail
checkout=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
"$checkout/scripts/setup.sh" build
ctest --test-dir "$checkout/build" --output-on-failure --timeout 300 -j "$(nproc)"
