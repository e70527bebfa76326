#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, address and undefined-behaviour sanitizers, core only)
# into build-fuzz/ and runs each for SECONDS seconds (default 20), QUOLMAR_FUZZ_JOBS at a time
# (default: one per core). Fails when a target finds anything: a crash, a sanitizer report, a
# broken property, an input slower than 10 s or a leak. The input that found it is kept in
# build-fuzz/findings/, the target's output in build-fuzz/logs/, new inputs in build-fuzz/corpus/.
# QUOLMAR_FUZZ_SEED=N gives every target that random seed, so a run tries the same inputs again.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
export QUOLMAR_EXTRA_PACKAGES=${QUOLMAR_EXTRA_PACKAGES:-scripts/packages-ci.txt}
scripts/setup.sh build-fuzz -DQUOLMAR_GUI=OFF -DQUOLMAR_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-16

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in fuzz/*.cpp; do
    targets+=("$(basename "$f" .cpp)")
  done
fi
jobs=${QUOLMAR_FUZZ_JOBS:-$(nproc)}
out=build-fuzz
mkdir -p "$out/corpus" "$out/findings" "$out/logs"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
if command -v llvm-symbolizer-16 >/dev/null; then
  export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-16)}
fi

# Seeds: the target's own, and for the catalogue reader the catalogues of the program and tests.
seeds_of() {
  echo "fuzz/seeds/$1"
  [[ $1 == Translation ]] && echo lang tests/support/lang
  return 0
}

run_target() {
  local t=$1
  mkdir -p "$out/corpus/$t"
  local rc=0
  # shellcheck disable=SC2046
  "$out/fuzz/$t" -max_total_time="$seconds" ${QUOLMAR_FUZZ_SEED:+-seed="$QUOLMAR_FUZZ_SEED"} -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/findings/$t-" "$out/corpus/$t" \
    $(seeds_of "$t") >"$out/logs/$t.log" 2>&1 || rc=$?
  echo "$rc" >"$out/logs/$t.rc"
}

echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time${QUOLMAR_FUZZ_SEED:+, seed $QUOLMAR_FUZZ_SEED}"
running=0
for t in "${targets[@]}"; do
  [[ -x $out/fuzz/$t ]] || { echo "no fuzz target $t" >&2; exit 2; }
  rm -f "$out/logs/$t.rc"
  run_target "$t" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
for t in "${targets[@]}"; do
  rc=$(cat "$out/logs/$t.rc" 2>/dev/null || echo 99)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -1)
  if [[ $rc == 0 ]]; then
    printf '%-16s %12s runs  ok\n' "$t" "${runs:-?}"
  else
    failed=$((failed + 1))
    printf '%-16s %12s runs  FOUND SOMETHING (exit %s), see %s\n' "$t" "${runs:-?}" "$rc" "$out/logs/$t.log"
    grep -E -A30 'ERROR: |runtime error|property broken|ALARM|Test unit written' "$out/logs/$t.log" | head -60 || true
  fi
done
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
((failed == 0))
