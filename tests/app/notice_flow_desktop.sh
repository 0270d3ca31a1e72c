#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under Xvfb with no tray host, its notices going to the desktop's
# notification service. With our stand-in service: a burst of alike attacks is one
# notification updated in place with the count; while the service's Inhibited property says
# do-not-disturb, an attack sends nothing and a block is sent critical; when it ends, one
# catch-up says what came; GroupSeconds and QuietHours from the settings file take effect;
# the tray menu's pause, chosen through xfce4-panel's menu, holds notices until resumed;
# `status` and the tray item's tooltip say why notices are quiet, until when and how many
# were held, and count none of those as shown;
# so do GNOME's show-banners set false and xfce4-notifyd's do-not-disturb in xfconf.
# With dunst, paused and resumed by dunstctl: the same.
set -euo pipefail
app=$1 sim=$2 service=$3
source "$(dirname "$0")/../lib/session.sh"
for tool in dbus-daemon dunst dunstctl gdbus python3 xfce4-panel; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/install-deps.sh installs it)"; exit 1; }
done
private_work
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; grep -v ALSA "$f" | tail -14; done; exit 1; }
wait_for() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }

start_xvfb || fail "Xvfb did not start"
user_session "$work"
export QT_QPA_PLATFORM=xcb LC_ALL= LC_MESSAGES= LANG=C.UTF-8
listening() { "$app" status 2>/dev/null | grep -qx 'listening: yes'; }
start_bus() {
  dbus-daemon --session --nofork --print-address=1 >"$work/bus-$1.log" 2>&1 &
  pids+=($!)
  wait_for grep -q . "$work/bus-$1.log" || fail "dbus-daemon did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus-$1.log")
  export DBUS_SESSION_BUS_ADDRESS
}
# Each program the sentence it was told, read from the service's log: the Notify lines.
notifies() { grep '^Notify ' "$work/service.log" || true; }
count_of() { notifies | grep -c "$1" || true; }

# --- The stand-in service.
start_bus standin
mkfifo "$work/commands"
"$service" body,actions <"$work/commands" >"$work/service.log" 2>&1 &
pids+=($!)
exec 5>"$work/commands"
wait_for grep -q '^ready$' "$work/service.log" || fail "the stand-in service did not start"
"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for listening || fail "the program does not listen"

for _ in 1 2 3 4 5 6; do "$sim" --port "$port" attack --name Slammer >/dev/null; done
counted() { notifies | tail -1 | grep -q 'body=6 times since [0-9][0-9]:[0-9][0-9]\\n'; }
wait_for counted || fail "the sixth alike attack did not update the notification with its count: $(notifies | tail -1)"
first=$(notifies | grep Slammer | head -1 | sed 's/^Notify id=\([0-9]*\) .*/\1/')
[[ $(notifies | grep Slammer | grep -vc "replaces=$first " || true) -eq 1 ]] ||
  fail "the incident made more than one notification: $(notifies)"

shown_before=$("$app" status | sed -n 's/^shown: //p')
echo "inhibit 1" >&5
wait_for grep -q '^Inhibited=1$' "$work/service.log" || fail "the stand-in service was not inhibited"
sleep 1  # the signal reaches the program
"$sim" --port "$port" attack --name Quietly >/dev/null
"$sim" --port "$port" message "while away" >/dev/null
"$sim" --port "$port" block >/dev/null
blocked() { [[ $(count_of 'summary=Network access blocked') -ge 1 ]]; }
wait_for blocked || fail "the block was not sent while do-not-disturb is on"
notifies | grep 'summary=Network access blocked' | head -1 | grep -q ' urgency=2 ' ||
  fail "the block during do-not-disturb is not critical: $(notifies | tail -1)"
"$sim" --port "$port" unblock >/dev/null
[[ $(count_of 'Quietly\|while away') -eq 0 ]] || fail "an attack or message was sent during do-not-disturb"
# `status` says why notices are quiet and how many it held; what nobody saw is not "shown".
quiet_status() { "$app" status | grep -E '^(shown|held_while_quiet|quiet|quiet_until|quiet_held): ' | tr '\n' ' '; }
want="shown: $((shown_before + 1)) held_while_quiet: 2 quiet: do-not-disturb quiet_until: unknown quiet_held: 2 "
[[ $(quiet_status) == "$want" ]] || fail "status during do-not-disturb: $(quiet_status)"
echo "inhibit 0" >&5
caught_up() { [[ $(count_of 'summary=While You Were Away body=While you were away: 1 attack, 1 block, 1 message ') -eq 1 ]]; }
wait_for caught_up || fail "no catch-up after do-not-disturb: $(notifies | tail -2)"
[[ $(quiet_status) == *" quiet: no quiet_until: none quiet_held: 0 " ]] || fail "status after do-not-disturb: $(quiet_status)"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true

