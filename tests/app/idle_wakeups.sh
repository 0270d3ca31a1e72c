#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program idle on icewm with a session bus: its event-loop thread sleeps once the
# window is hidden in the tray, whether the icon is docked in icewm's XEmbed tray (no
# StatusNotifierWatcher on the bus) or registered with a watcher. Counted are the thread's
# context switches over 20 s: every return from its poll() is one, so a timer of any period
# shows. A status query at the end must count, or the count proved nothing.
set -euo pipefail
app=$1 watcher=$2
source "$(dirname "$0")/../lib/session.sh"
need_tools dbus-daemon gdbus icewm xdotool
private_work
fail() { echo "FAIL: $*"; show_logs 8; exit 1; }

x_session "$work"
export LANG=C.UTF-8 LC_ALL=
start_session_bus
start_icewm

docked() {
  xwininfo -root -tree | grep '("torvane-alert" "torvane-alert")' |
    awk '{split($(NF-1), g, "[x+]"); if (g[1] + 0 <= 64 && g[2] + 0 <= 64 && g[1] + 0 > 8) found=1} END {exit !found}'
}
registered() { grep -q '^registered ' "$work/desk-watcher.log"; }
window() { xdotool search --name '^ZeravPro Alert Notice Setting$' 2>/dev/null | head -n 1; }
hidden() { [[ -n $(window) ]] && ! xwininfo -id "$(window)" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# The main thread's task has the process's id.
switches() { awk '/^(non)?voluntary_ctxt_switches:/ {n += $2} END {print n}' "/proc/$1/task/$1/status"; }

# idle_run WHAT SHOWN: starts the program, waits until SHOWN says its icon is there and the
# window hidden, then counts the event-loop thread's wake-ups while nothing happens.
idle_run() {
  local what=$1 shown=$2 app_pid before woke
  run_app app.log
  within 10 "$shown" || fail "$what: no tray icon"
  within 5 hidden || fail "$what: the window did not hide into the tray"
  # Start-up is over: the window's wait for a tray host has ended, the icon is drawn.
  sleep 3
  before=$(switches "$app_pid")
  sleep 20
  woke=$(($(switches "$app_pid") - before))
  [[ $woke -eq 0 ]] || fail "$what: the idle event-loop thread woke $woke times in 20 s"
  "$app" status >/dev/null || fail "$what: the status query was not answered"
  sleep 0.5
  [[ $(($(switches "$app_pid") - before)) -gt 0 ]] || fail "$what: a status query was not counted"
  kill "$app_pid"
  wait "$app_pid" || fail "$what: exit status $? after SIGTERM"
}

bus_owned org.kde.StatusNotifierWatcher && fail "a StatusNotifierWatcher is on the bus"
idle_run "XEmbed tray" docked

start_bus_service watcher org.kde.StatusNotifierWatcher "$watcher"
idle_run "StatusNotifierWatcher" registered
echo ok
