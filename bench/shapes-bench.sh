#!/usr/bin/env bash
# Times the headless export on four tree shapes against du, ncdu, gdu and the floor in one interleaved
# run, warm cache (or cold: COLD=1), and prints each tool's median, its ratios and its peak memory per
# shape:
#   usr   /usr (many small folders)
#   flat  one folder of FLAT empty files (default 500000)
#   tree  the generated tree of scan-bench.sh (FILES files in about FOLDERS folders)
#   deep  a chain of DEEP folders (default 32000), one empty file in each
#
#   bench/shapes-bench.sh [SHAPE...]       default: usr flat tree deep
#
# Environment: QUOLMAR   the program (default: build/quolmar of this checkout)
#              BEFORE    an older build of the program: it runs as the tool "before", exactly like
#                        quolmar, in every round, so one run compares the two
#              RUNS      timed rounds (default 7), after one warm-up round
#              PEAK_RUNS runs after the rounds whose median peak memory is shown (default 3)
#              FLAT, FILES, FOLDERS, DEEP  sizes of the generated shapes; WORK  where they are built
#              (default /tmp)
#              NICE      a nice value every tool runs with (for example -19 as root, so that other
#                        work on the machine disturbs all of them less); default: none
#              COLD      1: every run starts from a cold cache, as a first scan after the machine
#                        started: the caches are dropped before each run (sync, then
#                        /proc/sys/vm/drop_caches), and the tool's own program and libraries are
#                        read back, so that only the scanned tree is cold. Needs root; otherwise
#                        the benchmark says so and measures warm.
# The floor is bench/floor.c, built here with the C compiler: the bare walk the kernel allows (threads
# that only list each folder and describe every entry once, no link followed, no mount crossed,
# no tree kept). It runs with 8, 16, 32 and 64 threads (floor8 ... floor64): a cold disk answers more
# reads at once than there are processors. The best of them is the floor of a shape, which the
# column "vs floor" compares every tool with.
# Each round runs every tool on every shape once, one after the other, so a change in the machine's
# load hits all of them alike; each round starts one tool further on, and what a run left to write
# goes to the disk before the next starts, so that no tool always follows the peers' heavy runs
# (right after them a run took about 5 % longer). Targets: every shape at most 1.3 x the floor warm,
# tree and usr at most 1.25 x cold; usr at most 0.8 x gdu; flat at most 0.5 x du and 40 MB; tree at
# most 0.5 x du, at most gdu and 64 MB; deep at most 0.7 x du, with a peak below ncdu's (the export
# writes one level there: the file of all levels of a chain holds every path whole, a gigabyte at
# this depth, and would measure the disk).
# The peers du (coreutils), ncdu, gdu, GNU time and a C compiler are installed from Debian when
# missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/trees.sh"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quolmar=${QUOLMAR:-$here/build/quolmar}
runs=${RUNS:-7}
peak_runs=${PEAK_RUNS:-3}
base=${WORK:-/tmp}
shapes=("$@")
((${#shapes[@]})) || shapes=(usr flat tree deep)
work=$(mktemp -d /tmp/quolmar-shapes-XXXXXX)
trap 'rm -rf "$work"' EXIT
before=${BEFORE:-}
set_cold_mode
[[ -x $quolmar ]] || { echo "quolmar: $quolmar not built"; exit 1; }
[[ -z $before || -x $before ]] || { echo "before: $before is no program"; exit 1; }

# The peers, GNU time and the compiler of the floor come from Debian when missing.
install_missing du:coreutils ncdu:ncdu gdu:gdu /usr/bin/time:time cc:gcc
floor=$work/floor
cc -O2 -pthread -o "$floor" "$here/bench/floor.c" || { echo "floor: bench/floor.c does not build"; exit 1; }

declare -A dirs
for shape in "${shapes[@]}"; do
    case $shape in
    usr) dirs[usr]=/usr ;;
    flat)
        dirs[flat]=$base/quolmar-bench-flat
        build_flat "${dirs[flat]}" "${FLAT:-500000}"
        ;;
    tree)
        dirs[tree]=$base/quolmar-bench-tree
        build_tree "${dirs[tree]}" "${FILES:-400000}" "${FOLDERS:-30000}"
        ;;
    deep)
        dirs[deep]=$base/quolmar-bench-deep-${DEEP:-32000}
        build_chain "${dirs[deep]}" "${DEEP:-32000}"
        ;;
    *) echo "unknown shape $shape (usr, flat, tree, deep)"; exit 2 ;;
    esac
done

export QUOLMAR_HOME="$work/home"
mkdir -p "$QUOLMAR_HOME"
tools=(quolmar)
[[ -n $before ]] && tools+=(before)
floors=(floor8 floor16 floor32 floor64)
tools+=("${floors[@]}" du ncdu gdu)
prefix=()
[[ -n ${NICE:-} ]] && prefix=(nice -n "$NICE")
command_of() { # tool dir shape
    printf '%s ' "${prefix[@]}"
    case $1 in
    quolmar) echo "$quolmar -s$([[ $3 == deep ]] && echo 1 || echo 0) -d1 $work/out.csv $2" ;;
    before) echo "$before -s$([[ $3 == deep ]] && echo 1 || echo 0) -d1 $work/before.csv $2" ;;
    floor*) echo "$floor -j ${1#floor} $2" ;;
    du) echo "du -s --apparent-size $2" ;;
    ncdu) echo "ncdu -0 -o $work/ncdu.json $2" ;;
    gdu) echo "gdu -n $2" ;;
    esac
}
available=()
for tool in "${tools[@]}"; do
    if [[ $tool == quolmar || $tool == before || $tool == floor* ]] || command -v "$tool" > /dev/null; then
        available+=("$tool")
    else
        echo "$tool: could not be installed, skipped"
    fi
