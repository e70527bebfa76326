#!/usr/bin/env bash
# Times the window's scan against QDirStat under a virtual X server, warm cache, and prints each
# program's median and memory per shape with the ratios to QDirStat:
#   idle  started without a folder: resident memory once the window is up and has settled
#         (SETTLE seconds). QDirStat shows its folder-choosing dialog when started without a
#         folder; it is measured with that dialog open, as it is.
#   empty an empty folder: the window's own start, with nothing to scan
#   tree  the generated tree of scan-bench.sh and shapes-bench.sh (FILES files in about FOLDERS
#         folders), built once in WORK and shared with them
#   usr   /usr
#   wide  /usr/share/doc: a root of more than a thousand small folders, which the tree shows
#         while they are read
#
#   bench/window-bench.sh [SHAPE...]       default: idle empty tree usr wide
#
# The floor (bench/floor.c, built here: the bare walk the kernel allows) is timed on tree and usr
# in the same rounds. Target: the scan of tree at most 1.3 x (the floor's time on tree + our time
# on empty).
#
# Environment: QUOLMAR   the program (default: build/quolmar of this checkout)
#              BEFORE    an older build of ours (for example /work/before/quolmar, its window
#                        library and lang/ beside it), run exactly like quolmar as program
#                        "before", with its own ratios; default: none
#              RUNS      counted rounds (default 5), after one warm-up round
#              FILES, FOLDERS  size of the generated tree (default 400000, 30000); WORK where it is
#                        built (default /tmp)
#              SETTLE    seconds an idle window is left before its memory is read (default 3)
#              TIMEOUT   longest wait for a scan's end in seconds (default 600)
#              POLL      seconds between looks at the logs (default 0.02)
#              NICE      a nice value every program runs with; default: none
#              COLD      1: every run starts from a cold cache, as a first scan after the machine
#                        started: the caches are dropped before each run (sync, then
#                        /proc/sys/vm/drop_caches) and the program's own files (its executable,
#                        libraries and, for ours, the window's libraries and catalogues) read back,
#                        so that mostly the scanned folder is cold. Needs root; otherwise the
#                        benchmark says so and measures warm. The floor runs cold too (with 64
#                        threads, as a cold disk answers more reads at once than there are
#                        processors).
#
# For tree, usr and wide each program gets the folder on its command line. The time runs from the launch
# to the moment the line that ends the scan appears in the program's own log:
#   quolmar   $QUOLMAR_HOME/Quolmar.log, the total size line written last by a full scan,
#             "12/13/26 02:02:35 - File size: 127.44 MB (133,626,254 Bytes)" (in the program's
#             language; its stamp has whole seconds only, hence the polling)
#   qdirstat  /tmp/qdirstat-USER/qdirstat.log (one file per user, started afresh by each launch,
#             each line carrying the process id),
#             "... [PID] <Info> MainWindow.cpp:495 readingFinished():  Reading finished after 1.592 sec"
# Memory is VmHWM of the process (the peak resident set) read right after that line showed; then
# the program is killed (SIGKILL: nothing of its shutdown is measured, nothing waits for a user).
# Every run gets fresh HOME, XDG folders and QUOLMAR_HOME, so no earlier run's settings, logs or
# instance lock change it (our window hands its folder over to a running instance that shares the
# runtime folder and ends); the C.UTF-8 locale for both. Each round runs every program on every
# shape once, one after the other, so a change in the machine's load hits all of them alike. A run
# that goes wrong (the program ends early, no end within TIMEOUT) is told with the program's exit
# status and output and left out of the medians.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/trees.sh"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quolmar=${QUOLMAR:-$here/build/quolmar}
before=${BEFORE:-}
runs=${RUNS:-5}
base=${WORK:-/tmp}
settle=${SETTLE:-3}
timeout=${TIMEOUT:-600}
poll=${POLL:-0.02}
shapes=("$@")
((${#shapes[@]})) || shapes=(idle empty tree usr wide)
[[ -x $quolmar ]] || { echo "quolmar: $quolmar not built"; exit 1; }
set_cold_mode
[[ -z $before || -x $before ]] || { echo "before: $before not found"; exit 1; }
for shape in "${shapes[@]}"; do
    case $shape in
    idle | empty | tree | usr | wide) ;;
    *) echo "unknown shape $shape (idle, empty, tree, usr, wide)"; exit 2 ;;
    esac
done

# QDirStat, the virtual X server and the compiler of the floor from Debian when missing.
install_missing qdirstat:qdirstat xvfb-run:xvfb xauth:xauth cc:gcc

# Always a virtual X server of its own, also on a desktop: the same screen for every run.
if [[ -z ${QUOLMAR_WINDOW_BENCH_X:-} ]]; then
    export QUOLMAR_WINDOW_BENCH_X=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
unset QT_QPA_PLATFORM LANGUAGE

work=$(mktemp -d /tmp/quolmar-window-XXXXXX)
pid=
trap 'if [[ -n $pid ]]; then kill -KILL "$pid" 2> /dev/null || true; fi; rm -rf "$work"' EXIT
floor=$work/floor
cc -O2 -pthread -o "$floor" "$here/bench/floor.c" || { echo "floor: bench/floor.c does not build"; exit 1; }

declare -A dirs
for shape in "${shapes[@]}"; do
    case $shape in
    idle) dirs[idle]= ;;
    empty)
        dirs[empty]=$work/empty
        mkdir -p "${dirs[empty]}"
        ;;
    tree)
        dirs[tree]=$base/quolmar-bench-tree
        build_tree "${dirs[tree]}" "${FILES:-400000}" "${FOLDERS:-30000}"
        ;;
    usr) dirs[usr]=/usr ;;
    wide) dirs[wide]=/usr/share/doc ;;
    esac
