# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that run the real program: a private user session for it.
#
# start_xvfb        an Xvfb of our own on a free display (Xvfb picks the number and reports it
#                   once it accepts clients); exports DISPLAY and sets $xvfb to its pid; its
#                   output is $work/desk-xvfb.log in a private_work script
# stop_xvfb         ends it with TERM, so it removes its socket and lock file
# user_session DIR  points the XDG places at DIR, stores a free UDP port in the settings file
#                   and sets $port to it
# need_tools TOOL...  fails the script, naming the first TOOL that is not on PATH

start_xvfb() {
  local number log=/dev/null
  [[ -d ${work:-} ]] && log=$work/desk-xvfb.log
  exec 3<> <(:)
  # -noreset: the server must not reset when its last client goes (a killed program).
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$log" 2>&1 &
  xvfb=$!
  read -r -t 30 number <&3 || return 1
  exec 3<&-
  export DISPLAY=:$number
  unset DBUS_SESSION_BUS_ADDRESS
}

stop_xvfb() {
  [[ -n ${xvfb:-} ]] || return 0
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
}

user_session() {
  local dir=$1
  export XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data XDG_STATE_HOME=$dir/state HOME=$dir
  export CANBERRA_DRIVER=null
  mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/torvane-alert"
  chmod 700 "$XDG_RUNTIME_DIR"
  port=$(python3 -c 'import socket;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
  printf 'Port=%s\nInterval=10\n' "$port" >"$XDG_CONFIG_HOME/torvane-alert/settings.ini"
}

need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (scripts/install-deps.sh installs it)"; exit 1; }
  done
}

# headless_user DIR user_session DIR without a display, in the C.UTF-8 locale
headless_user() {
  user_session "$1"
  unset DISPLAY WAYLAND_DISPLAY
  export LANG=C.UTF-8 LC_ALL= LC_MESSAGES=
}

