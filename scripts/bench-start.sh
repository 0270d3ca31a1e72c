#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up with a large alert archive: the time from exec to the headless program's
# "listening" line, over ROUNDS runs each with a fresh copy of an archive of ROWS rows, all
# received today (today's counts read them all), in the current schema, in the one before the
# search index (which the migration builds with the roll-up) and in the first one (whose
# indexes it builds too); then whether an alert sent during the migration was archived behind
# it. Uses the ci build (PROGRAM, SIM override it).
# usage: scripts/bench-start.sh [ROWS=1000000] [ROUNDS=5]
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/lib/session.sh
source scripts/lib/bench.sh
bench_args rows=1000000 rounds=5 -- "$@"

private_work

# Ends the program; $pid lets the exit trap end it if the script stops first.
stop_bench() {
  kill -TERM "$bench_pid"
  wait "$bench_pid"
  pid=
}

headless_user "$work/make"
made=$XDG_STATE_HOME/torvane-alert/archive/alerts.sqlite3
start_headless_bench
pid=$bench_pid
stop_bench
day=$(date -d 'today 00:00' +%s)
span=$(($(date +%s) - day + 1))
sqlite3 "$made" "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $rows - 1)
INSERT INTO alerts(received_unix, received, router_time, kind, name, action, severity, source, destination, router,
                   sid, attack_type, withheld, count, during_block)
SELECT $day + i % $span, strftime('%Y-%m-%d %H:%M:%S', $day + i % $span, 'unixepoch', 'localtime'), 'Jan  1 03:00:00',
       CASE i % 5 WHEN 1 THEN 'virus' WHEN 2 THEN 'block' ELSE 'attack' END, 'Worm.Variant.' || (i % 997), 'Block',
       'H', '203.0.113.' || (i % 250) || ':4444', '192.168.1.10:445',
       CASE WHEN i % 7 = 0 THEN '192.168.2.1' ELSE '192.168.1.1' END, CAST(100000 + i AS TEXT), 'Worm', 0, 1, 0
FROM n;
INSERT INTO alerts_search(rowid, s_received, s_router_time, s_kind, s_name, s_action, s_severity, s_source,
                          s_destination, s_router, s_sid, s_attack_type)
SELECT id, received, router_time, kind, name, action, severity, source, destination, router, sid, attack_type
FROM alerts; UPDATE alerts_indexed SET upto = (SELECT max(id) FROM alerts);
INSERT INTO alerts_hourly SELECT received_unix - (received_unix % 3600 + 3600) % 3600, substr(received, 1, 13), kind,
       router, count(*), sum(count) FROM alerts GROUP BY 1, 2, 3, 4;
PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
cp "$made" "$work/current.sqlite3"
cp "$made" "$work/before.sqlite3"
sqlite3 "$work/before.sqlite3" "DROP TRIGGER alerts_deleted; DROP TRIGGER alerts_recounted;
DROP TRIGGER alerts_retexted; DROP TABLE alerts_search; DROP TABLE alerts_hourly; DROP TABLE alerts_indexed;
PRAGMA user_version = 3; VACUUM;"
cp "$work/before.sqlite3" "$work/first.sqlite3"
sqlite3 "$work/first.sqlite3" "DROP INDEX alerts_received; DROP INDEX alerts_kind; DROP INDEX alerts_router;
ALTER TABLE alerts DROP COLUMN during_block; PRAGMA user_version = 1; VACUUM;"

# Starts the program on a fresh copy of $1; $elapsed: the milliseconds from exec to its
# listening line.
time_start() {
  local archive=$XDG_STATE_HOME/torvane-alert/archive/alerts.sqlite3 start
  rm -f "$archive" "$archive-wal" "$archive-shm"
  cp "$1" "$archive"
  : >"$work/err"
  start=$(date +%s%N)
  "$program" --headless >"$work/out" 2>"$work/err" &
  bench_pid=$! pid=$!
  until grep -q 'listening on UDP' "$work/err"; do sleep 0.001; done
  elapsed=$((($(date +%s%N) - start) / 1000000))
}

for schema in current before first; do
  times=()
  for _ in $(seq "$rounds"); do
    time_start "$work/$schema.sqlite3"
    times+=("$elapsed")
    if [[ $schema == first && ${#times[@]} -eq 1 ]]; then
      "$sim" --port "$port" --rate 0 attack --name DuringStart >/dev/null
    fi
    stop_bench
    if [[ $schema == first && ${#times[@]} -eq 1 ]]; then
      archived=$(sqlite3 "$XDG_STATE_HOME/torvane-alert/archive/alerts.sqlite3" \
        "SELECT count(*) FROM alerts WHERE name = 'DuringStart'")
    fi
  done
  sorted=$(printf '%s\n' "${times[@]}" | sort -n | tr '\n' ' ')
  echo "$rows rows, $schema schema: to listening (ms, sorted) $sorted"
done
echo "an alert sent while the migration ran: archived $archived time(s)"