done

programs=(quolmar)
[[ -n $before ]] && programs+=(before)
programs+=(qdirstat)
prefix=()
[[ -n ${NICE:-} ]] && prefix=(nice -n "$NICE")

# The files a program is made of: its executable and the libraries it loads; for ours the window's
# libraries beside it and the catalogues too.
program_files() { # program
    local -a files
    case $1 in
    quolmar | before)
        local exe=$quolmar
        [[ $1 == before ]] && exe=$before
        files=("$exe" "$(dirname "$exe")"/libquolmar_window.so "$(dirname "$exe")"/libvexdal.so
            "$(dirname "$exe")"/lang/*.lng)
        ;;
    qdirstat) files=("$(command -v qdirstat)") ;;
    floor) files=("$floor") ;;
    esac
    printf '%s\n' "${files[@]}"
    local f
    for f in "${files[@]}"; do
        ldd "$f" 2> /dev/null | awk '$2 == "=>" && $3 ~ /^\// { print $3 }' || true
    done | sort -u
}
declare -A files_of
for program in "${programs[@]}" floor; do
    files_of[$program]=$(program_files "$program" | tr '\n' ' ')
done
# Cold: nothing of the folders in the caches, the program's own files read back.
chill() { # program
    ((cold)) || return 0
    # shellcheck disable=SC2086 # the files, one a word
    drop_caches ${files_of[$1]}
}
qdirstat_log=/tmp/qdirstat-$(id -un)/qdirstat.log

# The starts of the line that ends our scan, in every language the program has a catalogue for,
# and the built-in German one, after the stamp: " - File size: ", " - Dateigröße: ", ...
end_texts() { # program
    {
        printf '%s\n' "Dateigröße: "
        sed -n 's/^3776,"\(.*\)%1.*/\1/p' "$(dirname "$1")"/lang/*.lng 2> /dev/null || true
    } | grep -v '^$' | sort -u | sed 's/^/ - /'
}
declare -A end_patterns
end_patterns[quolmar]=$(end_texts "$quolmar")
[[ -n $before ]] && end_patterns[before]=$(end_texts "$before")

now_ms() { # the wall clock in ms, into $now, without a process
    local t=${EPOCHREALTIME/[.,]/}
    now=$((t / 1000))
}

# Starts a program in a fresh home: sets pid, started (ms) and run (its folder).
launch() { # program folder-or-empty
    local -a cmd
    case $1 in
    quolmar) cmd=("$quolmar") ;;
    before) cmd=("$before") ;;
    qdirstat) cmd=(qdirstat) ;;
    esac
    [[ -n $2 ]] && cmd+=("$2")
    run=$(mktemp -d "$work/run-XXXXXX")
    mkdir -p "$run/home" "$run/runtime" "$run/quolmar"
    chmod 700 "$run/runtime"
    now_ms
    started=$now
    (
        export HOME=$run/home XDG_CONFIG_HOME=$run/home/.config XDG_CACHE_HOME=$run/home/.cache \
            XDG_DATA_HOME=$run/home/.local/share XDG_STATE_HOME=$run/home/.local/state \
            XDG_RUNTIME_DIR=$run/runtime QUOLMAR_HOME=$run/quolmar LC_ALL=C.UTF-8 LANG=C.UTF-8
        exec "${prefix[@]}" "${cmd[@]}"
    ) > "$run/output" 2>&1 &
    pid=$!
}

scan_ended() { # program
    case $1 in
    qdirstat) grep -q -E "\[$pid\] .*Reading finished after" "$qdirstat_log" 2> /dev/null ;;
    *) grep -q -F -e "${end_patterns[$1]}" "$run/quolmar/Quolmar.log" 2> /dev/null ;;
    esac
}

# Waits for the end of the scan: sets ended (ms). Fails when the program ended first (a hand-over
# to another instance, a crash) or took longer than TIMEOUT.
wait_for_end() { # program
    local deadline=$((started + timeout * 1000))
    while :; do
        if scan_ended "$1"; then
            now_ms
            ended=$now
            return 0
        fi
        kill -0 "$pid" 2> /dev/null || { why="$1 ended before its scan did"; return 1; }
        now_ms
        ((now < deadline)) || { why="$1: no end of the scan after $timeout s"; return 1; }
        sleep "$poll"
    done
}

memory_of() { # field of /proc/PID/status (VmHWM, VmRSS), in kB, into $kb
    local key value rest
    kb=0
    while read -r key value rest; do
        [[ $key == "$1:" ]] && kb=$value
    done < "/proc/$pid/status" 2> /dev/null || true
}

