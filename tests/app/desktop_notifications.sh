#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under Xvfb with no tray host: its notices go to the desktop's
# notification service (a fake of ours on a private session bus that this script starts),
# a click on the notification opens History, and `status` answers from the window program too. Then with icewm as tray host: the pop-up again, unless the notice style
# setting asks for the service.
set -euo pipefail
app=$1 sim=$2 service=$3
source "$(dirname "$0")/../lib/session.sh"
need_tools dbus-daemon
private_work
fail() { echo "FAIL: $*"; show_logs; exit 1; }

x_session "$work"
start_session_bus

# Open for reading too, so that the service's open does not wait for a writer.
mkfifo "$work/commands"
exec 5<>"$work/commands"
piece_input=$work/commands start_bus_service service org.freedesktop.Notifications "$service" body,actions
log=$work/desk-service.log

run_app app.log
within 10 listening || fail "the program does not report that it listens"

"$sim" --port "$port" attack --name Slammer --severity M >/dev/null
notified() { grep -q '^Notify ' "$log"; }
within 10 notified || fail "no notification reached the service"
line=$(grep '^Notify ' "$log" | head -1)
# The pop-up's sentences, subject included, without its brackets; the entry and icon names.
body='body=Total number of threats detected: 1\nAI Attack Severity: Medium\nThe host has been attacked by "Slammer".\n'
[[ $line == *"summary=Slammer blocked (Medium) $body"* && $line != *"["* ]] || fail "notify: $line"
[[ $line == *" urgency=2 "* && $line == *" image=48x48x4 "* &&
  $line == *"actions=default|Show notice|mute|Mute this alert for an hour "* ]] ||
  fail "notify: $line"
[[ $line == *" icon=torvane-alert "* && $line == *" entry=net.torvane.Alert category=network "* ]] ||
  fail "notify: $line"
id=$(sed 's/^Notify id=\([0-9]*\) .*/\1/' <<<"$line")

echo "click $id" >&5
history_window() { [[ -n $(xdotool search --name '^History$' 2>/dev/null) ]]; }
within 10 history_window || fail "a click on the notification did not open History"

"$app" status >"$work/status.log" || fail "status"
grep -qx 'shown: 1' "$work/status.log" || fail "status: $(cat "$work/status.log")"

# Three different attacks sent back to back reach the engine in one turn of the event loop:
# each is a notification of its own, not only the newest of the three.
for name in BurstA BurstB BurstC; do "$sim" --name "$name" attack --print >"$work/$name.dgram"; done
python3 - "$port" "$work"/Burst?.dgram <<'PY'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
datagrams = [open(f, 'rb').read().rstrip(b'\n') for f in sys.argv[2:]]
for d in datagrams:
    s.sendto(d, ('127.0.0.1', int(sys.argv[1])))
PY
burst_told() { [[ $(grep -c '^Notify .*summary=Burst[ABC] blocked' "$log") -eq 3 ]]; }
within 10 burst_told || fail "a burst of three attacks: $(grep -c '^Notify .*summary=Burst' "$log") of 3 notified"

end_app
start_icewm
notices() { grep -c '^Notify ' "$log" || true; }
for style in popup desktop; do
  sed -i '/^NoticeStyle=/d' "$XDG_CONFIG_HOME/torvane-alert/settings.ini"
  echo "NoticeStyle=$style" >>"$XDG_CONFIG_HOME/torvane-alert/settings.ini"
  before=$(notices)
  run_app app-$style.log
  within 10 listening || fail "the program ($style) does not report that it listens"
  sleep 1  # the tray icon is embedded
  "$sim" --port "$port" attack --name "Style$style" >/dev/null
  if [[ $style == desktop ]]; then
    more() { [[ $(notices) -gt $before ]]; }
    within 10 more || fail "NoticeStyle=desktop with a tray host sent no notification"
    grep -q "StyleDesktop\|Styledesktop" "$log" || fail "the notification is not the alert"
  else
    "$app" status >"$work/status.log"
    shown() { "$app" status | grep -qx 'shown: 1'; }
    within 10 shown || fail "the alert was not shown"
    [[ $(notices) -eq $before ]] || fail "with a tray host the pop-up must be used, not the service"
  fi
  end_app
done

# A service whose Notify never answers: the program keeps answering the router at once.
exec 5>&-
stop_piece service
start_bus_service hung org.freedesktop.Notifications "$service" body,hang
run_app app-hung.log
within 10 listening || fail "the program (hung service) does not listen"
"$sim" --port "$port" attack --name Hung >/dev/null
hung() { grep -q '^Notify .*Hung' "$work/desk-hung.log"; }
within 10 hung || fail "the notice did not reach the hanging service"
for _ in 1 2 3; do
  "$sim" --port "$port" --from 127.0.0.63 --wait 100 id >/dev/null || fail "an identity query went unanswered for 100 ms"
done
echo ok
