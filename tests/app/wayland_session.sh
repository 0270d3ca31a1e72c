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
need_tools weston dbus-daemon
private_work
fail() { echo "FAIL: $*"; show_logs 8; exit 1; }

user_session "$work"
unset QT_QPA_PLATFORM
export LANG=C.UTF-8 LC_ALL=
start_weston
start_session_bus
start_bus_service service org.freedesktop.Notifications "$service" body,actions

run_app app.log show
within 10 listening || fail "the program does not listen on Wayland"
"$sim" --port "$port" attack --name Wayfarer >/dev/null
notified() { grep -q '^Notify .*Wayfarer' "$work/desk-service.log"; }
within 10 notified || fail "on Wayland the notice did not reach the notification service"
start_bus_service watcher org.kde.StatusNotifierWatcher "$watcher"
registered() { grep -q '^registered org\.kde\.StatusNotifierItem-[0-9]*-1/StatusNotifierItem$' "$work/desk-watcher.log"; }
within 10 registered || fail "the item did not register with a watcher that came after the program"
item=$(grep -o 'org\.kde\.StatusNotifierItem-[0-9]*-1' "$work/desk-watcher.log" | head -1)
gdbus call --session -d "$item" -o /StatusNotifierItem -m org.kde.StatusNotifierItem.ContextMenu 20 20 >/dev/null ||
  fail "ContextMenu was refused"
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the program ended on its own"
end_app
# Our own lines start with the program's name; anything else is Qt or a library talking.
if grep -v '^torvane-alert: ' "$work/app.log" | grep -q .; then fail "warnings on stderr"; fi
echo ok
