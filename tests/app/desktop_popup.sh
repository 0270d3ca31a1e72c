#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under Xvfb with icewm as panel and tray host: an alert from the simulator
# slides the skinned pop-up out above the panel and back, the tray icon changes, the tray's
# right-click menu opens whether the window is hidden or shown, its History item opens the History
# window, a click on the pop-up opens History too, and a left click on the icon recalls the notice.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
private_work
fail() { echo "FAIL: $*"; show_logs 20; exit 1; }

x_session "$work"
export LANG=C.UTF-8 LC_ALL=
start_icewm

run_app app.log

# Windows of the program with their geometry: "id width height x y mapped".
windows() {
  xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) .*("torvane-alert" "torvane-alert") *\([0-9]*\)x\([0-9]*\)+-\{0,1\}[0-9]*+-\{0,1\}[0-9]* *+\(-\{0,1\}[0-9]*\)+\(-\{0,1\}[0-9]*\).*/\1 \2 \3 \4 \5/p' |
  while read -r id w h x y; do
    state=$(xwininfo -id "$id" | sed -n 's/.*Map State: //p')
    echo "$id $w $h $x $y $state"
  done
}
tray_icon() { windows | awk '$2 <= 64 && $3 <= 64 && $2 > 8 && $6 == "IsViewable" {print $4, $5, $2, $3; exit}'; }
popup() { windows | awk '$2 == 240 && $6 == "IsViewable" {print $4, $5, $3; exit}'; }
menu_open() { windows | awk '$6 == "IsViewable" && $2 > 64 && $2 < 240 && $3 > 64 {found=1} END {exit !found}'; }
colour_at() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p'; }
# The tray icon's dominant saturated colour: red (alert icon), blue (main icon) or other.
icon_colour() {
  read -r ix iy iw ih <<<"$(tray_icon)"
  import -window root -crop "${iw}x${ih}+$ix+$iy" -depth 8 txt:- |
    sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '{r=$1; g=$2; b=$3; if (r > 150 && g < 100 && b < 100) red++; else if (b > 150 && r < 100) blue++}
         END {print (red > 20 ? "red" : blue > 20 ? "blue" : "other")}'
}
has_tray() { [[ -n $(tray_icon) ]]; }
has_popup() { [[ -n $(popup) ]]; }
no_popup() { [[ -z $(popup) ]]; }
popup_full() { [[ $(popup) == *" 160" ]]; }
no_menu() { ! menu_open; }
is_red() { [[ $1 == red ]]; }
is_blue() { [[ $1 == blue ]]; }

within 10 has_tray || fail "no tray icon embedded"
sleep 0.5
is_blue "$(icon_colour)" || fail "main tray icon is not the blue one: $(icon_colour)"

"$sim" --port "$port" attack --name Slammer >/dev/null
within 5 has_popup || fail "no pop-up appeared"
# Fully out: 240 x 160 at the right, standing on the panel's top edge (the work area's bottom).
within 2 popup_full || fail "pop-up never fully out: $(popup)"
read -r px py ph <<<"$(popup)"
bottom=$(xprop -root _NET_WORKAREA | sed 's/.*, \([0-9]*\)$/\1/')
[[ $px -eq 784 && $ph -eq 160 && $((py + ph)) -eq $bottom ]] || fail "pop-up at $px,$py h $ph; work area bottom $bottom"
[[ $(colour_at $((px + 120)) $((py + 150))) != "000000" ]] || fail "pop-up shows no skin"
is_red "$(icon_colour)" || fail "tray icon did not turn to the alert icon: $(icon_colour)"
# A click on the pop-up's text (away from its close box) opens History and sends the pop-up away.
xdotool mousemove $((px + 60)) $((py + 90)) click 1
within 5 xdotool search --onlyvisible --name "^History\$" >/dev/null || fail "a click on the pop-up did not open History"
within 8 no_popup || fail "pop-up did not slide back"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "^History\$" | head -1)" key Escape
within 5 eval '! xdotool search --onlyvisible --name "^History\$" >/dev/null' || fail "Escape did not close History"

# Hidden settings window: the right-click menu opens (Escape closes it).
read -r ix iy iw ih <<<"$(tray_icon)"
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 3
within 3 menu_open || fail "right click opened no menu while the window is hidden"
xdotool key Escape
within 3 no_menu || fail "the menu did not close"

# The menu's History item opens the History window; Escape closes it. The pointer leaves the
# icon first, so the next press is a fresh click on it and not one the closed menu still owns;
# a click the tray host swallowed is given again, as a user would.
right_click_menu() {
  local _
  for _ in 1 2 3; do
    xdotool mousemove 10 10 sleep 0.3 mousemove $((ix + iw / 2)) $((iy + ih / 2)) sleep 0.2 click 3
    within 2 menu_open && return 0
  done
  return 1
}
right_click_menu || fail "right click opened no menu for History"
sleep 0.3
xdotool key Down Down Down Return
within 5 xdotool search --onlyvisible --name "^History\$" >/dev/null || fail "History did not open the History window"
history=$(xdotool search --onlyvisible --name "^History\$" | head -1)
# The tray stays usable while History is open.
right_click_menu || fail "right click opened no menu while History is open"
xdotool key Escape
within 3 no_menu || fail "the menu over History did not close"
xdotool windowactivate --sync "$history" key Escape
within 5 eval '! xdotool search --onlyvisible --name "^History\$" >/dev/null' || fail "Escape did not close the History window"

# A left click recalls the notice as a plain one (main icon).
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
within 5 has_popup || fail "left click did not recall the notice"
is_blue "$(icon_colour)" || fail "a recalled alert shows the main icon"

# A double click sends Alert...: the window comes back, and a right click still offers the menu
# (Exit stays within reach).
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click --repeat 2 --delay 80 1
title="ZeravPro Alert Notice Setting"
within 5 xdotool search --onlyvisible --name "^$title\$" >/dev/null || fail "double click did not restore the window"
sleep 0.3
right_click_menu || fail "right click opened no menu while the window is shown"
echo ok
