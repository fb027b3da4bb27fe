#!/usr/bin/env bash
# Times `VAduvad --demo N` at about 1,000,000 document lines on SQLite and on PostgreSQL (a private
# server started for the run), each against a baseline measured in the same run: the engine copying
# the same number of line rows server-side (INSERT INTO depotD ... SELECT ... FROM depotD, with the
# table's indexes, committed), i.e. that engine's raw insert speed. Prints seconds and ratios.
#
# Usage: bench/demo_generation.sh [BUILD_DIR]
#   DEMO_DOCUMENTS  documents to generate (default 202000, about 1,000,000 lines)
#   RUNS            runs per engine (default 1; with more, the median is printed too)
#   ENGINES         "sqlite postgres" (default) or one of them
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
docs=${DEMO_DOCUMENTS:-202000}
runs=${RUNS:-1}
engines=${ENGINES:-"sqlite postgres"}
bin=$build/bin

cmake --build "$build" --target VAduvad tarvo-bench-copy --parallel 2 >/dev/null

work=$(mktemp -d /tmp/tarvo-bench.XXXXXX)
pgdir=$(mktemp -d /tmp/tarvo-bench-pg.XXXXXX) # its own folder: the server's user must reach it
cleanup() {
  if [ -f "$pgdir/port" ]; then "$root/scripts/pg-stop" "$pgdir" >/dev/null 2>&1 || true; fi
  rm -rf "$work" "$pgdir"
}
trap cleanup EXIT

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One engine: generate, count the lines, copy as many, report.
bench_engine() {
  local engine=$1; shift
  local conn=("$@")
  local gens=() bases=() ratios=()
  for run in $(seq "$runs"); do
    local t0 t1 lines gen base
    t0=$(now)
    "$bin/VAduvad" --config "$work/none.ini" "${conn[@]}" --replace --demo "$docs" --seed 1 \
      --end-date 2024-06-30 >"$work/out.txt" 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
    t1=$(now)
    gen=$(seconds "$t0" "$t1")
    lines=$(grep -o '明细 [0-9]* 行' "$work/out.txt" | grep -o '[0-9]*')
    base=$("$bin/tarvo-bench-copy" "${conn[@]}" --rows "$lines")
    ratio=$(awk -v g="$gen" -v b="$base" 'BEGIN { printf "%.2f", g / b }')
    printf '%-9s run %d: %s documents, %s lines: generation %7.2f s, baseline copy %7.2f s, ratio %s\n' \
      "$engine" "$run" "$docs" "$lines" "$gen" "$base" "$ratio"
    gens+=("$gen"); bases+=("$base"); ratios+=("$ratio")
  done
  if [ "$runs" -gt 1 ]; then
    printf '%-9s median: generation %s s, baseline copy %s s, ratio %s\n' "$engine" \
      "$(printf '%s\n' "${gens[@]}" | median)" "$(printf '%s\n' "${bases[@]}" | median)" \
      "$(printf '%s\n' "${ratios[@]}" | median)"
  fi
}

for engine in $engines; do
  case $engine in
    sqlite)
      bench_engine sqlite --driver sqlite --database "$work/bench.db"
      ;;
    postgres)
      pg=$("$root/scripts/pg-start" "$pgdir")
      port=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' <<<"$pg")
      TARVO_DB_PASSWORD=$(sed -n 's/.*password=\([^ ]*\).*/\1/p' <<<"$pg")
      export TARVO_DB_PASSWORD
      bench_engine postgres --driver postgres --server 127.0.0.1 --port "$port" --user postgres \
        --database tarvo_bench
      ;;
    *) echo "unknown engine: $engine" >&2; exit 2 ;;
  esac
done
