#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program with tray hosts that speak StatusNotifierItem over D-Bus. On xfce4-panel
# the menu is read back over com.canonical.dbusmenu in both languages and an item chosen
# through it opens its window; the item's ContextMenu (what sway's bar calls on a right
# click) opens our menu at the point given. Without any host, a stand-in watcher that comes after the
# program (and comes again, as a restarted panel) gets the icon within 2 s, a host that goes
# away (the watcher, or the panel quitting) brings the hidden window back, and while idle
# the program opens no bus connection.
set -euo pipefail
app=$1 watcher=$2
source "$(dirname "$0")/../lib/session.sh"
need_tools dbus-daemon dbus-monitor gdbus xfce4-panel xdotool
private_work
fail() { echo "FAIL: $*"; show_logs 8 'WARNING\|^$'; exit 1; }

x_session "$work"
export LC_ALL= LC_MESSAGES=

# The program's item as "SERVICE PATH".
app_item() { items_of "$app_pid" | head -n 1; }
registered() { [[ -n $(app_item) ]]; }
window() { xdotool search --name '^ZeravPro Alert Notice Setting$' 2>/dev/null | head -n 1; }
viewable() { xwininfo -id "$(window)" 2>/dev/null | grep -q 'Map State: IsViewable'; }
hidden() { ! viewable; }
# Closes the window into the tray, ends the host with end_host and sees the window return.
host_goes_away() {
  local what=$1 end_host=$2
  xdotool key --window "$(window)" Escape
  within 3 hidden || fail "$what: closing did not hide the window into the tray"
  $end_host
  within 2 viewable || fail "$what: the host went away and the window did not come back within 2 s"
}
# A popup window of ours (Qt's menus are override-redirect) whose top left corner is at X Y.
menu_at() {
  local w info
  for w in $(xdotool search --onlyvisible --class torvane-alert 2>/dev/null); do
    info=$(xwininfo -id "$w" 2>/dev/null) || continue
    grep -q 'Override Redirect State: yes' <<<"$info" && grep -q "Absolute upper-left X:  *$1\$" <<<"$info" &&
      grep -q "Absolute upper-left Y:  *$2\$" <<<"$info" && return 0
  done
  return 1
}

# --- xfce4-panel: the exported menu, in both languages, and an item chosen through it.
start_session_bus bus-panel
start_xfce_panel

# LANG | the menu's labels | the item chosen | the title of the window it opens
cases=(
  "C.UTF-8|About,Alert...,History,Pause notices for an hour,Muted alerts,None,Unmute all,Exit|History|History"
  "zh_CN.UTF-8|关于,设定...,历史记录,暂停通知一小时,已静音的警报,无,全部取消静音,退出|关于|关于 Zorera Zirov Torvane Alert"
)
for case in "${cases[@]}"; do
  IFS='|' read -r lang labels item title <<<"$case"
  LANG=$lang run_app app.log
  within 10 listening || fail "$lang: the program does not listen"
  within 5 registered || fail "$lang: no item registered with the panel's watcher"
  read -r service path <<<"$(app_item)"
  menu=$(item_menu "$service" "$path")
  [[ -n $menu && $menu != /NO_DBUSMENU ]] || fail "$lang: the item exports no menu ($menu)"
  layout=$(menu_layout "$service" "$menu") || fail "$lang: GetLayout failed"
  got=$(grep -o "'label': <'[^']*'>" <<<"$layout" | cut -d"'" -f4 | paste -sd,)
  [[ $got == "$labels" ]] || fail "$lang: menu labels '$got', expected '$labels'"
  id=$(menu_id "$layout" "$item")
  [[ -n $id ]] || fail "$lang: no item '$item' in $layout"
  menu_click "$service" "$menu" "$id" || fail "$lang: the menu event was refused"
  opened() {
    local w
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      [[ $(xdotool getwindowname "$w") == "$title" ]] && return 0
    done
    return 1
  }
  within 5 opened || fail "$lang: choosing '$item' opened no '$title' window"
  gdbus call --session -d "$service" -o "$path" -m org.kde.StatusNotifierItem.ContextMenu 300 200 >/dev/null ||
    fail "$lang: ContextMenu was refused"
  within 5 menu_at 300 200 || fail "$lang: ContextMenu opened no menu at (300, 200)"
  end_app
done
# Exit chosen in the menu ends the program with status 0.
run_app app.log
within 10 listening || fail "Exit: the program does not listen"
within 5 registered || fail "Exit: no item registered with the panel's watcher"
read -r service path <<<"$(app_item)"
menu=$(item_menu "$service" "$path")
# The pause item, chosen through the menu, offers to resume; chosen again, to pause.
layout() { menu_layout "$service" "$menu"; }
offers() { layout | grep -q "'label': <'$1'>"; }
menu_choose "$service" "$menu" "Pause notices for an hour"
within 3 offers "Resume notices" || fail "paused, the menu does not offer to resume: $(layout)"
menu_choose "$service" "$menu" "Resume notices"
within 3 offers "Pause notices for an hour" || fail "resumed, the menu does not offer to pause: $(layout)"
menu_choose "$service" "$menu" Exit
# A program still running after 5 s is killed, which no exit status 0 hides.
(sleep 5; kill -KILL "$app_pid" 2>/dev/null) &
guard=$!
status=0
wait "$app_pid" || status=$?
kill "$guard" 2>/dev/null || true
[[ $status -eq 0 ]] || fail "Exit chosen in the menu did not end the program with status 0 ($status)"
# The panel quits while the window is hidden in it.
run_app app.log
within 10 listening || fail "the program does not listen"
within 5 registered || fail "no item registered with the panel's watcher"
end_panel() { stop_piece xfce4-panel; }
host_goes_away "xfce4-panel quitting" end_panel
end_app

# --- No host at start; a stand-in watcher comes later and again (a restarted panel).
start_session_bus bus-standin
run_app app.log
within 10 listening || fail "the program does not listen"
sleep 1
dbus-monitor --session "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged'" \
  >"$work/monitor.log" 2>&1 &
monitor=$!
pids+=($monitor)
sleep 4
kill "$monitor"
# New connections show as a unique name whose old owner is empty.
opened=$(awk '/member=NameOwnerChanged/ {n=0; next} /string/ {n++; v[n]=$2} n==2 && v[1] ~ /^":/ && v[2] == "\"\"" {c++; n=3} END {print c+0}' \
  "$work/monitor.log")
[[ $opened -eq 0 ]] || fail "the idle program opened $opened bus connections in 4 s"

for round in first restarted; do
  start_bus_service "watcher-$round" org.kde.StatusNotifierWatcher "$watcher"
  got_icon() { grep -q '^registered org\.kde\.StatusNotifierItem-[0-9]*-1/StatusNotifierItem$' "$work/desk-watcher-$round.log"; }
  within 2 got_icon || fail "$round: the icon did not register within 2 s"
  end_standin() { stop_piece "watcher-$round"; }
  host_goes_away "$round stand-in watcher" end_standin
done
end_app
echo ok
