#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The skinned pop-up is drawn whole on the desktop DESK: for each notice kind the desktop's own
# screen (a root screenshot on X, grim on sway, weston's screenshooter) shows the skin's pixels
# over the window's full height, the window lies fully on screen and, on X, stands at the
# panel inside the work area. On sway, weston and KDE on Wayland no notification service runs,
# so the pop-up is what shows the notices there.
#   popup_whole.sh APP SIM DESK    DESK: gnome, kde, kde_wayland, lxqt-top, lxqt-left, lxqt-right,
#                                  sway, weston
set -euo pipefail
app=$1 sim=$2 desk=$3
source "$(dirname "$0")/../lib/session.sh"
private_work
fail() {
  echo "FAIL ($desk): $*"
  for f in "$work"/desk-*.log "$work/app.log"; do
    [[ -s $f ]] && { echo "--- $f"; grep -v ALSA "$f" | tail -n 15; }
  done
  exit 1
}
user_session "$work"
export LANG=C.UTF-8 LC_ALL=

# The work area as "left top right bottom".
work_area() { xprop -root _NET_WORKAREA | sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*/\1 \2 \3 \4/p' |
  awk '{print $1, $2, $1 + $3, $2 + $4}'; }

# The pop-up as "x y width height" while it is mapped, on X (the program's 240 px wide window)
# or on sway (the program's window content, from sway's tree).
popup_x11() {
  xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) .*("torvane-alert" "torvane-alert") *240x\([0-9]*\)+-\{0,1\}[0-9]*+-\{0,1\}[0-9]* *+\(-\{0,1\}[0-9]*\)+\(-\{0,1\}[0-9]*\).*/\1 \3 \4 \2/p' |
    while read -r id x y h; do
      xwininfo -id "$id" | grep -q 'Map State: IsViewable' && echo "$x $y 240 $h"
    done
}
popup_sway() {
  swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
for n in walk(json.load(sys.stdin)):
    if n.get("pid") == int(sys.argv[1]) and n.get("visible") and n.get("window_rect", {}).get("width") == 240:
        r, w = n["rect"], n["window_rect"]
        print(r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])' "$app_pid"
}
popup_weston() {
  weston-debug scene-graph 2>/dev/null | grep -A1 "top-level window 'torvane-alert'" |
    sed -n 's/.*position: (\([0-9-]*\), \([0-9-]*\)) -> (\([0-9-]*\), \([0-9-]*\)).*/\1 \2 \3 \4/p' |
    awk '{print $1, $2, $3 - $1, $4 - $2}'
}
# KWin: the program's 240 px wide window, from KWin's own list.
popup_kwin() {
  kwin_windows | awk -F'|' -v pid="$app_pid" '$1 == pid {split($4, g, " "); if (g[3] == 240) print $4}'
}
popup() { "popup_$screen"; }
whole() { [[ $(popup) == *" 240 160" ]]; }
gone() { [[ -z $(popup) ]]; }

# The rows of 16 px bands of the rectangle X Y W H on screen in which under half the pixels are
# the skin's yellow: the bands where the screen shows no pop-up.
bare_bands() {
  local shot=$work/shot.png
  case $screen in
    x11) import -window root -crop "${3}x$4+$1+$2" "$shot" ;;
    sway) grim -g "$1,$2 ${3}x$4" "$shot" ;;
    weston)
      rm -f "$work"/wayland-screenshot-*.png
      (cd "$work" && weston-screenshooter) >/dev/null 2>&1
      convert "$work"/wayland-screenshot-*.png -crop "${3}x$4+$1+$2" "$shot"
      ;;
    kwin)
      "$(dirname "$0")/../lib/kwin_screenshot.py" "$work/screen.ppm"
      convert "$work/screen.ppm" -crop "${3}x$4+$1+$2" "$shot"
      ;;
  esac
  convert "$shot" -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\2 \3 \4 \5/p' |
    awk -v w="$3" -v h="$4" '{b = int($1 / 16); n[b]++; if ($2 > 200 && $3 > 200 && $4 < 150) y[b]++}
      END {for (b = 0; b * 16 < h; b++) if (y[b] < n[b] / 2) printf "%d-%d ", b * 16, b * 16 + 15}'
}

