#!/usr/bin/env bash
# Times `tarvo-cli backup` and `tarvo-cli restore` of a demo database on SQLite and on PostgreSQL
# (a private server started for the run), each against a baseline measured in the same run: for
# SQLite a plain copy of the closed database file (cp), for PostgreSQL pg_dump -Fc on its own and
# pg_restore into a new empty database. Prints the line count, seconds and ratios.
#
# Usage: bench/backup_restore.sh [BUILD_DIR]
#   DEMO_DOCUMENTS  documents to generate (default 202000, about 1,000,000 lines)
#   ENGINES         "sqlite postgres" (default) or one of them
#   SKIP_BUILD      set: use the programs as they are in BUILD_DIR
#   SQLITE_SOURCE   an existing SQLite demo database to use instead of generating one: it is
#                   copied (never written) and the copy upgraded; when it is of an older schema
#                   version, restoring a copy of it as it is (an older backup, upgraded while it is
#                   restored) is timed as well
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
docs=${DEMO_DOCUMENTS:-202000}
engines=${ENGINES:-"sqlite postgres"}
bin=$build/bin
# tarvo-cli runs as operator 000 (empty password in a new database); a restore asks for the restore
# password, which a Config.ini without [config] RestorePass keeps at its default.
export TARVO_RESTORE_PASSWORD=${TARVO_RESTORE_PASSWORD-739264}

[ -n "${SKIP_BUILD:-}" ] || cmake --build "$build" --target VAduvad tarvo-cli --parallel 2 >/dev/null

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

sqlite_scalar() { python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])' "$1" "$2"; }

# A workstation saving every 0.2 s beside the restore, with the program's busy timeout (10 s): prints
# the longest it waited for the write lock and how many saves failed past the timeout.
probe_writer() {
  python3 - "$1" "$2" <<'PY' &
import sqlite3, sys, time
db, stop = sys.argv[1], sys.argv[2]
longest, failed = 0.0, 0
import os
while not os.path.exists(stop):
    c = sqlite3.connect(db, timeout=10, isolation_level=None)
    t0 = time.monotonic()
    try:
        c.execute("BEGIN IMMEDIATE")
        c.execute("COMMIT")
    except sqlite3.OperationalError:
        failed += 1
    longest = max(longest, time.monotonic() - t0)
    c.close()
    time.sleep(0.2)
print(f"{longest:.2f} {failed}")
PY
}

report() { # engine lines size backup base_backup restore base_restore
  printf '%-9s %s documents, %s lines, backup %s MB: backup %6s s (baseline %6s s, ratio %s); restore %6s s (baseline %6s s, ratio %s)\n' \
    "$1" "$docs" "$2" "$3" "$4" "$5" "$(ratio "$4" "$5")" "$6" "$7" "$(ratio "$6" "$7")"
}

for engine in $engines; do
  rm -rf "$work/bak"; mkdir -p "$work/bak"
  case $engine in
    sqlite)
      printf '[DBconn]\ndriver=sqlite\nDatabase=%s\n' "$work/bench.db" >"$work/Config.ini"
      cli=("$bin/tarvo-cli" --config "$work/Config.ini")
      if [ -n "${SQLITE_SOURCE:-}" ]; then
        cp "$SQLITE_SOURCE" "$work/bench.db"
        cp "$SQLITE_SOURCE" "$work/older.back"
        chmod u+w "$work/bench.db" "$work/older.back"
        "$bin/VAduvad" --config "$work/Config.ini" --upgrade >"$work/out.txt" 2>&1 || { cat "$work/out.txt" >&2; exit 1; }
        lines=$(sqlite_scalar "$work/bench.db" "SELECT (SELECT COUNT(*) FROM depotD) + (SELECT COUNT(*) FROM ddDepotD) + (SELECT COUNT(*) FROM cashPayD)")
        docs=$(sqlite_scalar "$work/bench.db" "SELECT (SELECT COUNT(*) FROM depotM) + (SELECT COUNT(*) FROM ddDepotM) + (SELECT COUNT(*) FROM cashPayM)")
      else
        lines=$(generate --driver sqlite --database "$work/bench.db")
      fi
      backup=$(timed "${cli[@]}" backup --dir "$work/bak")
      file=$(ls "$work"/bak/dp*.back)
      base_backup=$(timed cp "$work/bench.db" "$work/plain-copy.db")
      rm -f "$work/stop"
      probe_writer "$work/bench.db" "$work/stop" >"$work/probe.txt"
      restore=$(timed "${cli[@]}" restore "$file" --yes)
      touch "$work/stop"; wait
      read -r waited failed <"$work/probe.txt"
      base_restore=$(timed cp "$file" "$work/plain-restore.db")
      printf '%-9s a workstation saving beside the restore waited at most %s s for the lock; %s saves failed\n' \
        "$engine" "$waited" "$failed"
      if [ -n "${SQLITE_SOURCE:-}" ]; then
        from=$(sqlite_scalar "$work/older.back" "SELECT MAX(F_Version) FROM tarvo_schema")
        to=$(sqlite_scalar "$work/bench.db" "SELECT MAX(F_Version) FROM tarvo_schema")
        if [ "$from" -lt "$to" ]; then
          older=$(timed "${cli[@]}" restore "$work/older.back" --yes)
          base_older=$(timed cp "$work/older.back" "$work/plain-older.db")
          printf '%-9s a backup of schema version %s restored into version %s: %6s s (baseline %6s s, ratio %s)\n' \
            "$engine" "$from" "$to" "$older" "$base_older" "$(ratio "$older" "$base_older")"
        fi
      fi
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
