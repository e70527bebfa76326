#!/usr/bin/env bash
# Prints a folder tree of about 100,000 rows into a PDF file offscreen and stops a second print
# half-way: time, pages, rows a second, and the longest time between two steps of the print's
# loops, where the window pumps its events (target: well under 100 ms, so the window stays usable
# and Cancel is seen at once).
#
#   bench/print-bench.sh [BUILD_DIR] [-- --folders N --per-folder N --pdf FILE]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
[[ $# -gt 0 ]] && shift
[[ ${1:-} == -- ]] && shift
cmake --build "$build" --target quolmar_print_bench > /dev/null
echo "$(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
exec "$build/quolmar_print_bench" "$@"
