#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a bare X server without any tray host: its window stays shown with
# the no-tray line, closing does not hide it, and its Exit button ends it cleanly. Then a
# tray host that comes up later gets the icon, closing hides into the tray again, and when that
# host quits the window comes back until the next one takes the icon. The
# first run has no sound card either: no ALSA noise, at most one line of our own.
set -euo pipefail
app=$1
source "$(dirname "$0")/../lib/session.sh"
title="ZeravPro Alert Notice Setting"
private_work
fail() { echo "FAIL: $*"; show_logs 20; exit 1; }

x_session "$work"
export LANG=C.UTF-8 LC_ALL=

window() { xdotool search --name "^$title\$" 2>/dev/null | head -n 1; }
has_window() { [[ -n $(window) ]]; }
viewable() { xwininfo -id "$(window)" 2>/dev/null | grep -q 'Map State: IsViewable'; }
hidden() { ! viewable; }
# The program's small windows: the tray icon once a host has embedded it.
tray_icon() {
  xwininfo -root -tree | grep '("torvane-alert" "torvane-alert")' |
    awk '{split($(NF-1), g, "[x+]"); if (g[1] + 0 <= 64 && g[2] + 0 <= 64 && g[1] + 0 > 8) found=1} END {exit !found}'
}
# Started as autostart does (no "show"), without a tray host, through ALSA to a card that
# does not exist.
CANBERRA_DRIVER=alsa ALSA_CARD=torvane-no-card run_app app.log
within 10 has_window || fail "no window"
sleep 3
viewable || fail "without a tray host the window hid where nobody can reach it"
xdotool key --window "$(window)" Escape
sleep 0.5
viewable || fail "closing without a tray host hid the window"
# The Exit button: before OK and Cancel, the last buttons of the window (the port's entry
# has the focus first).
press_from_end "$(window)" 3
status=0
within 5 ended "$app_pid" || fail "Exit did not end the program"
wait "$app_pid" || status=$?
[[ $status -eq 0 ]] || fail "exit status $status"
grep -q ALSA "$work/app.log" && fail "ALSA noise on stderr"
[[ $(grep -c '^torvane-alert: no sound device; notices stay silent$' "$work/app.log") -eq 1 ]] ||
  fail "the missing sound device was not said in one plain line"
grep -q 'cannot be played' "$work/app.log" && fail "the sound failure blamed the files"

# A tray host that appears later: the icon shows and closing hides into the tray again.
run_app app.log
within 10 has_window || fail "no window at the second start"
sleep 3
viewable || fail "second start: window not shown without a tray host"
start_icewm
within 10 tray_icon || fail "no tray icon after the tray host came up"
sleep 1.5
xdotool key --window "$(window)" Escape
within 3 hidden || fail "with a tray host, closing did not hide into the tray"

# The tray host quits while we are hidden in it: the window comes back at once; a new
# host takes the icon again and the window hides into it.
stop_piece icewm
within 2 viewable || fail "the tray host went away and the window did not come back within 2 s"
start_icewm
within 10 tray_icon || fail "no tray icon in the tray host that came next"
sleep 1.5
xdotool key --window "$(window)" Escape
within 3 hidden || fail "closing did not hide into the tray host that came next"
echo ok
