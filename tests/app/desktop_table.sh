#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on one real desktop, a row of checks each; the desktop's table says which
# rows it has. A desktop piece that does not come up fails the whole test with its log; a row
# that fails is said and the next row still runs.
#   registers-before  started before the desktop, its item registers with the desktop's watcher
#   history           History chosen in the item's menu opens its window: clicked in GNOME's top
#                     bar, KDE's and icewm's trays, by the keys in the menu sway's ContextMenu
#                     shows, elsewhere as the desktop's host sends the choice
#   bubble            an attack's bubble reaches the desktop's own notification server
#   registers-after   started once the desktop is up, its item registers
#   popup             an attack's pop-up is drawn: its rectangle on screen is not what was there
#   bar-restart       the bar is restarted: the item registers with the new watcher
#   context-menu      a right click on the item in sway's bar shows our menu (the bar has none),
#                     and Exit clicked there ends the program
set -euo pipefail
desktop=$1 app=$2 sim=$3
source "$(dirname "$0")/../lib/session.sh"
private_work
failures=0
fail() { echo "FAIL: $desktop $row: $*"; failures=$((failures + 1)); }

case $desktop in
  gnome) rows=(registers-before history bubble registers-after popup) ;;
  kde) rows=(registers-before history bubble registers-after popup) ;;
  # On Wayland the notices go to the desktop's server: there is no pop-up to look for.
  kde_wayland) rows=(registers-before history bubble registers-after) ;;
  lxqt) rows=(registers-before history bubble registers-after popup) ;;
  sway) rows=(registers-after bubble bar-restart history context-menu) ;;
  xfce) rows=(registers-before history bubble registers-after popup) ;;
  icewm) rows=(registers-before history registers-after popup) ;;
  *) echo "no table for $desktop"; exit 2 ;;
esac

row=setup
user_session "$work"
export LANG=C.UTF-8 LC_ALL= LC_MESSAGES=
if [[ $desktop == sway ]]; then
  start_session_bus any
  export QT_QPA_PLATFORM=wayland
elif [[ $desktop == kde_wayland ]]; then
  # The compositor is the display: autostart starts the program once it is up, before the rest.
  start_session_bus
  start_kwin_wayland
else
  start_xvfb || piece_failed xvfb "Xvfb did not start"
  start_session_bus
  export QT_QPA_PLATFORM=xcb
fi
settings=$XDG_CONFIG_HOME/torvane-alert/settings.ini
app_pid=

# start_app STYLE        the program, as autostart starts it, with NoticeStyle=STYLE
start_app() {
  end_app
  sed -i '/^NoticeStyle=/d' "$settings"
  echo "NoticeStyle=$1" >>"$settings"
  run_app app.log
  within 10 listening || { fail "the program does not listen"; tail -n 20 "$work/app.log"; }
}
start_desktop() {
  case $desktop in
    xfce) start_xfce_panel && start_notifier xfce4-notifyd "$(compgen -G '/usr/lib/*/xfce4/notifyd/xfce4-notifyd')" ;;
    lxqt) start_lxqt && start_notifier lxqt-notificationd lxqt-notificationd ;;
    kde_wayland) start_plasma_wayland ;;
    *) "start_$desktop" ;;
  esac
}
# icewm's tray is XEmbed only: the icon is one of the program's small windows, docked there.
docked_icon() {
  xwininfo -root -tree | sed -n 's/.*("torvane-alert" "torvane-alert") *\([0-9]*\)x\([0-9]*\)+-\{0,1\}[0-9]*+-\{0,1\}[0-9]* *+\([0-9]*\)+\([0-9]*\).*/\1 \2 \3 \4/p' |
    awk '$1 > 8 && $1 <= 64 && $2 <= 64 {print $3 + int($1 / 2), $4 + int($2 / 2); exit}'
}
# GNOME: the extension's button for the item of SERVICE, keyed by the item as it registered
# ("SERVICE" or "SERVICE@PATH").
gnome_button() {
  echo "Main.panel.statusArea[Object.keys(Main.panel.statusArea).find(k => k === 'appindicator-$1' || k.startsWith('appindicator-$1@'))]"
}
# Registered, and in GNOME shown too: the extension hides a Passive item.
registered() {
  local service path
  [[ $desktop != icewm ]] || { [[ -n $(docked_icon) ]]; return; }
  read -r service path <<<"$(items_of "$app_pid" | head -n 1)"
  [[ -n $service ]] || return 1
  [[ $desktop != gnome || $(gnome_eval "$(gnome_button "$service")?.visible") == true ]]
}
visible_title() {
  local w
  for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do return 0; done
  return 1
}