# Checks the pop-up now out for KIND: whole, on screen, and (on X) at the panel EDGE inside
# the work area; then closes it with its close box.
check_popup() {
  local kind=$1 x y w h bare
  within 10 whole || fail "$kind: the pop-up never came out whole: '$(popup)'"
  read -r x y w h <<<"$(popup)"
  ((x >= 0 && y >= 0 && x + w <= 1024 && y + h <= 768)) || fail "$kind: the pop-up at $x,$y ${w}x$h is off the screen"
  if [[ $screen == x11 ]]; then
    local l t r b
    read -r l t r b <<<"$(work_area)"
    ((x >= l && y >= t && x + w <= r && y + h <= b)) || fail "$kind: the pop-up at $x,$y is outside the work area $l $t $r $b"
    case $edge in
      top) ((y == t && x + w == r)) ;;
      bottom) ((y + h == b && x + w == r)) ;;
      left) ((x == l && y + h == b)) ;;
      right) ((x + w == r && y + h == b)) ;;
    esac || fail "$kind: the pop-up at $x,$y does not stand at the $edge panel's tray end (work area $l $t $r $b)"
  fi
  sleep 0.5  # a frame of the compositor
  bare=$(bare_bands "$x" "$y" "$w" "$h")
  [[ -z $bare ]] || fail "$kind: the screen shows no pop-up in its rows $bare (at $x,$y)"
  # Sent away as a user would; weston's headless screen has no pointer: it runs out its stay.
  case $screen in
    x11) xdotool mousemove $((x + 222)) $((y + 15)) click 1 mousemove 0 400 ;;
    sway) swaymsg "[pid=$app_pid] kill" >/dev/null ;;
    kwin)
      # A click that came before KWin gave the new window the pointer is given again.
      for _ in 1 2 3; do
        python3 "$(dirname "$0")/../lib/kwin_input.py" move $((x + 222)) $((y + 15)) wait 0.2 click left move 0 400
        within 2 gone && break
      done
      ;;
  esac
  within 15 gone || fail "$kind: the pop-up did not go"
}

screen=x11
case $desk in
  gnome | kde | lxqt-*)
    start_xvfb || piece_failed xvfb "Xvfb did not start"
    export QT_QPA_PLATFORM=xcb
    start_session_bus
    ;;&
  gnome)
    start_gnome
    edge=top
    ;;
  kde)
    start_kde
    # The row is about a compositing KWin: one that gave up on OpenGL would prove nothing.
    kwin_composites() {
      gdbus call --session -d org.kde.KWin -o /Compositor -m org.freedesktop.DBus.Properties.Get \
        org.kde.kwin.Compositing active 2>/dev/null | grep -q true
    }
    within 10 kwin_composites || piece_failed kwin "KWin does not composite"
    edge=bottom
    ;;
  lxqt-top | lxqt-left | lxqt-right)
    edge=${desk#lxqt-}
    start_lxqt "${edge^}"
    ;;
  sway)
    start_session_bus bare
    start_sway
    # Its notification daemon goes: the pop-up is what shows the notices then.
    stop_piece mako
    within 10 eval '! bus_owned org.freedesktop.Notifications' || fail "mako stays on the bus"
    swaymsg() { "${as_desk[@]}" swaymsg -s "$SWAYSOCK" "$@"; }
    export QT_QPA_PLATFORM=wayland
    screen=sway
    ;;
  kde_wayland)
    start_session_bus bare
    start_kwin_wayland
    # Plasma without its notification server: the pop-up is what shows the notices then.
    start_plasma_wayland no-notifications
    screen=kwin
    ;;
  weston)
    start_session_bus bare
    # --debug: its scene graph and screenshooter are open to clients.
    start_weston --width=1024 --height=768 --debug
    export QT_QPA_PLATFORM=wayland
    screen=weston
    ;;
  *) fail "no such desktop" ;;
esac

run_app app.log
registered() { [[ -n $(items_of "$app_pid") ]]; }
if [[ $desk == weston ]]; then
  within 20 listening || fail "the program does not listen"
else
  within 20 registered || fail "the tray item did not register"
fi

# Each kind the pop-up shows, in an order each can be shown in: the recall (the tray item's
# activation) brings the attack back, and messages wait for the block's end.
recall() {
  local service path
  within 5 registered || { echo "the tray item is gone"; return 1; }
  read -r service path <<<"$(items_of "$app_pid" | head -n 1)"
  gdbus call --session -d "$service" -o "$path" -m org.kde.StatusNotifierItem.Activate 0 0 2>&1 >/dev/null
}
kinds=("attack|$sim --port $port attack --name Slammer")
# Weston has no tray to recall from.
[[ $desk == weston ]] || kinds+=("recall|recall")
kinds+=(
  "block|$sim --port $port block"
  "message|$sim --port $port unblock && $sim --port $port message Whole"
)
for row in "${kinds[@]}"; do
  kind=${row%%|*}
  said=$(eval "${row#*|}" 2>&1) || fail "$kind: could not be sent: $said"
  check_popup "$kind"
done
echo ok