# show_output       what start_headless's program wrote to $work/out and $work/err
# show_logs [LINES] [NOISE]  the last LINES (12) lines of each $work/*.log, lines that match NOISE
#                   (ALSA's complaints) left out
show_output() { echo "--- stdout"; cat "$work/out" 2>/dev/null; echo "--- stderr"; cat "$work/err" 2>/dev/null; }
show_logs() {
  local f
  for f in "$work"/*.log; do
    echo "--- $f"
    { grep -v "${2:-ALSA}" "$f" || true; } | tail -n "${1:-12}"
  done
}

# private_work      a temp dir in $work, a list $pids of background processes, and $pid (the one
#                   start_headless runs) and $mounted (a mount point inside $work); on exit the
#                   processes are ended, the mount undone, the Xvfb stopped and the dir removed
private_work() {
  work=$(mktemp -d)
  pids=() pid= mounted=
  trap _end_private_work EXIT
}

_end_private_work() {
  local p
  [[ -n ${pid:-} ]] && pids+=("$pid")
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  [[ -n ${mounted:-} ]] && { umount "$mounted" 2>/dev/null || true; }
  stop_xvfb
  rm -rf "$work"
}

# start_headless      starts "$app" --headless with its output in $work/out and $work/err and
#                     its pid in $pid; waits up to 5 s for the listening line or the bind
#                     warning, else calls fail
# stop_headless       ends it with SIGTERM and expects a clean exit, else calls fail
start_headless() {
  # Emptied first: the last run's "listening" must not pass for this one's.
  : >"$work/err"
  "$app" --headless >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 100); do grep -q 'listening on UDP\|UDP port' "$work/err" && return 0; sleep 0.05; done
  fail "did not start within 5 s"
}
stop_headless() {
  kill -TERM "$pid"
  wait "$pid" || fail "exit status $? after SIGTERM"
  pid=
}

# press_from_end ID N  focuses window ID and presses the button N steps before the end of its
#                      focus chain (the first entry has the focus first): the windows' layout
#                      follows their texts, so a button is found by the keyboard, not by a place
press_from_end() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool windowfocus --sync "$1"
  sleep 0.3
  for _ in $(seq "$2"); do xdotool key shift+Tab; done
  xdotool key space
}

# --- The program with windows, "$app" of a private_work script.
# listening               its status says it listens
# run_app LOG [ARGS...]   "$app" ARGS in the background with its output in $work/LOG; sets $app_pid
# end_app                 ends $app_pid with TERM and waits for it, whatever its exit status
# ended PID               process PID has ended
ended() { ! kill -0 "$1" 2>/dev/null; }
listening() { "$app" status 2>/dev/null | grep -qx 'listening: yes'; }
run_app() {
  local log=$1
  shift
  "$app" "$@" >"$work/$log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
}
end_app() {
  [[ -n ${app_pid:-} ]] || return 0
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}

# --- Desktops. Each start_* function runs in a private_work script with the X server (or, for
# sway, none) and user_session set up, adds its processes to $pids, waits until its pieces are
# really up and, when one is not, prints that piece's log and calls fail: a desktop that the
# install script installs is never skipped. Logs are $work/desk-PIECE.log.

# within SECONDS CMD...   runs CMD every 0.1 s until it succeeds; status 1 once SECONDS passed
within() {
  local end=$((${EPOCHREALTIME/[.,]/} + $1 * 1000000))
  shift
  until "$@"; do
    ((${EPOCHREALTIME/[.,]/} < end)) || return 1
    sleep 0.1
  done
}

# piece_failed PIECE      prints $work/desk-PIECE.log and calls fail (then exits, whatever fail does)
piece_failed() {
  echo "--- $work/desk-$1.log"
  { grep -v '^$' "$work/desk-$1.log" 2>/dev/null || true; } | tail -n 40
  fail "${2:-$1 did not start}"
  exit 1
}

# start_piece PIECE CMD...  runs CMD in the background with its output in desk-PIECE.log and its
#                          input from $piece_input (else none); its pid is ${piece_pid[PIECE]}
# stop_piece PIECE         ends PIECE with TERM and waits for it
declare -gA piece_pid=()
start_piece() {
  local piece=$1
  shift
  "$@" <"${piece_input:-/dev/null}" >"$work/desk-$piece.log" 2>&1 &
  pids+=($!)
  piece_pid[$piece]=$!
}
stop_piece() {
  [[ -n ${piece_pid[$1]:-} ]] || return 0
  kill "${piece_pid[$1]}" 2>/dev/null || true
  wait "${piece_pid[$1]}" 2>/dev/null || true
  unset "piece_pid[$1]"
}

# x_session DIR            user_session DIR on an Xvfb of our own, Qt drawing on it
x_session() {
  user_session "$1"
  start_xvfb || piece_failed xvfb "Xvfb did not start"
  export QT_QPA_PLATFORM=xcb
}

# start_bus PIECE ARGS...  a dbus-daemon with ARGS; sets $bus_address once it listens
start_bus() {
  local piece=$1
  shift
  start_piece "$piece" dbus-daemon "$@" --nofork --print-address=1
  within 5 grep -q '^unix:' "$work/desk-$piece.log" || piece_failed "$piece"
  bus_address=$(grep -m 1 '^unix:' "$work/desk-$piece.log")
}

# start_session_bus [any|bare] [PIECE]  a private session bus (the piece session-bus, or PIECE)
#                          as DBUS_SESSION_BUS_ADDRESS; with "any", other users may connect too
#                          (sway and its bar run as another user); "bare" is open to every user
#                          too and starts no services on demand (no notification daemon can
#                          be woken)
start_session_bus() {
  local args=(--session)
  case ${1:-} in
    any)
      cat >"$work/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default"><allow user="*"/></policy>
</busconfig>
CONF
      args=(--config-file="$work/bus.conf" --address="unix:path=$work/bus")
      shift
      ;;
    bare)
      cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/><allow user="*"/>
  </policy>
</busconfig>
CONF
      args=(--config-file="$work/bus.conf")
      shift
      ;;
  esac
  start_bus "${1:-session-bus}" "${args[@]}"
  export DBUS_SESSION_BUS_ADDRESS=$bus_address
}

# bus_owned NAME          NAME has an owner on the session bus
# bus_pid NAME            prints the process id of NAME's owner
bus_owned() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner "$1" \
    2>/dev/null | grep -q true
}
bus_pid() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetConnectionUnixProcessID "$1" 2>/dev/null | grep -o '[0-9]\+' | tail -n 1
}

# watcher_get PROPERTY    a property of the StatusNotifierWatcher
# tray_host_up            a watcher with a host is on the bus
# items_of PID            the watcher's items ("SERVICE PATH" lines) whose owner is process PID
watcher_get() {
  gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}
tray_host_up() { watcher_get IsStatusNotifierHostRegistered | grep -q true; }
items_of() {
  local item service
  for item in $(watcher_get RegisteredStatusNotifierItems | grep -o "'[^']*'" | tr -d "'"); do
    # An item is "SERVICE/PATH" ("SERVICE@/PATH" in GNOME's extension), or a bare service name
    # when it sits at the usual path.
    item=${item/@\//\/}
    service=${item%%/*}
    [[ $(bus_pid "$service") == "$1" ]] || continue
    if [[ $item == */* ]]; then echo "$service /${item#*/}"; else echo "$service /StatusNotifierItem"; fi
  done
}

