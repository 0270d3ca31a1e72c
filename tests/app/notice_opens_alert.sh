#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under Xvfb with our stand-in notification service and StatusNotifierWatcher
# on a private session bus: alerts nobody saw are counted in `status` and in the tray item's
# tooltip; the notification's default action opens History, which shows them and so counts
# them seen; the mute action keeps the next alike alert from the service while the archive
# still gets it, and `status` counts it as muted, not shown; a left click on the tray item
# recalls the newest alert that is not muted; the tray menu's "Unmute all" undoes the mute.
set -euo pipefail
app=$1 sim=$2 service=$3 watcher=$4
source "$(dirname "$0")/../lib/session.sh"
for tool in dbus-daemon gdbus xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/install-deps.sh installs it)"; exit 1; }
done
private_work
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; grep -v ALSA "$f" | tail -12; done; exit 1; }
wait_for() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }

start_xvfb || fail "Xvfb did not start"
user_session "$work"
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=
# With a tray host the pop-up is the default; the notices are to reach the service.
echo "NoticeStyle=desktop" >>"$XDG_CONFIG_HOME/torvane-alert/settings.ini"

dbus-daemon --session --nofork --print-address=1 >"$work/bus.log" 2>&1 &
pids+=($!)
wait_for grep -q . "$work/bus.log" || fail "dbus-daemon did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.log")
export DBUS_SESSION_BUS_ADDRESS
mkfifo "$work/commands"
"$service" body,actions <"$work/commands" >"$work/service.log" 2>&1 &
pids+=($!)
exec 5>"$work/commands"
wait_for grep -q '^ready$' "$work/service.log" || fail "the stand-in notification service did not start"
"$watcher" >"$work/watcher.log" 2>&1 &
pids+=($!)
wait_for grep -q '^ready' "$work/watcher.log" || fail "the stand-in watcher did not start"

"$app" >"$work/app.log" 2>&1 &
pids+=($!)
listening() { "$app" status 2>/dev/null | grep -qx 'listening: yes'; }
wait_for listening || fail "the program does not report that it listens"
wait_for grep -q '^registered ' "$work/watcher.log" || fail "no tray item registered"
item=$(grep '^registered ' "$work/watcher.log" | tail -1 | cut -d' ' -f2)
# An item registered by its bus name alone is at the protocol's path.
item_service=${item%%/*} item_path=/StatusNotifierItem
[[ $item == */* ]] && item_path=/${item#*/}
item_get() {
  gdbus call --session -d "$item_service" -o "$item_path" -m org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierItem "$1"
}
unseen() { "$app" status | sed -n 's/^unseen: //p'; }
notices() { grep -c '^Notify ' "$work/service.log" || true; }

# Three alerts: three notifications, three alerts unseen, and the tooltip says so.
for name in Slammer Nimda Blaster; do
  before=$(notices)
  "$sim" --port "$port" attack --name "$name" --src 203.0.113.5:4444 >/dev/null
  more() { [[ $(notices) -gt $before ]]; }
  wait_for more || fail "no notification for $name"
done
first=$(grep '^Notify ' "$work/service.log" | head -1)
[[ $first == *"actions=default|Show notice|mute|Mute this alert for an hour "* ]] || fail "actions: $first"
id=$(sed 's/^Notify id=\([0-9]*\) .*/\1/' <<<"$first")
three() { [[ $(unseen) == 3 ]]; }
wait_for three || fail "unseen: $(unseen), not 3"
tip() { item_get ToolTip | grep -q '3 unseen alerts'; }
wait_for tip || fail "the tooltip does not count the unseen alerts: $(item_get ToolTip)"
# Alerts wait unseen: the item asks for attention (never Passive, which some hosts hide).
attention() { item_get Status | grep -q "'NeedsAttention'"; }
wait_for attention || fail "unseen alerts, but the item's status is $(item_get Status)"

# The default action opens History, which shows the three: none is left unseen.
history_window() { [[ -n $(xdotool search --name '^History$' 2>/dev/null) ]]; }
history_window && fail "History is open before the click"
echo "click $id" >&5
wait_for history_window || fail "the default action did not open History"
none() { [[ $(unseen) == 0 ]]; }
wait_for none || fail "unseen after History showed them: $(unseen)"
no_tip() { ! item_get ToolTip | grep -q 'unseen'; }
wait_for no_tip || fail "the tooltip still counts unseen alerts: $(item_get ToolTip)"
active() { item_get Status | grep -q "'Active'"; }
wait_for active || fail "all seen, but the item's status is $(item_get Status)"

# Muted: Slammer from the same address (another port) reaches no notification, but the archive.
echo "action $id mute" >&5
sleep 0.5
before=$(notices)
"$sim" --port "$port" attack --name Slammer --src 203.0.113.5:5555 >/dev/null
archived() { [[ $("$app" history --search 203.0.113.5:5555 | grep -c Slammer) -eq 1 ]]; }
wait_for archived || fail "the muted alert is not in the archive"
sleep 1
[[ $(notices) -eq $before ]] || fail "a muted alert reached the service: $(tail -1 "$work/service.log")"
[[ $(unseen) == 0 ]] || fail "a muted alert counts as unseen"
counts=$("$app" status | grep -E '^(shown|muted): ' | tr '\n' ' ')
[[ $counts == "shown: 3 muted: 1 " ]] || fail "the muted alert is counted as shown: $counts"
# A left click on the tray item recalls the newest notice that is not muted: Blaster's.
before=$(notices)
gdbus call --session -d "$item_service" -o "$item_path" -m org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
wait_for more || fail "a left click on the tray item recalled nothing"
grep '^Notify ' "$work/service.log" | tail -1 | grep -q ' summary=Blaster ' ||
  fail "the recall is not the newest unmuted alert's: $(grep '^Notify ' "$work/service.log" | tail -1)"

# "Unmute all" in the tray's menu, as a host chooses it: the next Slammer is shown again.
menu=$(item_get Menu | grep -o "objectpath '[^']*'" | cut -d"'" -f2)
layout=$(gdbus call --session -d "$item_service" -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
grep -q "'label': <'Slammer from 203.0.113.5 until " <<<"$layout" || fail "the mute is not listed: $layout"
unmute=$(grep -o "([0-9]*, {[^}]*'label': <'Unmute all'>" <<<"$layout" | grep -o '^([0-9]*' | tr -d '(')
[[ -n $unmute ]] || fail "no item 'Unmute all' in $layout"
gdbus call --session -d "$item_service" -o "$menu" -m com.canonical.dbusmenu.Event -- \
  "$unmute" clicked '<int32 0>' 0 >/dev/null || fail "the menu event was refused"
sleep 0.5
before=$(notices)
"$sim" --port "$port" attack --name Slammer --src 203.0.113.5:6666 >/dev/null
more() { [[ $(notices) -gt $before ]]; }
wait_for more || fail "after Unmute all the alert reached no notification"
grep '^Notify ' "$work/service.log" | tail -1 | grep -q Slammer || fail "the notification is not Slammer's"
one() { [[ $(unseen) == 1 ]]; }
wait_for one || fail "unseen after the unmuted alert: $(unseen)"
echo ok
