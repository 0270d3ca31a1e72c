#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "Run at System Start" as the real program does it on a private config place: a headless run
# writes no autostart entry; the first desktop start writes the one the ticked box promises;
# an entry removed by hand stays removed and the box then shows it off. The box is read
# through OK, which stores what it shows.
set -euo pipefail
app=$1
source "$(dirname "$0")/../lib/session.sh"
title="ZeravPro Alert Notice Setting"
private_work
fail() { echo "FAIL: $*"; tail -20 "$work/app.log" 2>/dev/null || true; exit 1; }
window() { xdotool search --name "^$title\$" 2>/dev/null | head -n 1; }
has_window() { [[ -n $(window) ]]; }

headless_user "$work"
settings=$XDG_CONFIG_HOME/torvane-alert/settings.ini
entry=$XDG_CONFIG_HOME/autostart/net.torvane.Alert.desktop
stored() { sed -n 's/^Launch on Startup=//p' "$settings"; }
ok_pressed() { grep -q '^TimeCheck=' "$settings"; }

start_headless
stop_headless
[[ -e $XDG_CONFIG_HOME/autostart ]] && fail "a headless run wrote a desktop autostart entry"
[[ -z $(stored) ]] || fail "a headless run stored the switch: $(stored)"

start_xvfb || piece_failed xvfb "Xvfb did not start"
export QT_QPA_PLATFORM=xcb
# desktop_start: the program as the session's autostart starts it; no tray host, so its
# window stays shown. desktop_stop: SIGTERM, as a session's end.
desktop_start() {
  "$app" >"$work/app.log" 2>&1 &
  pid=$!
  within 10 has_window || fail "no window"
  sleep 1
}
desktop_stop() {
  kill -TERM "$pid"
  wait "$pid" || fail "exit status $? after SIGTERM"
  pid=
}
press_ok() {
  sed -i '/^TimeCheck/d' "$settings"
  # OK, Cancel: the last two buttons of the window.
  press_from_end "$(window)" 2
  within 5 ok_pressed || fail "OK stored nothing"
}

desktop_start
[[ -f $entry ]] || fail "the first start wrote no autostart entry although the box is ticked"
grep -qxF "Exec=\"$app\"" "$entry" || fail "the entry does not start this program: $(cat "$entry")"
[[ $(stored) == 1 ]] || fail "the first start did not store the switch on"
press_ok
[[ -f $entry && $(stored) == 1 ]] || fail "the box was not shown ticked"
desktop_stop

rm "$entry"
desktop_start
[[ -e $entry ]] && fail "an entry removed by hand was written again"
[[ $(stored) == 0 ]] || fail "the switch was left on without its entry"
press_ok
[[ ! -e $entry && $(stored) == 0 ]] || fail "the box was shown ticked without an entry"
desktop_stop
echo ok