# item_menu SERVICE PATH        the object path of the menu the item exports
# menu_layout SERVICE MENU      that menu's layout, as GetLayout gives it
# menu_id LAYOUT LABEL          the id of the entry LABEL in LAYOUT
# menu_click SERVICE MENU ID    the click on the entry ID, as a host sends it
# menu_choose SERVICE MENU LABEL  menu_click on the entry LABEL; fails when there is none or the
#                               click is refused
item_menu() {
  gdbus call --session -d "$1" -o "$2" -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu |
    grep -o "objectpath '[^']*'" | cut -d"'" -f2
}
menu_layout() { gdbus call --session -d "$1" -o "$2" -m com.canonical.dbusmenu.GetLayout -- 0 -1 '[]'; }
menu_id() { grep -o "([0-9]*, {[^}]*'label': <'$2'>" <<<"$1" | grep -o '^([0-9]*' | tr -d '('; }
menu_click() { gdbus call --session -d "$1" -o "$2" -m com.canonical.dbusmenu.Event -- "$3" clicked '<int32 0>' 0 >/dev/null; }
menu_choose() {
  local layout id
  layout=$(menu_layout "$1" "$2")
  id=$(menu_id "$layout" "$3")
  [[ -n $id ]] || fail "no item '$3' in $layout"
  menu_click "$1" "$2" "$id" || fail "the menu event for '$3' was refused"
}

