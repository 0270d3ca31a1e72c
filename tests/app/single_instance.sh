#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two real processes under Xvfb: a second start ends at once, "show" brings the first
# instance's window back, a killed first instance does not block the next start, and the
# running program answers the simulator's queries.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
title="ZeravPro Alert Notice Setting"
private_work
fail() { echo "FAIL: $*"; show_logs 8; exit 1; }

x_session "$work"
# A tray host to hide into: without one the window stays shown.
start_icewm

visible() { xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; }
exists() { xdotool search --name "^$title\$" >/dev/null 2>&1; }

"$app" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
within 10 exists || fail "first instance made no window"
hidden() { ! visible; }
within 10 hidden || fail "started without show, the window must hide into the tray"

for args in "" "Show" "SHOW" "/show" "other show"; do
  # shellcheck disable=SC2086
  timeout 10 "$app" $args >"$work/second.log" 2>&1 || fail "second start '$args' failed"
  sleep 0.2
  visible && fail "second start with '$args' showed the window"
done
[[ $(pgrep -c -f "^$app") -eq 1 ]] || fail "a second instance kept running"

timeout 10 "$app" /switch show || fail "second start with show failed"
within 10 visible || fail "show did not bring the window back"

"$sim" --port "$port" --from 127.0.0.21 --wait 3000 id >"$work/answer.log" || fail "identity query not answered"
grep -q 'token: ok' "$work/answer.log" || fail "answer token"

kill -9 "$first"
wait "$first" 2>/dev/null || true
run_app third.log show
within 10 visible || fail "a killed first instance blocked the next start"
kill -0 "$app_pid" || fail "the new first instance ended"
echo ok
