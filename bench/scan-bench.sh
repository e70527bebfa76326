#!/usr/bin/env bash
# Times the headless export of a large generated tree against du, ncdu and gdu, warm cache.
#
#   bench/scan-bench.sh [TREE]      TREE defaults to /tmp/quolmar-bench-tree
#
# Environment: QUOLMAR   the program (default: build/quolmar of this checkout)
#              RUNS      timed rounds (default 7), after one warm-up round
#              FILES     files in the tree (default 400000)
#              FOLDERS   folders in the tree (default 30000)
#              INSTALL   0: do not install missing tools (ncdu, gdu, GNU time) with apt-get
# The tree is built once (sparse files, so it takes almost no disk space) and reused while FILES and
# FOLDERS stay the same. Each round runs every tool once, one after the other, so that a change in
# the machine's load hits all of them alike. Prints the median wall time of each tool, its ratio to
# du, its peak memory (/usr/bin/time -v), and whether quolmar meets its targets: at most half the
# time of du, no slower than gdu, at most 64 MB.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/trees.sh"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=${1:-/tmp/quolmar-bench-tree}
quolmar=${QUOLMAR:-$here/build/quolmar}
runs=${RUNS:-7}
files=${FILES:-400000}
folders=${FOLDERS:-30000}
work=$(mktemp -d /tmp/quolmar-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The tools to compare with are only for benchmarks: install them when they are missing.
install_tools() {
    [[ ${INSTALL:-1} == 0 ]] && return 0
    local missing=()
    command -v ncdu > /dev/null || missing+=(ncdu)
    command -v gdu > /dev/null || missing+=(gdu)
    [[ -x /usr/bin/time ]] || missing+=(time)
    ((${#missing[@]} == 0)) && return 0
    local sudo=()
    ((EUID == 0)) || sudo=(sudo -n)
    echo "installing ${missing[*]} ..."
    if ! { "${sudo[@]}" apt-get update -qq && "${sudo[@]}" apt-get install -y -qq "${missing[@]}"; } > /dev/null 2>&1; then
        echo "could not install ${missing[*]}; going on without"
    fi
}

# Wall time of one run in milliseconds; the command's output is dropped.
time_once() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# Peak resident memory of one run in KiB, from GNU time's verbose report.
peak_kb() {
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -v "$@" 2>&1 > /dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
    else
        echo "-"
    fi
}

declare -A commands times medians peaks
names=()
add_tool() {
    local name=$1
    shift
    local rc=0
    "$@" > /dev/null 2>&1 || rc=$? # warm-up round
    if ((rc != 0)); then
        printf '%-8s failed with exit status %s: %s\n' "$name" "$rc" "$*"
        return 0
    fi
    names+=("$name")
    commands[$name]=$(printf '%q ' "$@")
}

install_tools
build_tree "$tree" "$files" "$folders"
echo "rounds: $runs (after one warm-up round), $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"

add_tool du du -s --apparent-size "$tree"
if [[ -x "$quolmar" ]]; then
    export QUOLMAR_HOME="$work/home"
    mkdir -p "$QUOLMAR_HOME"
    add_tool quolmar "$quolmar" -s0 -d1 "$work/out.csv" "$tree"
else
    echo "quolmar: $quolmar not built, skipped"
fi
if command -v ncdu > /dev/null; then add_tool ncdu ncdu -0 -o "$work/ncdu.json" "$tree"; else echo "ncdu: not installed"; fi
if command -v gdu > /dev/null; then add_tool gdu gdu -n "$tree"; else echo "gdu: not installed"; fi

for ((round = 0; round < runs; round++)); do
    for name in "${names[@]}"; do
        eval "set -- ${commands[$name]}"
        times[$name]+="$(time_once "$@") "
    done
done
for name in "${names[@]}"; do
    eval "set -- ${commands[$name]}"
    medians[$name]=$(printf '%s\n' ${times[$name]} | median)
    peaks[$name]=$(peak_kb "$@")
    printf '%-8s runs (ms): %s\n' "$name" "${times[$name]}"
done
[[ -s "$work/out.csv" ]] && echo "quolmar: $(head -3 "$work/out.csv" | tr -d '\r')"

echo
printf '%-8s %10s %9s %12s  %s\n' tool "median ms" "vs du" "peak KiB" command
for name in "${names[@]}"; do
    ratio=$(awk -v a="${medians[$name]}" -v b="${medians[du]:-0}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf '%-8s %10s %9s %12s  %s\n' "$name" "${medians[$name]}" "$ratio" "${peaks[$name]}" "${commands[$name]}"
done

if [[ -n "${medians[quolmar]:-}" ]]; then
    echo
    verdict() { if (($1)); then echo "met"; else echo "NOT met"; fi; }
    q=${medians[quolmar]}
    d=${medians[du]}
    echo "target quolmar <= 0.5 x du:  $q ms vs $((d / 2)) ms: $(verdict "2 * q <= d")"
    if [[ -n "${medians[gdu]:-}" ]]; then
        g=${medians[gdu]}
        echo "target quolmar <= gdu:       $q ms vs $g ms: $(verdict "q <= g")"
    fi
    p=${peaks[quolmar]}
    [[ $p =~ ^[0-9]+$ ]] && echo "target peak memory <= 64 MB: $p KiB: $(verdict "p <= 65536")"
fi
echo "du: du -s --apparent-size $tree = $(du -s --apparent-size -B1 "$tree" | cut -f1) bytes"