# panel_room            a panel took room at the screen's bottom edge (the work area ends above it)
panel_room() { xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= 0, 0, 1024, 7[0-5][0-9]'; }

# start_icewm             icewm, its panel at the bottom
start_icewm() {
  start_piece icewm icewm
  within 10 panel_room || piece_failed icewm "icewm published no work area"
}

# start_xfce_panel        xfce4-panel alone (no window manager), its StatusNotifierWatcher and host up
start_xfce_panel() {
  start_piece xfce4-panel xfce4-panel
  within 30 tray_host_up || piece_failed xfce4-panel "xfce4-panel registered no StatusNotifierWatcher with a host"
}

# start_bus_service PIECE NAME CMD...  CMD as PIECE; waits until NAME on the session bus is its
#                          own (not another process's, nor one the bus started on demand)
start_bus_service() {
  local piece=$1 name=$2
  shift 2
  start_piece "$piece" "$@"
  _owns_name() { [[ $(bus_pid "$name") == "${piece_pid[$piece]}" ]]; }
  within 10 _owns_name || piece_failed "$piece" "$piece does not own $name"
}

# start_notifier PIECE CMD...  a notification server: start_bus_service for
#                             org.freedesktop.Notifications; sets $notifier_pid
start_notifier() {
  start_bus_service "$1" org.freedesktop.Notifications "${@:2}"
  notifier_pid=${piece_pid[$1]}
}

# start_weston ARGS...    weston's headless backend with ARGS, no X display; exports WAYLAND_DISPLAY
start_weston() {
  unset DISPLAY
  start_piece weston weston --backend=headless-backend.so --socket=wayland-torvane --use-pixman --idle-time=0 "$@"
  within 10 test -S "$XDG_RUNTIME_DIR/wayland-torvane" || piece_failed weston
  export WAYLAND_DISPLAY=wayland-torvane
}

# gnome_eval JS           JS run in GNOME Shell (started with --unsafe-mode); prints its result
gnome_eval() {
  gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval "$1" 2>/dev/null |
    sed -n "s/^(true, '\(.*\)')$/\1/p"
}

# start_gnome             GNOME Shell on the X server with the AppIndicator extension on, a system
#                         bus of its own, and org.gnome.Shell.Eval open to the test (--unsafe-mode)
start_gnome() {
  local extension=ubuntu-appindicators@ubuntu.com
  # Without a system bus the shell dies at its login manager.
  start_bus system-bus --session
  export DBUS_SYSTEM_BUS_ADDRESS=$bus_address
  gsettings set org.gnome.shell enabled-extensions "['$extension']" >"$work/desk-gsettings.log" 2>&1 ||
    piece_failed gsettings "the AppIndicator extension could not be turned on"
  start_piece gnome-shell gnome-shell --x11 --replace --unsafe-mode
  gnome_up() { [[ $(gnome_eval 'Main.layoutManager._startingUp') == false ]]; }
  within 60 gnome_up || piece_failed gnome-shell
  # The shell opens in its overview, which hides every window; a user's first step is to leave it.
  gnome_eval 'Main.overview.hide()' >/dev/null
  overview_closed() { [[ $(gnome_eval 'Main.overview.visible || Main.overview.animationInProgress') == false ]]; }
  within 10 overview_closed || piece_failed gnome-shell "the overview did not close"
  extension_on() { [[ $(gnome_eval "Main.extensionManager.lookup('$extension')?.state") == 1 ]]; }
  within 10 extension_on || piece_failed gnome-shell "the extension $extension is not on: \
$(gnome_eval "String(Main.extensionManager.lookup('$extension')?.error)")"
  within 10 tray_host_up || piece_failed gnome-shell "the AppIndicator extension serves no StatusNotifierWatcher"
  within 10 bus_owned org.freedesktop.Notifications || piece_failed gnome-shell "no notification server"
}

# start_plasma_tray       kded5 with the StatusNotifierWatcher module loaded (as Plasma's session
#                         starter does), then plasmashell, awaited until its system tray is a host
start_plasma_tray() {
  start_piece kded5 kded5
  within 30 bus_owned org.kde.kded5 || piece_failed kded5
  # kded5 may go on in a process of its own.
  pids+=("$(bus_pid org.kde.kded5)")
  gdbus call --session -d org.kde.kded5 -o /kded -m org.kde.kded5.loadModule statusnotifierwatcher \
    >>"$work/desk-kded5.log" 2>&1 || piece_failed kded5 "kded5 did not load its StatusNotifierWatcher"
  within 10 bus_owned org.kde.StatusNotifierWatcher || piece_failed kded5 "no StatusNotifierWatcher"
  start_piece plasmashell plasmashell
  within 60 tray_host_up || piece_failed plasmashell "plasmashell's system tray registered no host"
}

# start_kde               KDE Plasma on the X server: kwin_x11, kded5 with the StatusNotifierWatcher
#                         module loaded (as the session starter does), plasmashell with its panel,
#                         system tray host and notification server
start_kde() {
  start_piece kwin kwin_x11
  within 30 bus_owned org.kde.KWin || piece_failed kwin
  start_plasma_tray
  within 10 bus_owned org.freedesktop.Notifications || piece_failed plasmashell "no notification server"
  [[ $(bus_pid org.freedesktop.Notifications) == "$(bus_pid org.kde.plasmashell)" ]] ||
    piece_failed plasmashell "org.freedesktop.Notifications is not plasmashell's"
  within 20 panel_room || piece_failed plasmashell "plasmashell's panel took no room"
}

# start_lxqt [EDGE]       openbox and the LXQt panel (status notifier and XEmbed tray plugins) at
#                         the screen's bottom, or at its EDGE (Top, Left or Right)
start_lxqt() {
  local edge=${1:-Bottom}
  start_piece openbox openbox
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  within 10 wm_up || piece_failed openbox
  # Found nowhere else once XDG_CONFIG_DIRS is not the system's.
  mkdir -p "$XDG_CONFIG_HOME/lxqt"
  sed "s/^position=.*/position=$edge/" /usr/share/lxqt/panel.conf >"$XDG_CONFIG_HOME/lxqt/panel.conf" ||
    piece_failed openbox "no /usr/share/lxqt/panel.conf"
  start_piece lxqt-panel env -u XDG_CONFIG_DIRS lxqt-panel
  within 20 tray_host_up || piece_failed lxqt-panel "lxqt-panel registered no StatusNotifierWatcher with a host"
  # A work area smaller than the screen.
  edge_room() { xprop -root _NET_WORKAREA 2>/dev/null | grep '= ' | grep -vq '= 0, 0, 1024, 768'; }
  if [[ $edge == Bottom ]]; then within 10 panel_room; else within 10 edge_room; fi ||
    piece_failed lxqt-panel "the panel took no room"
}

# start_sway              sway headless as the user nobody (it refuses root), its bar with the tray
#                         at the top and mako, on a session bus open to both users (start it first
#                         with start_session_bus any); exports WAYLAND_DISPLAY (a path) and SWAYSOCK
#                         and unsets DISPLAY; "${as_desk[@]}" CMD... runs CMD as that user.
start_sway() {
  local desk=$work/desk-user
  mkdir -p "$desk/run" "$desk/home"
  chown -R nobody:nogroup "$desk"
  # The program gives up root's powers before it connects: it reaches the socket as anyone does.
  chmod o+x "$work" && chmod 711 "$desk/run"
  cat >"$desk/sway.conf" <<'CONF'
output HEADLESS-1 resolution 1024x768
bar {
  position top
  tray_output *
}
CONF
  chmod 644 "$desk/sway.conf"
  desk_env=(HOME="$desk/home" XDG_RUNTIME_DIR="$desk/run" PATH=/usr/bin:/bin LANG=C.UTF-8
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
  as_desk=(env -i "${desk_env[@]}" setpriv --reuid=nobody --regid=nogroup --clear-groups)
  start_piece sway env -i "${desk_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c 'umask 0 && exec sway -c "$0"' "$desk/sway.conf"
  sway_socket() { compgen -G "$desk/run/wayland-[0-9]" >/dev/null && compgen -G "$desk/run/sway-ipc.*" >/dev/null; }
  within 10 sway_socket || piece_failed sway
  WAYLAND_DISPLAY=$(compgen -G "$desk/run/wayland-[0-9]" | head -n 1)
  SWAYSOCK=$(compgen -G "$desk/run/sway-ipc.*" | head -n 1)
  export WAYLAND_DISPLAY SWAYSOCK
  unset DISPLAY
  within 10 tray_host_up || piece_failed sway "swaybar registered no StatusNotifierWatcher with a host"
  as_desk=(env -i "${desk_env[@]}" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" setpriv --reuid=nobody --regid=nogroup --clear-groups)
  start_piece mako "${as_desk[@]}" mako
  within 10 bus_owned org.freedesktop.Notifications || piece_failed mako
}

# kwin_script NAME JS     runs JS in the KWin of this session (start_kde_wayland) and prints what
#                         it printed, one print a line: KWin's scripts print to its log, where a
#                         start and an end line with the run's own number frame each run
kwin_script() {
  local name=$1 file kwin_runs
  # Unique in subshells too, where a counter would not carry over.
  kwin_runs=$BASHPID.${EPOCHREALTIME/[.,]/}
  file=$work/kwin-$name-$kwin_runs.js
  printf 'print("torvane %s start");\n%s\nprint("torvane %s end");\n' "$kwin_runs" "$2" "$kwin_runs" >"$file"
  gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.loadScript "$file" "torvane-$kwin_runs" \
    >/dev/null 2>&1 || return 1
  gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.start >/dev/null 2>&1 || return 1
  within 5 grep -q "^js: torvane $kwin_runs end\$" "$work/desk-kwin.log" || return 1
  gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.unloadScript "torvane-$kwin_runs" \
    >/dev/null 2>&1 || true
  sed -n "/^js: torvane $kwin_runs start\$/,/^js: torvane $kwin_runs end\$/p" "$work/desk-kwin.log" | sed '1d;$d;s/^js: //'
}

# kwin_windows            KWin's windows, "PID|CLASS|CAPTION|X Y WIDTH HEIGHT" a line, those on screen
kwin_windows() {
  kwin_script windows 'workspace.clientList().forEach(function (c) {
  var g = c.frameGeometry;
  if (!c.minimized && !c.hidden)
    print(c.pid + "|" + c.resourceClass + "|" + c.caption + "|" + g.x + " " + g.y + " " + g.width + " " + g.height);
});'
}

# start_kde_wayland       KDE Plasma on Wayland: start_kwin_wayland, then start_plasma_wayland
# start_kwin_wayland      kwin_wayland on its virtual screen (1024x768, OpenGL on the CPU, its
#                         screenshot interface open to the test); exports WAYLAND_DISPLAY and
#                         QT_QPA_PLATFORM=wayland and unsets DISPLAY
# start_plasma_wayland [no-notifications]
#                         on that KWin: the activity manager, kded5 with its StatusNotifierWatcher,
#                         plasmashell as a Wayland client with its panel, tray host and
#                         notification server; with no-notifications the name is held while
#                         plasmashell starts and let go then, so no notification server runs
start_kde_wayland() { start_kwin_wayland && start_plasma_wayland; }
start_kwin_wayland() {
  local kwin=kwin_wayland
  unset DISPLAY
  # Debian gives kwin_wayland cap_sys_resource; where the bounding set lacks it (a container)
  # the file cannot be run, and a copy without the capability stands in.
  if ! kwin_wayland --version >/dev/null 2>&1; then
    cp /usr/bin/kwin_wayland "$work/kwin_wayland" || piece_failed kwin "kwin_wayland cannot be run or copied"
    kwin=$work/kwin_wayland
  fi
  start_piece kwin env KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$kwin" --virtual --socket wayland-torvane \
    --width 1024 --height 768 --no-lockscreen --no-global-shortcuts --no-kactivities
  within 30 eval 'test -S "$XDG_RUNTIME_DIR/wayland-torvane" && bus_owned org.kde.KWin' || piece_failed kwin
  # Its screenshot interface comes with OpenGL compositing only (Mesa's llvmpipe here).
  within 10 bus_owned org.kde.KWin.ScreenShot2 || piece_failed kwin "KWin offers no screenshots: it does not composite with OpenGL"
  export WAYLAND_DISPLAY=wayland-torvane QT_QPA_PLATFORM=wayland XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE
  # As the session starter does: services the bus starts on demand (the activity manager)
  # join the same display.
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.UpdateActivationEnvironment \
    "{'WAYLAND_DISPLAY': '$WAYLAND_DISPLAY', 'QT_QPA_PLATFORM': 'wayland', 'XDG_SESSION_TYPE': 'wayland', \
'XDG_RUNTIME_DIR': '$XDG_RUNTIME_DIR'}" >/dev/null || piece_failed kwin "the bus took no activation environment"
}
start_plasma_wayland() {
  local holder=
  # Started here, not on demand: a bare bus starts no services.
  start_piece activity-manager "$(compgen -G '/usr/lib/*/libexec/kactivitymanagerd' | head -n 1)"
  within 10 bus_owned org.kde.ActivityManager || piece_failed activity-manager
  if [[ ${1:-} == no-notifications ]]; then
    start_piece name-holder /usr/bin/python3 -c '
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE, None, None, None)
GLib.MainLoop().run()'
    holder=${pids[-1]}
    within 10 bus_owned org.freedesktop.Notifications || piece_failed name-holder
  fi
  start_plasma_tray
  if [[ -z $holder ]]; then
    within 10 bus_owned org.freedesktop.Notifications || piece_failed plasmashell "no notification server"
    [[ $(bus_pid org.freedesktop.Notifications) == "$(bus_pid org.kde.plasmashell)" ]] ||
      piece_failed plasmashell "org.freedesktop.Notifications is not plasmashell's"
  fi
  # The panel is plasmashell's window along the bottom edge.
  panel_shown() { kwin_windows | grep -q "^$(bus_pid org.kde.plasmashell)|org.kde.plasmashell|.*|0 7[0-5][0-9] 1024 "; }
  within 20 panel_shown || piece_failed plasmashell "plasmashell's panel is not at the bottom: $(kwin_windows)"
  # Let go once plasmashell's tray and its notification applet are up: the applet does not try again.
  if [[ -n $holder ]]; then
    kill "$holder"
    within 10 eval '! bus_owned org.freedesktop.Notifications' ||
      piece_failed plasmashell "org.freedesktop.Notifications stays owned by $(bus_pid org.freedesktop.Notifications)"
  fi
}