# The settings file: GroupSeconds=0 gives each alert its own notification; quiet hours all
# day hold an attack and send a block critical.
settings=$XDG_CONFIG_HOME/torvane-alert/settings.ini
run_with() {
  sed -i '/^GroupSeconds=/d; /^QuietHours=/d' "$settings"
  printf '%s\n' "$@" >>"$settings"
  "$app" >"$work/app-settings.log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
  wait_for listening || fail "the program ($*) does not listen"
}
run_with GroupSeconds=0
for _ in 1 2 3; do "$sim" --port "$port" attack --name Ungrouped >/dev/null; done
three() { [[ $(count_of 'replaces=0 .*Ungrouped') -eq 3 ]]; }
wait_for three || fail "GroupSeconds=0: not one notification per attack: $(notifies | grep Ungrouped)"
notifies | grep Ungrouped | grep -q 'times since' && fail "GroupSeconds=0: an attack was counted"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
run_with QuietHours=00:00-00:00
before=$(count_of 'summary=Network access blocked')
"$sim" --port "$port" attack --name InQuietHours >/dev/null
"$sim" --port "$port" block >/dev/null
blocked_again() { [[ $(count_of 'summary=Network access blocked.* urgency=2 ') -gt $before ]]; }
wait_for blocked_again || fail "quiet hours: the block was not sent critical: $(notifies | tail -1)"
[[ $(count_of InQuietHours) -eq 0 ]] || fail "quiet hours: the attack was sent"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
sed -i '/^GroupSeconds=/d; /^QuietHours=/d' "$settings"

# The tray menu's pause, chosen over dbusmenu as xfce4-panel shows it, with notices going to
# the service: an attack sends nothing until Resume, then one catch-up.
xfce4-panel >"$work/panel.log" 2>&1 &
panel=$!
pids+=($panel)
watcher_call() {
  gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}
