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

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=${1:-/tmp/quolmar-bench-tree}
quolmar=${QUOLMAR:-$here/build/quolmar}
runs=${RUNS:-7}
files=${FILES:-400000}
folders=${FOLDERS:-30000}
work=$(mktemp -d /tmp/quolmar-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

build_tree() {
    local stamp="$tree/.bench-tree $files $folders"
    if [[ -e "$stamp" ]]; then
        echo "tree: $tree (reused)"
        return
    fi
    echo "tree: building $tree with $files files in about $folders folders ..."
    rm -rf "$tree"
    mkdir -p "$tree"
    # Three levels of folders, files spread round-robin, sizes from a fixed pseudo-random sequence
    # (mostly small, a few up to 1 GiB, all sparse), every 200th file hard-linked into the next
    # folder, every 500th file and every 1000th folder also reached by a symbolic link, a few
    # dangling links.
    perl -e '
        use strict; use warnings;
        my ($root, $files, $folders) = @ARGV;
        my $l1 = 30; my $l2 = 30;
        my $l3 = int(($folders - $l1 - $l1 * $l2) / ($l1 * $l2)); $l3 = 1 if $l3 < 1;
        my @dirs;
        for my $a (1 .. $l1) {
            my $da = sprintf("%s/top%02d", $root, $a); mkdir $da or die "$da: $!";
            for my $b (1 .. $l2) {
                my $db = sprintf("%s/mid%02d", $da, $b); mkdir $db or die "$db: $!";
                push @dirs, $db;
                for my $c (1 .. $l3) {
                    my $dc = sprintf("%s/leaf %03d", $db, $c); mkdir $dc or die "$dc: $!";
                    push @dirs, $dc;
                }
            }
        }
        my $seed = 12345;
        sub rnd { $seed = ($seed * 1103515245 + 12345) % 2147483648; return $seed; }
        for my $i (0 .. $files - 1) {
            my $d = $dirs[$i % @dirs];
            my $f = sprintf("%s/file%06d.dat", $d, $i);
            my $r = rnd();
            my $size = ($r % 1000 == 0) ? ($r % 1073741824) : ($r % 65536);
            open(my $fh, ">", $f) or die "$f: $!"; close $fh;
            truncate($f, $size) or die "$f: $!";
            if ($i % 200 == 0) { link $f, sprintf("%s/hardlink%06d.dat", $dirs[($i + 1) % @dirs], $i) or die $!; }
            if ($i % 500 == 0) { symlink $f, sprintf("%s/filelink%06d", $d, $i) or die $!; }
            if ($i % 5000 == 0) { symlink "missing$i", sprintf("%s/dangling%06d", $d, $i) or die $!; }
        }
        for (my $j = 0; $j < @dirs; $j += 1000) { symlink $dirs[($j + 7) % @dirs], "$dirs[$j]/folderlink" or die $!; }
    ' "$tree" "$files" "$folders"
    touch "$stamp"
    echo "tree: $(find "$tree" -type d | wc -l) folders, $(find "$tree" -type f | wc -l) files," \
        "$(find "$tree" -type l | wc -l) links, $(du -sh "$tree" | cut -f1) on disk"
}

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
build_tree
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
