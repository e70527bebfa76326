#!/usr/bin/env bash
# Shows hostile web pages in the preview's rich-text view (the one root gets) offscreen, each in a
# child process with a time limit, and prints per page the cost the simplifier counted, the time to
# show it, the longest time the window was then held, the time of a jump to its end, the laid-out
# height and the peak memory (targets: each shown within about a second, the window never held for
# more than about a second). The default pages: the worst page found of each kind of element the
# layout pays for in its own way (pictures, floats, lists, preformatted lines, tall margins, lines
# and letters), nests of 10,000, 3,000 and 1,000 tables, 10,000 lists, divs, blockquotes and inline
# elements, 4 MiB of such nests side by side, and a 50 MB page. Give pages as KIND:N[:BYTES] or a
# file's path, and --depth/--tables/--cost to try other limits (see bench/OfflineHtmlBench.cpp).
#
#   bench/offline-html-bench.sh [BUILD_DIR] [-- [--limit SECONDS] [--depth N] [--tables N] [--cost N] [PAGE...]]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
[[ $# -gt 0 ]] && shift
[[ ${1:-} == -- ]] && shift
cmake --build "$build" --target quolmar_offline_html_bench > /dev/null
echo "$(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
exec "$build/quolmar_offline_html_bench" "$@"
