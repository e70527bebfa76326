#!/usr/bin/env bash
# Peak memory and time of the headless export of a very deep tree, against the same number of
# folders side by side, warm cache. Memory must grow linearly with depth: depth 32,000 stays under
# 100 MB.
#
#   bench/depth-bench.sh [DEPTH...]      default: 8000 16000 32000
#
# Environment: QUOLMAR   the program (default: build/quolmar of this checkout)
#              WORK      where the trees are built (default /tmp/quolmar-depth-bench); kept for reuse
# Each tree is a chain of DEPTH folders, each holding one empty file, and a flat folder with DEPTH
# subfolders of one file each. The export writes one level only (-s1), so the file stays small and
# the figures are those of the scan.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/trees.sh"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quolmar=${QUOLMAR:-$here/build/quolmar}
work=${WORK:-/tmp/quolmar-depth-bench}
depths=("$@")
((${#depths[@]})) || depths=(8000 16000 32000)
[[ -x /usr/bin/time ]] || { echo "needs GNU time (/usr/bin/time, Debian package time)"; exit 1; }
[[ -x $quolmar ]] || { echo "quolmar: $quolmar not built"; exit 1; }

home=$(mktemp -d /tmp/quolmar-depth-home-XXXXXX)
trap 'rm -rf "$home"' EXIT
export QUOLMAR_HOME=$home
mkdir -p "$work"

build_side() {
    local dir=$1 count=$2
    [[ -e $dir/.done ]] && return
    rm -rf "$dir"
    mkdir -p "$dir"
    perl -e 'my ($d, $n) = @ARGV; chdir $d or die "$d: $!";
             for (1 .. $n) { mkdir "d$_" or die $!; open(my $f, ">", "d$_/f") or die $!; close $f; }' \
        "$dir" "$count"
    touch "$dir/.done"
}

# "seconds peak-KiB" of one export.
measure() {
    /usr/bin/time -f "%e %M" "$quolmar" -s1 "$home/out.csv" "$1" 2>&1 > /dev/null | tail -1
}

printf '%-8s %-8s %10s %12s\n' shape folders seconds "peak KiB"
verdict=0
for depth in "${depths[@]}"; do
    build_chain "$work/chain-$depth" "$depth"
    build_side "$work/flat-$depth" "$depth"
    measure "$work/chain-$depth" > /dev/null # warm the cache
    read -r secs peak < <(measure "$work/chain-$depth")
    read -r fsecs fpeak < <(measure "$work/flat-$depth")
    printf '%-8s %-8s %10s %12s\n' deep "$depth" "$secs" "$peak" side "$depth" "$fsecs" "$fpeak"
    if ((depth == 32000)); then
        if ((peak <= 102400)); then verdict=1; else verdict=2; fi
    fi
done
case $verdict in
1) echo "target depth 32,000 under 100 MB: met" ;;
2) echo "target depth 32,000 under 100 MB: NOT met" ;;
esac
