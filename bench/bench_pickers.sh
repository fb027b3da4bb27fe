#!/usr/bin/env bash
# Runs bench_pickers on a demo database made by VAduvad on SQLite and on PostgreSQL (a private server
# started for the run).
#
# Usage: bench/bench_pickers.sh [BUILD_DIR]
#   DEMO_DOCUMENTS  documents to generate (default 202000, about 1,000,000 lines)
#   ROUNDS          timed runs per case (default 5)
#   ENGINES         "sqlite postgres" (default) or one of them
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
docs=${DEMO_DOCUMENTS:-202000}
rounds=${ROUNDS:-5}
engines=${ENGINES:-"sqlite postgres"}
bin=$build/bin

cmake --build "$build" --target VAduvad bench_pickers --parallel 2 >/dev/null

work=$(mktemp -d /tmp/tarvo-bench.XXXXXX)
pgdir=$(mktemp -d /tmp/tarvo-bench-pg.XXXXXX)
cleanup() {
  if [ -f "$pgdir/port" ]; then "$root/scripts/pg-stop" "$pgdir" >/dev/null 2>&1 || true; fi
  rm -rf "$work" "$pgdir"
}
trap cleanup EXIT

for engine in $engines; do
  case $engine in
    sqlite)
      "$bin/VAduvad" --config "$work/none.ini" --driver sqlite --database "$work/bench.db" --replace --init \
        --demo "$docs" --seed 1 --end-date 2024-06-30 >/dev/null
      "$bin/bench_pickers" --engine sqlite --database "$work/bench.db" --rounds "$rounds"
      ;;
    postgres)
      TARVO_TEST_PG=$("$root/scripts/pg-start" "$pgdir")
      export TARVO_TEST_PG
      port=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' <<<"$TARVO_TEST_PG")
      TARVO_DB_PASSWORD=$(sed -n 's/.*password=\([^ ]*\).*/\1/p' <<<"$TARVO_TEST_PG")
      export TARVO_DB_PASSWORD
      "$bin/VAduvad" --config "$work/none.ini" --driver postgres --server 127.0.0.1 --port "$port" --user postgres \
        --database tarvo_bench --replace --init --demo "$docs" --seed 1 --end-date 2024-06-30 >/dev/null
      "$bin/bench_pickers" --engine postgres --database tarvo_bench --rounds "$rounds"
      ;;
    *) echo "unknown engine: $engine" >&2; exit 2 ;;
  esac
done
