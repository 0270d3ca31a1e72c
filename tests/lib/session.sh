# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that run the real program: a private user session for it.
#
# start_xvfb        an Xvfb of our own on a free display (Xvfb picks the number and reports it
#                   once it accepts clients); exports DISPLAY and sets $xvfb to its pid
# stop_xvfb         ends it with TERM, so it removes its socket and lock file
# user_session DIR  points the XDG places at DIR, stores a free UDP port in the settings file
#                   and sets $port to it

start_xvfb() {
  local number
  exec 3<> <(:)
  # -noreset: the server must not reset when its last client goes (a killed program).
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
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

# headless_user DIR user_session DIR without a display, in the C.UTF-8 locale
headless_user() {
  user_session "$1"
  unset DISPLAY WAYLAND_DISPLAY
  export LANG=C.UTF-8 LC_ALL= LC_MESSAGES=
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