panel_ready() { watcher_call IsStatusNotifierHostRegistered | grep -q true; }
for _ in 1 2 3; do wait_for panel_ready && break; done
panel_ready || fail "xfce4-panel registered no StatusNotifierWatcher with a host"
run_with NoticeStyle=desktop
# An item registered by its bus name alone is at /StatusNotifierItem.
item() {
  local it
  it=$(watcher_call RegisteredStatusNotifierItems | grep -o "'[^']*'" | tail -1 | tr -d "'")
  [[ -n $it ]] || return 0
  [[ $it == */* ]] || it+=/StatusNotifierItem
  echo "${it%%/*} /${it#*/}"
}
registered() { [[ -n $(item) ]]; }
wait_for registered || fail "no tray item registered with the panel"
read -r item_service item_path <<<"$(item)"
menu=$(gdbus call --session -d "$item_service" -o "$item_path" -m org.freedesktop.DBus.Properties.Get \
  org.kde.StatusNotifierItem Menu | grep -o "objectpath '[^']*'" | cut -d"'" -f2)
choose() {
  local layout id
  layout=$(gdbus call --session -d "$item_service" -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
  id=$(grep -o "([0-9]*, {[^}]*'label': <'$1'>" <<<"$layout" | grep -o '^([0-9]*' | tr -d '(')
  [[ -n $id ]] || fail "no item '$1' in $layout"
  gdbus call --session -d "$item_service" -o "$menu" -m com.canonical.dbusmenu.Event -- \
    "$id" clicked '<int32 0>' 0 >/dev/null || fail "the menu event for '$1' was refused"
}
choose "Pause notices for an hour"
sleep 1  # the menu event reaches the program
"$sim" --port "$port" attack --name WhilePaused >/dev/null
sleep 1
[[ $(count_of WhilePaused) -eq 0 ]] || fail "paused from the tray menu, the attack was still sent"
[[ $(quiet_status) == *" quiet: paused quiet_until: "*" quiet_held: 1 " ]] || fail "status while paused: $(quiet_status)"
until=$("$app" status | sed -n 's/^quiet_until: //p')
left=$(($(date -d "$until" +%s) - $(date +%s)))
((left > 3500 && left <= 3600)) || fail "paused for an hour, but quiet until $until"
tooltip() {
  gdbus call --session -d "$item_service" -o "$item_path" -m org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierItem ToolTip
}
held_tip() { tooltip | grep -q "Notices are quiet until ${until:11:5}; 1 held back"; }
wait_for held_tip || fail "the tooltip does not say that notices are quiet: $(tooltip)"
catch_up='summary=While You Were Away body=While you were away: 1 attack '
before=$(count_of "$catch_up")
choose "Resume notices"
resumed() { [[ $(count_of "$catch_up") -gt $before ]]; }
wait_for resumed || fail "resumed from the tray menu: no catch-up: $(notifies | tail -1)"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
sed -i '/^NoticeStyle=/d' "$settings"
# Its X tray would take the notices to the pop-up.
kill "$panel"
wait "$panel" 2>/dev/null || true

# GNOME's show-banners, in GSettings (dconf on this bus), followed while the program runs.
if [[ -x /usr/libexec/dconf-service ]] && gsettings list-keys org.gnome.desktop.notifications 2>/dev/null | grep -qx show-banners; then
  banners() { gsettings set org.gnome.desktop.notifications show-banners "$1"; }
  banners true
  XDG_CURRENT_DESKTOP=GNOME "$app" >"$work/app-gnome.log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
  wait_for listening || fail "the program (GNOME) does not listen"
  sleep 1  # the monitor runs
  banners false
  sleep 1
  "$sim" --port "$port" attack --name Banners.Off >/dev/null
  sleep 1
  [[ $(count_of Banners.Off) -eq 0 ]] || fail "show-banners false: the attack was still sent"
  before=$(count_of "$catch_up")
  banners true
  wait_for resumed || fail "show-banners true again: no catch-up: $(notifies | tail -1)"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
fi

# xfce4-notifyd's do-not-disturb in xfconf: on when the program starts, then turned off.
if command -v xfconf-query >/dev/null; then
  dnd() { xfconf-query -c xfce4-notifyd -p /do-not-disturb -n -t bool -s "$1"; }
  dnd true
  "$app" >"$work/app-xfce.log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
  wait_for listening || fail "the program (xfconf) does not listen"
  sleep 1  # the answer to its question
  "$sim" --port "$port" attack --name Xfce.Dnd >/dev/null
  sleep 1
  [[ $(count_of Xfce.Dnd) -eq 0 ]] || fail "xfconf do-not-disturb: the attack was still sent"
  before=$(count_of "$catch_up")
  dnd false
  wait_for resumed || fail "xfconf do-not-disturb off: no catch-up: $(notifies | tail -1)"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
fi
exec 5>&-

# --- dunst, paused and resumed.
start_bus dunst
dunst >"$work/dunst.log" 2>&1 &
pids+=($!)
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.Notifications 2>/dev/null | grep -q true
}
wait_for owned || fail "dunst did not start"
"$app" >"$work/app-dunst.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for listening || fail "the program (dunst) does not listen"
history_summaries() { dunstctl history | python3 -c 'import json,sys; print("\n".join(h["summary"]["data"] for h in json.load(sys.stdin)["data"][0]))'; }
on_view() { echo $(($(dunstctl count displayed) + $(dunstctl count waiting))); }
dunstctl set-paused true
sleep 1  # the signal reaches the program
"$sim" --port "$port" attack --name Paused.Probe >/dev/null
"$sim" --port "$port" block >/dev/null
held_block() { [[ $(dunstctl count waiting) -eq 1 ]]; }
wait_for held_block || fail "dunst paused: the block was not sent ($(on_view) on view)"
"$sim" --port "$port" unblock >/dev/null
sleep 0.5
[[ $(on_view) -eq 1 ]] || fail "dunst paused: the attack was sent too ($(on_view) on view)"
dunstctl set-paused false
two() { [[ $(on_view) -eq 2 ]]; }
wait_for two || fail "dunst resumed: no catch-up ($(on_view) on view)"
dunstctl close-all
closed() { history_summaries | grep -qx 'While You Were Away'; }
wait_for closed || fail "dunst resumed: the catch-up is not in dunst's history: $(history_summaries)"
echo ok
