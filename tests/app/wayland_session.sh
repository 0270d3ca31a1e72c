#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a Wayland session (weston's headless backend, no X display): it starts
# through Qt's Wayland plugin without aborting or a single Qt warning, and its notices go to
# the notification service (our fake, on a private session bus). A StatusNotifierWatcher that
# comes after the program (a panel started late) gets its item, and the item's ContextMenu
# (what sway's bar calls) opens the menu: no X tray is ever tried.
set -euo pipefail
app=$1 sim=$2 service=$3 watcher=$4
source "$(dirname "$0")/../lib/session.sh"
for tool in weston dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (scripts/install-deps.sh installs it)"; exit 1; }
done
private_work
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; tail -8 "$f"; done; exit 1; }
wait_for() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }

user_session "$work"
unset DISPLAY QT_QPA_PLATFORM
export LANG=C.UTF-8 LC_ALL=
weston --backend=headless-backend.so --socket=wayland-torvane --use-pixman --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for test -S "$XDG_RUNTIME_DIR/wayland-torvane" || fail "weston did not start"
export WAYLAND_DISPLAY=wayland-torvane

dbus-daemon --session --nofork --print-address=1 >"$work/bus.log" 2>&1 &
pids+=($!)
wait_for grep -q . "$work/bus.log" || fail "dbus-daemon did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.log")
export DBUS_SESSION_BUS_ADDRESS
"$service" body,actions </dev/null >"$work/service.log" 2>&1 &
pids+=($!)
wait_for grep -q '^ready$' "$work/service.log" || fail "the fake notification service did not start"

"$app" show >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
listening() { "$app" status 2>/dev/null | grep -qx 'listening: yes'; }
wait_for listening || fail "the program does not listen on Wayland"
"$sim" --port "$port" attack --name Wayfarer >/dev/null
notified() { grep -q '^Notify .*Wayfarer' "$work/service.log"; }
wait_for notified || fail "on Wayland the notice did not reach the notification service"
"$watcher" >"$work/watcher.log" 2>&1 &
pids+=($!)
wait_for grep -q '^ready$' "$work/watcher.log" || fail "the stand-in watcher did not start"
registered() { grep -q '^registered org\.kde\.StatusNotifierItem-[0-9]*-1/StatusNotifierItem$' "$work/watcher.log"; }
wait_for registered || fail "the item did not register with a watcher that came after the program"
item=$(grep -o 'org\.kde\.StatusNotifierItem-[0-9]*-1' "$work/watcher.log" | head -1)
gdbus call --session -d "$item" -o /StatusNotifierItem -m org.kde.StatusNotifierItem.ContextMenu 20 20 >/dev/null ||
  fail "ContextMenu was refused"
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the program ended on its own"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
# Our own lines start with the program's name; anything else is Qt or a library talking.
if grep -v '^torvane-alert: ' "$work/app.log" | grep -q .; then fail "warnings on stderr"; fi
echo ok