done

# The files a tool's program is made of: its executable, the libraries it loads and, for ours, its
# language catalogues (the window's library beside it is never loaded by the export).
program_files() { # tool
    local program
    case $1 in
    quolmar) program=$quolmar ;;
    before) program=$before ;;
    floor*) program=$floor ;;
    *) program=$(command -v "$1") ;;
    esac
    echo "$program"
    [[ $1 == quolmar || $1 == before ]] && ls "$(dirname "$program")"/lang/*.lng 2> /dev/null
    ldd "$program" 2> /dev/null | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'
}
declare -A files_of
for tool in "${available[@]}"; do
    files_of[$tool]=$(program_files "$tool" | tr '\n' ' ')
done
# Cold: nothing of the tree in the caches, the tool's program read back as a started program has it.
chill() { # tool
    ((cold)) || return 0
    # shellcheck disable=SC2086 # the files, one a word
    drop_caches ${files_of[$1]}
}

time_once() { # tool command
    local start end
    chill "$1"
    sync
    start=$(date +%s%N)
    $2 > /dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

echo "rounds: $runs (after one warm-up round), $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)," \
    "$( ((cold)) && echo "cold cache (dropped before every run)" || echo "warm cache")"
declare -A times medians peaks
for shape in "${shapes[@]}"; do
    for tool in "${available[@]}"; do
        $(command_of "$tool" "${dirs[$shape]}" "$shape") > /dev/null 2>&1 || echo "$tool on $shape failed"
    done
done
for ((round = 0; round < runs; round++)); do
    for shape in "${shapes[@]}"; do
        for ((k = 0; k < ${#available[@]}; k++)); do
            tool=${available[(round + k) % ${#available[@]}]}
            times[$shape.$tool]+="$(time_once "$tool" "$(command_of "$tool" "${dirs[$shape]}" "$shape")") "
        done
    done
done
for shape in "${shapes[@]}"; do
    for tool in "${available[@]}"; do
        medians[$shape.$tool]=$(printf '%s\n' ${times[$shape.$tool]} | median)
        # The peak moves from run to run (from a cold cache by 3 MB on the tree): the median of a few.
        kbs=
        for ((k = 0; k < peak_runs; k++)); do
            chill "$tool"
            kbs+="$(/usr/bin/time -f "%M" $(command_of "$tool" "${dirs[$shape]}" "$shape") 2>&1 > /dev/null | tail -1) "
        done
        peaks[$shape.$tool]=$(printf '%s\n' $kbs | median)
    done
    # The floor of the shape: the best of the bare walk's thread counts.
    best=
    for tool in "${floors[@]}"; do
        m=${medians[$shape.$tool]}
        [[ -z $best ]] || ((m < best)) && best=$m
    done
    medians[$shape.floor]=$best
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
printf '\n%-5s %-8s %10s %8s %8s %8s %8s %10s' shape tool "median ms" "vs floor" "vs du" "vs ncdu" "vs gdu" "peak MiB"
[[ -n $before ]] && printf ' %10s' "vs before"
echo
for shape in "${shapes[@]}"; do
    for tool in "${available[@]}"; do
        m=${medians[$shape.$tool]}
        printf '%-5s %-8s %10s %8s %8s %8s %8s %10s' "$shape" "$tool" "$m" "$(ratio "$m" "${medians[$shape.floor]}")" \
            "$(ratio "$m" "${medians[$shape.du]:-0}")" "$(ratio "$m" "${medians[$shape.ncdu]:-0}")" \
            "$(ratio "$m" "${medians[$shape.gdu]:-0}")" "$(awk -v k="${peaks[$shape.$tool]}" 'BEGIN { printf "%.1f", k / 1024 }')"
        [[ -n $before ]] && printf ' %10s' "$(ratio "$m" "${medians[$shape.before]}")"
        echo
    done
done

echo
verdict() { if awk "BEGIN { exit !($1) }"; then echo met; else echo "NOT met"; fi; }
for shape in "${shapes[@]}"; do
    q=${medians[$shape.quolmar]}
    p=${peaks[$shape.quolmar]}
    d=${medians[$shape.du]:-0}
    g=${medians[$shape.gdu]:-0}
    if ((cold)); then
        case $shape in
        tree | usr) echo "$shape: quolmar <= 1.25 x floor (cold): $(verdict "$q <= 1.25 * ${medians[$shape.floor]}")" ;;
        esac
        continue # the peers' targets are warm ones
    fi
    echo "$shape: quolmar <= 1.3 x floor: $(verdict "$q <= 1.3 * ${medians[$shape.floor]}")"
    case $shape in
    usr) echo "usr:  quolmar <= 0.8 x gdu: $(verdict "$q <= 0.8 * $g")" ;;
    flat) echo "flat: quolmar <= 0.5 x du: $(verdict "$q <= 0.5 * $d"); peak <= 40 MB: $(verdict "$p <= 40960")" ;;
    tree) echo "tree: quolmar <= 0.5 x du: $(verdict "$q <= 0.5 * $d"); <= gdu: $(verdict "$q <= $g"); peak <= 64 MB: $(verdict "$p <= 65536")" ;;
    deep)
        n=${peaks[$shape.ncdu]:-0}
        echo "deep: quolmar <= 0.7 x du: $(verdict "$q <= 0.7 * $d"); peak < ncdu's: $(verdict "$p < $n")"
        ;;
    esac
done