finish() {
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    pid=
    rm -rf "$run"
}

# A run that went wrong: tells why, with the program's exit status and output, and leaves it out.
failed() { # why
    local status="still running"
    if ! kill -0 "$pid" 2> /dev/null; then
        wait "$pid" && status="exit status 0" || status="exit status $?"
    fi
    echo "$1 (round $round, $status); its output:" >&2
    sed 's/^/    /' "$run/output" >&2
    finish
}

# One run: appends the time (ms) and memory (kB) to times/mems unless it is the warm-up.
declare -A times mems
run_once() { # program shape counted
    local program=$1 shape=$2 counted=$3
    [[ $shape == tree || $shape == usr || $shape == wide ]] && chill "$program"
    launch "$program" "${dirs[$shape]}"
    if [[ $shape == idle ]]; then
        sleep "$settle"
        memory_of VmRSS
        if ((kb == 0)); then
            failed "$program ended while idle"
            return
        fi
        ((counted)) && mems[$shape.$program]+="$kb "
    else
        if ! wait_for_end "$program"; then
            failed "$why"
            return
        fi
        memory_of VmHWM
        if ((kb == 0)); then
            failed "$program ended right after its scan"
            return
        fi
        if ((counted)); then
            times[$shape.$program]+="$((ended - started)) "
            mems[$shape.$program]+="$kb "
        fi
    fi
    finish
}

# The floor on a shape with folders: appends its time (ms) to times unless it is the warm-up.
time_floor() { # shape counted
    local start threads=()
    ((cold)) && threads=(-j 64)
    chill floor
    now_ms
    start=$now
    "${prefix[@]}" "$floor" "${threads[@]}" "${dirs[$1]}" > /dev/null
    now_ms
    if (($2)); then times[$1.floor]+="$((now - start)) "; fi
}

median() { # of the numbers on stdin; nothing when there are none
    sort -n | awk 'NF { v[++n] = $1 } END { if (!n) exit; if (n % 2) print v[(n + 1) / 2]; else print int((v[n / 2] + v[n / 2 + 1]) / 2) }'
}

echo "rounds: $runs (after one warm-up round), $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)," \
    "$( ((cold)) && echo "cold cache (dropped before every run)" || echo "warm cache")"
for ((round = 0; round <= runs; round++)); do
    for shape in "${shapes[@]}"; do
        for program in "${programs[@]}"; do
            run_once "$program" "$shape" "$((round > 0))"
        done
        if [[ $shape == tree || $shape == usr ]]; then time_floor "$shape" "$((round > 0))"; fi
    done
done

declare -A mtime mmem
for shape in "${shapes[@]}"; do
    mtime[$shape.floor]=$(printf '%s\n' ${times[$shape.floor]:-} | median)
    for program in "${programs[@]}"; do
        mtime[$shape.$program]=$(printf '%s\n' ${times[$shape.$program]:-} | median)
        mmem[$shape.$program]=$(printf '%s\n' ${mems[$shape.$program]:-} | median)
    done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b <= 0) print "-"; else printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { if (k == "") print "-"; else printf "%.1f", k / 1024 }'; }
header=(shape program "median ms" "vs qdirstat" "memory MiB" "vs qdirstat")
format='%-5s %-9s %10s %12s %11s %12s'
if [[ -n $before ]]; then
    header+=("time vs before" "memory vs before")
    format+=' %15s %17s'
fi
echo
echo "memory: idle the resident set after $settle s, tree, usr and wide the peak at the scan's end"
printf "$format\n" "${header[@]}"
for shape in "${shapes[@]}"; do
    for program in "${programs[@]}"; do
        t=${mtime[$shape.$program]}
        m=${mmem[$shape.$program]}
        row=("$shape" "$program" "${t:--}" "$(ratio "$t" "${mtime[$shape.qdirstat]}")" "$(mib "$m")"
            "$(ratio "$m" "${mmem[$shape.qdirstat]}")")
        [[ -n $before ]] && row+=("$(ratio "$t" "${mtime[$shape.before]}")" "$(ratio "$m" "${mmem[$shape.before]}")")
        printf "$format\n" "${row[@]}"
    done
    if [[ -n ${mtime[$shape.floor]} ]]; then
        printf "$format\n" "$shape" floor "${mtime[$shape.floor]}" \
            "$(ratio "${mtime[$shape.floor]}" "${mtime[$shape.qdirstat]}")" - -
    fi
done

verdict() { if awk "BEGIN { exit !($1) }"; then echo met; else echo "NOT met"; fi; }
if [[ -n ${mtime[tree.quolmar]:-} && -n ${mtime[tree.floor]:-} && -n ${mtime[empty.quolmar]:-} ]]; then
    echo
    echo "tree: quolmar <= 1.3 x (floor on tree + quolmar on empty):" \
        "$(verdict "${mtime[tree.quolmar]} <= 1.3 * (${mtime[tree.floor]} + ${mtime[empty.quolmar]})")"
fi
