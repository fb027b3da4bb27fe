#!/usr/bin/env bash
# Runs bench_reports on a demo database made by VAduvad on SQLite and on PostgreSQL (a private
# server started for the run), then the peak memory of tarvo-cli on the largest result.
#
# Usage: bench/bench_reports.sh [BUILD_DIR]
#   DEMO_DOCUMENTS  documents to generate (default 100000, about 500,000 lines; 202000 for 1M)
#   ROUNDS          timed runs per case (default 3)
#   ENGINES         "sqlite postgres" (default) or one of them
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
docs=${DEMO_DOCUMENTS:-100000}
rounds=${ROUNDS:-3}
engines=${ENGINES:-"sqlite postgres"}
bin=$build/bin

cmake --build "$build" --target VAduvad tarvo-cli bench_reports --parallel 2 >/dev/null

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
      "$bin/bench_reports" --engine sqlite --database "$work/bench.db" --rounds "$rounds"
      printf '[DBconn]\ndriver=sqlite\nDatabase=%s\n' "$work/bench.db" >"$work/Config.ini"
      ;;
    postgres)
      TARVO_TEST_PG=$("$root/scripts/pg-start" "$pgdir")
      export TARVO_TEST_PG
      port=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' <<<"$TARVO_TEST_PG")
      TARVO_DB_PASSWORD=$(sed -n 's/.*password=\([^ ]*\).*/\1/p' <<<"$TARVO_TEST_PG")
      export TARVO_DB_PASSWORD
      "$bin/VAduvad" --config "$work/none.ini" --driver postgres --server 127.0.0.1 --port "$port" --user postgres \
        --database tarvo_bench --replace --init --demo "$docs" --seed 1 --end-date 2024-06-30 >/dev/null
      "$bin/bench_reports" --engine postgres --database tarvo_bench --rounds "$rounds"
      printf '[DBconn]\ndriver=postgres\nserver=127.0.0.1\nport=%s\nuser=postgres\nDatabase=tarvo_bench\n' \
        "$port" >"$work/Config.ini"
      ;;
    *) echo "unknown engine: $engine" >&2; exit 2 ;;
  esac
  # The largest result: every line of every sales document, as JSON.
  /usr/bin/time -f "$engine: tarvo-cli report xiaoshoudetail (all dates, json): %e s, peak %M KB" \
    "$bin/tarvo-cli" --config "$work/Config.ini" report xiaoshoudetail --format json --out "$work/out.json"
done
