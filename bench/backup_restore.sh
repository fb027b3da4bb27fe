#!/usr/bin/env bash
# Times `tarvo-cli backup` and `tarvo-cli restore` of a demo database on SQLite and on PostgreSQL
# (a private server started for the run), each against a baseline measured in the same run: for
# SQLite a plain copy of the closed database file (cp), for PostgreSQL pg_dump -Fc on its own and
# pg_restore into a new empty database. Prints the line count, seconds and ratios.
#
# Usage: bench/backup_restore.sh [BUILD_DIR]
#   DEMO_DOCUMENTS  documents to generate (default 202000, about 1,000,000 lines)
#   ENGINES         "sqlite postgres" (default) or one of them
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
docs=${DEMO_DOCUMENTS:-202000}
engines=${ENGINES:-"sqlite postgres"}
bin=$build/bin
# tarvo-cli runs as operator 000 (empty password in a new database); a restore asks for the restore
# password, which a Config.ini without [config] RestorePass keeps at its default.
export TARVO_RESTORE_PASSWORD=${TARVO_RESTORE_PASSWORD-739264}

cmake --build "$build" --target VAduvad tarvo-cli --parallel 2 >/dev/null

work=$(mktemp -d /tmp/tarvo-bench.XXXXXX)
pgdir=$(mktemp -d /tmp/tarvo-bench-pg.XXXXXX)
cleanup() {
  if [ -f "$pgdir/port" ]; then "$root/scripts/pg-stop" "$pgdir" >/dev/null 2>&1 || true; fi
  rm -rf "$work" "$pgdir"
}
trap cleanup EXIT

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
timed() { local t0; t0=$(now); "$@" >"$work/last.txt" 2>&1 || { cat "$work/last.txt" >&2; exit 1; }; seconds "$t0" "$(now)"; }

generate() {
  "$bin/VAduvad" --config "$work/none.ini" "$@" --replace --demo "$docs" --seed 1 --end-date 2024-06-30 \
    >"$work/out.txt" 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
  grep -o '明细 [0-9]* 行' "$work/out.txt" | grep -o '[0-9]*'
}

report() { # engine lines size backup base_backup restore base_restore
  printf '%-9s %s documents, %s lines, backup %s MB: backup %6s s (baseline %6s s, ratio %s); restore %6s s (baseline %6s s, ratio %s)\n' \
    "$1" "$docs" "$2" "$3" "$4" "$5" "$(ratio "$4" "$5")" "$6" "$7" "$(ratio "$6" "$7")"
}

for engine in $engines; do
  rm -rf "$work/bak"; mkdir -p "$work/bak"
  case $engine in
    sqlite)
      lines=$(generate --driver sqlite --database "$work/bench.db")
      printf '[DBconn]\ndriver=sqlite\nDatabase=%s\n' "$work/bench.db" >"$work/Config.ini"
      cli=("$bin/tarvo-cli" --config "$work/Config.ini")
      backup=$(timed "${cli[@]}" backup --dir "$work/bak")
      file=$(ls "$work"/bak/dp*.back)
      base_backup=$(timed cp "$work/bench.db" "$work/plain-copy.db")
      restore=$(timed "${cli[@]}" restore "$file" --yes)
      base_restore=$(timed cp "$file" "$work/plain-restore.db")
      ;;
    postgres)
      pg=$("$root/scripts/pg-start" "$pgdir")
      port=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' <<<"$pg")
      TARVO_DB_PASSWORD=$(sed -n 's/.*password=\([^ ]*\).*/\1/p' <<<"$pg")
      export TARVO_DB_PASSWORD PGPASSWORD=$TARVO_DB_PASSWORD
      lines=$(generate --driver postgres --server 127.0.0.1 --port "$port" --user postgres --database tarvo_bench)
      printf '[DBconn]\ndriver=postgres\nserver=127.0.0.1\nport=%s\nuser=postgres\nDatabase=tarvo_bench\n' "$port" >"$work/Config.ini"
      cli=("$bin/tarvo-cli" --config "$work/Config.ini")
      conn=(-h 127.0.0.1 -p "$port" -U postgres --no-password)
      backup=$(timed "${cli[@]}" backup --dir "$work/bak")
      file=$(ls "$work"/bak/dp*.back)
      base_backup=$(timed pg_dump -Fc -f "$work/plain.dump" "${conn[@]}" tarvo_bench)
      restore=$(timed "${cli[@]}" restore "$file" --yes)
      createdb "${conn[@]}" tarvo_plain
      base_restore=$(timed pg_restore --single-transaction --no-owner -d tarvo_plain "${conn[@]}" "$work/plain.dump")
      ;;
    *) echo "unknown engine: $engine" >&2; exit 2 ;;
  esac
  size=$(du -m "$file" | cut -f1)
  report "$engine" "$lines" "$size" "$backup" "$base_backup" "$restore" "$base_restore"
done
