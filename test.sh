#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build
ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)"