# A Notify call to the notification service whose summary is $1 and the answer to it, from the
# dbus-monitor log $2:
# prints the answering connection and the notification's id.
notify_answer() {
  python3 - "$1" "$2" <<'EOF'
import re, sys
summary, log = sys.argv[1], open(sys.argv[2], errors="replace").read()
calls = {}
for block in re.split(r"\n(?=\S)", log):
    head = block.split("\n", 1)[0]
    fields = dict(re.findall(r"(\w+)=(\S+)", head))
    # The program's own call names the service; a proxy's forwarded one goes to a connection.
    if head.startswith("method call") and "member=Notify" in head and \
            fields.get("destination") == "org.freedesktop.Notifications":
        strings = re.findall(r'^\s+string "(.*)"$', block, re.M)
        if len(strings) >= 3 and strings[2] == summary:
            calls[(fields["sender"], fields["serial"])] = True
    elif head.startswith("method return") and (fields.get("destination"), fields.get("reply_serial")) in calls:
        number = re.search(r"uint32 (\d+)", block)
        print(fields["sender"], number.group(1) if number else "none")
        break
EOF
}

row_registers_before() {
  start_app desktop
  start_desktop
  within 10 registered || fail "started before the desktop, no item registered ($(watcher_get RegisteredStatusNotifierItems))"
}
row_registers_after() {
  start_app popup
  within 10 registered || fail "started after the desktop, no item registered ($(watcher_get RegisteredStatusNotifierItems))"
}
# GNOME: the centre of the button of SERVICE's item in the top bar, or of the item LABEL in
# its open menu.
gnome_centre() {
  local actor
  actor=$(gnome_button "$1")
  [[ -z ${2:-} ]] || actor="$actor.menu._getMenuItems().find(i => i.label && i.label.text === '$2')"
  gnome_eval "(a => { const [x, y] = a.get_transformed_position(); return Math.round(x + a.width / 2) + ' ' + Math.round(y + a.height / 2); })($actor)" |
    tr -d '"'
}
# GNOME: a click on the item's button opens its menu, a click on History chooses it.
gnome_choose_history() {
  local service=$1 at opened= _
  menu_open() { [[ $(gnome_eval "$(gnome_button "$service").menu.isOpen") == true ]]; }
  # The button may still be moving into its place as the bar lays out: a missed click is given
  # again where the button is then.
  for _ in 1 2 3; do
    within 2 eval 'at=$(gnome_centre "$service") && [[ -n $at ]]' || continue
    xdotool mousemove ${at% *} ${at#* } click 1
    within 2 menu_open && { opened=1; break; }
  done
  [[ -n $at ]] || { fail "the item of $service has no button in the top bar: $(gnome_eval 'Object.keys(Main.panel.statusArea).join()')"; return 1; }
  [[ -n $opened ]] || { fail "a click on the item's button at $at opened no menu"; return 1; }
  at=$(gnome_centre "$service" History)
  [[ -n $at ]] || { fail "no History in the shell's menu"; return 1; }
  xdotool mousemove ${at% *} ${at#* } click 1
}
# A mapped window of the program of a menu's size.
menu_up() {
  local id
  for id in $(xwininfo -root -tree |
    sed -n 's/^ *\(0x[0-9a-f]*\) .*("torvane-alert" "torvane-alert") *\([0-9]*\)x\([0-9]*\)+.*/\1 \2 \3/p' |
    awk '$2 > 64 && $2 < 240 && $3 > 64 {print $1}'); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}
# icewm: a right click on the docked icon opens our menu, the keys choose History (its third
# item). A click the tray swallowed is given again, as a user would.
icewm_choose_history() {
  local at _
  at=$(docked_icon)
  for _ in 1 2 3; do
    xdotool mousemove 10 10 sleep 0.3 mousemove ${at% *} ${at#* } sleep 0.2 click 3
    within 2 menu_up && { sleep 0.3; xdotool key Down Down Down Return; return 0; }
  done
  fail "a right click on the docked icon opened no menu"
  return 1
}
# KDE: the centre of our icon in plasmashell's tray, found by its colours (the blue main icon or
# the red alert icon) in the right half of the bottom panel.
kde_icon_at() {
  import -window root -crop 524x44+500+724 -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p' |
    awk '{r = $3; g = $4; b = $5
          if ((b > 150 && r < 100 && g < 120) || (r > 150 && g < 80 && b < 80)) {n++; x[n] = $1; y[n] = $2; bin[int($1 / 10)]++}}
         END {for (k in bin) if (bin[k] > best) {best = bin[k]; m = k}
              for (i = 1; i <= n; i++) if (x[i] >= m * 10 - 16 && x[i] < m * 10 + 26) {c++; sx += x[i]; sy += y[i]}
              if (c > 20) print int(sx / c) + 500, int(sy / c) + 724}'
}
# KDE: a right click on the icon opens plasmashell's menu of our items, the keys choose History
# (its third item); a click the panel swallowed is given again.
kde_choose_history() {
  local at _
  at=$(kde_icon_at)
  [[ -n $at ]] || { fail "no icon of ours in plasmashell's tray"; return 1; }
  for _ in 1 2 3; do
    xdotool mousemove 10 10 sleep 0.3 mousemove ${at% *} ${at#* } sleep 0.2 click 3 sleep 0.7 key Down Down Down Return
    within 2 visible_title History && return 0
    xdotool key Escape
  done
  return 0
}
row_history() {
  local service path menu layout id
  if [[ $desktop == icewm || $desktop == kde || $desktop == kde_wayland ]]; then
    "${desktop}_choose_history" || return 0
    within 5 visible_title History || fail "History chosen in the menu opened no History window"
    return 0
  fi
  read -r service path <<<"$(items_of "$app_pid" | head -n 1)"
  [[ -n $service ]] || { fail "no item"; return; }
  if [[ $desktop == gnome ]]; then
    gnome_choose_history "$service" || return 0
    within 5 visible_title History || fail "History chosen in the shell's menu opened no History window"
    return 0
  fi
  if [[ $desktop == sway ]]; then
    sway_choose_history "$service" "$path" || return 0
    sway_history() { swaymsg -t get_tree | grep -q '"name": "History"'; }
    within 5 sway_history || { fail "History chosen in the menu that ContextMenu showed opened no History window"; return 0; }
    # Closed again: the next row counts the program's tiled windows.
    swaymsg '[title="^History$"] kill' >/dev/null
    within 5 eval '! sway_history' || fail "the History window did not close"
    return 0
  fi
  menu=$(item_menu "$service" "$path")
  layout=$(menu_layout "$service" "$menu") || { fail "the item's menu $menu gives no layout"; return; }
  id=$(menu_id "$layout" History)
  [[ -n $id ]] || { fail "no History in the menu: $layout"; return; }
  # What a host sends when the item is chosen: the hovered item first, then the click.
  gdbus call --session -d "$service" -o "$menu" -m com.canonical.dbusmenu.AboutToShow -- 0 >/dev/null || true
  menu_click "$service" "$menu" "$id" || { fail "the menu event was refused"; return; }
  within 5 visible_title History || fail "History chosen in the menu opened no History window"
}
row_bubble() {
  local answer owner
  start_piece monitor dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications'" \
    "type='method_return'"
  sleep 0.5
  "$sim" --port "$port" attack --name Desk.Probe --severity M >/dev/null
  answered() { answer=$(notify_answer "Desk.Probe blocked (Medium)" "$work/desk-monitor.log") && [[ -n $answer ]]; }
  within 5 answered || { fail "no answered Notify with the summary 'Desk.Probe blocked (Medium)'"; return; }
  owner=$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetNameOwner org.freedesktop.Notifications | cut -d"'" -f2)
  [[ ${answer% *} == "$owner" ]] || fail "answered by ${answer% *}, not the desktop's server $owner"
  case $desktop in
    gnome)
      in_shell() { gnome_eval 'Main.messageTray.getSources().flatMap(s => s.notifications.map(n => n.title)).join("|")' |
        grep -q 'Desk.Probe blocked (Medium)'; }
      within 5 in_shell || fail "GNOME Shell's notification list lacks the bubble: $(gnome_eval \
        'Main.messageTray.getSources().flatMap(s => s.notifications.map(n => n.title)).join("|")')" ;;
    kde | kde_wayland) [[ $(bus_pid "$owner") == "$(bus_pid org.kde.plasmashell)" ]] || fail "the server is not plasmashell's" ;;
    lxqt | xfce) [[ $(bus_pid "$owner") == "$notifier_pid" ]] || fail "the server is not the desktop's own" ;;
    sway) in_mako() { makoctl list | grep -q 'Desk.Probe blocked (Medium)'; }
      within 5 in_mako || fail "mako does not list the bubble: $(makoctl list)" ;;
  esac
}
# The program's mapped 240-pixel-wide window (the pop-up) as "x y width height".
popup_rect() {
  xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) .*("torvane-alert" "torvane-alert") *240x\([0-9]*\)+-\{0,1\}[0-9]*+-\{0,1\}[0-9]* *+\(-\{0,1\}[0-9]*\)+\(-\{0,1\}[0-9]*\).*/\1 \3 \4 \2/p' |
    while read -r id x y h; do
      xwininfo -id "$id" | grep -q 'Map State: IsViewable' && { echo "$x $y 240 $h"; break; }
    done
}
row_popup() {
  local x y w h changed
  import -window root "$work/before.png"
  "$sim" --port "$port" attack --name Desk.Popup >/dev/null
  # Out when its full height stays put for a tenth of a second.
  out() { local a b; a=$(popup_rect); sleep 0.1; b=$(popup_rect); [[ -n $a && $a == "$b" && $a == *" 160" ]]; }
  within 5 out || { fail "no pop-up came fully out: '$(popup_rect)'"; return; }
  read -r x y w h <<<"$(popup_rect)"
  import -window root "$work/after.png"
  # Below its top edge: the strip a compositing manager may be the only part to show.
  changed=$(compare -metric AE -fuzz 4% -extract "${w}x$((h - 20))+$x+$((y + 20))" \
    "$work/before.png" "$work/after.png" null: 2>&1 || true)
  [[ ${changed%%.*} -ge $((w * (h - 20) / 2)) ]] ||
    fail "the pop-up at $x,$y is not drawn: $changed of $((w * (h - 20))) pixels below its top edge differ from the background"
}
row_bar_restart() {
  local before
  before=$(bus_pid org.kde.StatusNotifierWatcher)
  swaymsg reload >/dev/null
  new_watcher() { local p; p=$(bus_pid org.kde.StatusNotifierWatcher); [[ -n $p && $p != "$before" ]] && tray_host_up; }
  within 10 new_watcher || { fail "the restarted bar registered no new watcher"; return; }
  within 10 registered || fail "no item registered with the restarted bar's watcher"
}
# sway: keys pressed on a virtual keyboard, which takes its first key to set itself up.
sway_keys() {
  local args=(-k Shift_L) key
  for key in "$@"; do args+=(-k "$key"); done
  wtype "${args[@]}"
}
# sway: the menu asked for as the bar asks, History chosen in it by the keys (its third item).
sway_choose_history() {
  local service=$1 path=$2
  gdbus call --session -d "$service" -o "$path" -m org.kde.StatusNotifierItem.ContextMenu -- 1000 10 >/dev/null ||
    { fail "ContextMenu was refused"; return 1; }
  sleep 1
  sway_keys Down Down Down Return
}
row_context_menu() {
  local shot=$work/bar.png at x y w h menu tiled status=0
  # The item's place on the bar: the first pixel of a shield's fill (main, alert or block icon).
  item_on_bar() {
    grim "$shot" &&
      at=$(convert "$shot" -crop 1024x40+0+0 +repage txt:- 2>/dev/null |
        awk -F: '!found && tolower($0) ~ /#(2860c8|d03030|e68c14) / {print $1; found = 1}') &&
      [[ -n $at ]]
  }
  within 5 item_on_bar || { fail "the item's icon is not on the bar"; return; }
  x=${at%,*} y=${at#*,}
  # A person's right click on it: swaybar has no menu of its own and asks for ours.
  python3 "$(dirname "$0")/../lib/wayland_click.py" "$((x + 2))" "$((y + 2))" 1024 768 right ||
    { fail "no right click"; return; }
  # On Wayland a menu with no window of ours under it is a window of its own: sway floats it at
  # its size, and fills no screen with it.
  floating_menu() {
    menu=$(swaymsg -t get_tree | python3 -c '
import json, sys
def nodes(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from nodes(c)
tree = json.load(sys.stdin)
floating = [f for n in nodes(tree) for f in n.get("floating_nodes", [])]
ours = [n for n in nodes(tree) if n.get("app_id") == "net.torvane.Alert" and n.get("visible")]
for n in ours:
    r, w = n["rect"], n["window_rect"]
    if n in floating and 60 <= w["width"] <= 500 and 60 <= w["height"] <= 500:
        print(r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])
')
    [[ -n $menu ]]
  }
  within 5 floating_menu || { fail "the right click showed no floating menu of its size"; return; }
  # A menu may come as a floating window (a Wayland client cannot place a pop-up without a
  # surface of its own under it), never as a tiled one filling the screen.
  tiled=$(swaymsg -t get_tree | python3 -c '
import json, sys
def tiled(node, pid):
    return sum((n.get("pid") == pid) + tiled(n, pid) for n in node.get("nodes", [])) + \
        sum(tiled(n, pid) for n in node.get("floating_nodes", []))
print(tiled(json.load(sys.stdin), int(sys.argv[1])))' "$app_pid")
  [[ $tiled -eq 0 ]] || { fail "the right click opened a tiled window"; return; }
  # Exit, the menu's last item, chosen with a left click ends the program cleanly.
  read -r x y w h <<<"$menu"
  python3 "$(dirname "$0")/../lib/wayland_click.py" "$((x + w / 2))" "$((y + h - 8))" 1024 768 left ||
    { fail "no left click"; return; }
  within 5 ended "$app_pid" || { fail "Exit chosen in the menu did not end the program"; return; }
  wait "$app_pid" || status=$?
  app_pid=
  [[ $status -eq 0 ]] || fail "Exit chosen in the menu ended the program with status $status"
}

# KDE on Wayland: windows are KWin's to tell, the screen is KWin's screenshot and the mouse
# and keys are KWin's fake input.
if [[ $desktop == kde_wayland ]]; then
  lib=$(dirname "$0")/../lib
  visible_title() { kwin_windows | grep -q "^$app_pid|[^|]*|$1|"; }
  # "import -window root ARGS..." as on X: the screen, then ARGS on it.
  import() { "$lib/kwin_screenshot.py" "$work/screen.ppm" && convert "$work/screen.ppm" "${@:3}"; }
  # As on X: a right click on our icon opens plasmashell's menu of our items, the keys choose
  # History (its third item); a click the panel swallowed is given again.
  kde_wayland_choose_history() {
    local at _
    # Registered comes before drawn: the tray lays the new icon out in its next frames.
    within 10 eval 'at=$(kde_icon_at) && [[ -n $at ]]' || { fail "no icon of ours in plasmashell's tray"; return 1; }
    for _ in 1 2 3; do
      python3 "$lib/kwin_input.py" move 10 10 wait 0.3 move ${at% *} ${at#* } wait 0.2 click right wait 0.7 \
        key Down key Down key Down key Return || { fail "no fake input"; return 1; }
      within 2 visible_title History && return 0
      python3 "$lib/kwin_input.py" key Escape
    done
    return 0
  }
fi

for row in "${rows[@]}"; do
  [[ $row == registers-before || -n ${desktop_up:-} ]] || start_desktop
  desktop_up=1
  before=$failures started=$EPOCHREALTIME
  "row_${row//-/_}"
  took=$(awk "BEGIN {printf \"%.1f\", $EPOCHREALTIME - $started}")
  [[ $failures -ne $before ]] || echo "pass: $desktop $row (${took} s)"
done
end_app
[[ $failures -eq 0 ]] || { echo "--- $work/app.log"; tail -n 20 "$work/app.log"; exit 1; }
echo ok
