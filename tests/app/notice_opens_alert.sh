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
need_tools dbus-daemon gdbus xdotool
private_work
fail() { echo "FAIL: $*"; show_logs; exit 1; }

x_session "$work"
export LANG=C.UTF-8 LC_ALL=
# With a tray host the pop-up is the default; the notices are to reach the service.
echo "NoticeStyle=desktop" >>"$XDG_CONFIG_HOME/torvane-alert/settings.ini"

start_session_bus
# Open for reading too, so that the service's open does not wait for a writer.
mkfifo "$work/commands"
exec 5<>"$work/commands"
piece_input=$work/commands start_bus_service service org.freedesktop.Notifications "$service" body,actions
start_bus_service watcher org.kde.StatusNotifierWatcher "$watcher"

run_app app.log
within 10 listening || fail "the program does not report that it listens"
within 10 grep -q '^registered ' "$work/desk-watcher.log" || fail "no tray item registered"
item=$(grep '^registered ' "$work/desk-watcher.log" | tail -1 | cut -d' ' -f2)
# An item registered by its bus name alone is at the protocol's path.
item_service=${item%%/*} item_path=/StatusNotifierItem
[[ $item == */* ]] && item_path=/${item#*/}
item_get() {
  gdbus call --session -d "$item_service" -o "$item_path" -m org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierItem "$1"
}
unseen() { "$app" status | sed -n 's/^unseen: //p'; }
notices() { grep -c '^Notify ' "$work/desk-service.log" || true; }

# Three alerts: three notifications, three alerts unseen, and the tooltip says so.
for name in Slammer Nimda Blaster; do
  before=$(notices)
  "$sim" --port "$port" attack --name "$name" --src 203.0.113.5:4444 >/dev/null
  more() { [[ $(notices) -gt $before ]]; }
  within 10 more || fail "no notification for $name"
done
first=$(grep '^Notify ' "$work/desk-service.log" | head -1)
[[ $first == *"actions=default|Show notice|mute|Mute this alert for an hour "* ]] || fail "actions: $first"
id=$(sed 's/^Notify id=\([0-9]*\) .*/\1/' <<<"$first")
three() { [[ $(unseen) == 3 ]]; }
within 10 three || fail "unseen: $(unseen), not 3"
tip() { item_get ToolTip | grep -q '3 unseen alerts'; }
within 10 tip || fail "the tooltip does not count the unseen alerts: $(item_get ToolTip)"
# Alerts wait unseen: the item asks for attention (never Passive, which some hosts hide).
attention() { item_get Status | grep -q "'NeedsAttention'"; }
within 10 attention || fail "unseen alerts, but the item's status is $(item_get Status)"

# The default action opens History, which shows the three: none is left unseen.
history_window() { [[ -n $(xdotool search --name '^History$' 2>/dev/null) ]]; }
history_window && fail "History is open before the click"
echo "click $id" >&5
within 10 history_window || fail "the default action did not open History"
none() { [[ $(unseen) == 0 ]]; }
within 10 none || fail "unseen after History showed them: $(unseen)"
no_tip() { ! item_get ToolTip | grep -q 'unseen'; }
within 10 no_tip || fail "the tooltip still counts unseen alerts: $(item_get ToolTip)"
active() { item_get Status | grep -q "'Active'"; }
within 10 active || fail "all seen, but the item's status is $(item_get Status)"

# Muted: Slammer from the same address (another port) reaches no notification, but the archive.
menu=$(item_menu "$item_service" "$item_path")
mute_listed() { menu_layout "$item_service" "$menu" | grep -q "'label': <'Slammer from 203.0.113.5 until "; }
echo "action $id mute" >&5
within 5 mute_listed || fail "the mute is not listed: $(menu_layout "$item_service" "$menu")"
before=$(notices)
"$sim" --port "$port" attack --name Slammer --src 203.0.113.5:5555 >/dev/null
archived() { [[ $("$app" history --search 203.0.113.5:5555 | grep -c Slammer) -eq 1 ]]; }
within 10 archived || fail "the muted alert is not in the archive"
sleep 1
[[ $(notices) -eq $before ]] || fail "a muted alert reached the service: $(tail -1 "$work/desk-service.log")"
[[ $(unseen) == 0 ]] || fail "a muted alert counts as unseen"
counts=$("$app" status | grep -E '^(shown|muted): ' | tr '\n' ' ')
[[ $counts == "shown: 3 muted: 1 " ]] || fail "the muted alert is counted as shown: $counts"
# A left click on the tray item recalls the newest notice that is not muted: Blaster's.
before=$(notices)
gdbus call --session -d "$item_service" -o "$item_path" -m org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
within 10 more || fail "a left click on the tray item recalled nothing"
grep '^Notify ' "$work/desk-service.log" | tail -1 | grep -q ' summary=Blaster ' ||
  fail "the recall is not the newest unmuted alert's: $(grep '^Notify ' "$work/desk-service.log" | tail -1)"

# "Unmute all" in the tray's menu, as a host chooses it: the next Slammer is shown again.
menu_choose "$item_service" "$menu" "Unmute all"
within 5 eval '! mute_listed' || fail "Unmute all left the mute listed: $(menu_layout "$item_service" "$menu")"
before=$(notices)
"$sim" --port "$port" attack --name Slammer --src 203.0.113.5:6666 >/dev/null
more() { [[ $(notices) -gt $before ]]; }
within 10 more || fail "after Unmute all the alert reached no notification"
grep '^Notify ' "$work/desk-service.log" | tail -1 | grep -q Slammer || fail "the notification is not Slammer's"
one() { [[ $(unseen) == 1 ]]; }
within 10 one || fail "unseen after the unmuted alert: $(unseen)"
echo ok
