#!/usr/bin/env bash
# Times a large scan through the main window offscreen: the walk of each root, the work after each
# root and the end of the scan (from the last walk's end until the window is usable again), with
# the three result lists on. Target: the end of the scan under 2 s at 2,000,000 entries.
#
#   bench/scan-end-bench.sh [BUILD_DIR] [-- options of quolmar_scan_end_bench]
#
# Options: --tree DIR (default /tmp/quolmar-scanend-tree), --entries N (default 2000000),
#          --hardlink-every N (default 16: every 16th file has a second hard link),
#          --runs N (default 2: a fresh window, then again with the tree's rows opened),
#          --open-levels N (default 3).
# The tree is generated once (empty and sparse files, hard links, symbolic links) and reused.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
[[ $# -gt 0 ]] && shift
[[ ${1:-} == -- ]] && shift
cmake --build "$build" --target quolmar_scan_end_bench > /dev/null
echo "$(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
exec "$build/quolmar_scan_end_bench" "$@"
