#!/usr/bin/env bash
# Two real processes under Xvfb: a second start ends at once, "show" brings the first
# instance's window back, a killed first instance does not block the next start, and the
# running program answers the simulator's queries.
set -euo pipefail
app=$1 sim=$2
title="ZeravPro Alert Notice Setting"
work=$(mktemp -d)
pids=()
xvfb=
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  # TERM lets Xvfb remove its socket and lock file.
  [[ -n $xvfb ]] && { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; grep -v ALSA "$f" | tail -8; done; exit 1; }

# A display of our own: Xvfb picks a free number and writes it to the pipe once it is ready.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 30 number <&3 || fail "Xvfb did not start"
exec 3<&-
export DISPLAY=:$number

export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/torvane-alert"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
export CANBERRA_DRIVER=null QT_QPA_PLATFORM=xcb
port=$(python3 -c 'import socket;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
printf 'Port=%s\nInterval=10\n' "$port" >"$XDG_CONFIG_HOME/torvane-alert/settings.ini"

visible() { xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; }
exists() { xdotool search --name "^$title\$" >/dev/null 2>&1; }
wait_for() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }

"$app" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
wait_for exists || fail "first instance made no window"
sleep 0.5
visible && fail "started without show, the window must hide into the tray"

for args in "" "Show" "SHOW" "/show" "-x other"; do
  # shellcheck disable=SC2086
  timeout 10 "$app" $args >"$work/second.log" 2>&1 || fail "second start '$args' failed"
  sleep 0.2
  visible && fail "second start with '$args' showed the window"
done
[[ $(pgrep -c -f "^$app") -eq 1 ]] || fail "a second instance kept running"

timeout 10 "$app" -switch show || fail "second start with show failed"
wait_for visible || fail "show did not bring the window back"

"$sim" --port "$port" --from 127.0.0.21 --wait 3000 id >"$work/answer.log" || fail "identity query not answered"
grep -q 'token: ok' "$work/answer.log" || fail "answer token"

kill -9 "$first"
wait "$first" 2>/dev/null || true
"$app" show >"$work/third.log" 2>&1 &
pids+=($!)
wait_for visible || fail "a killed first instance blocked the next start"
kill -0 "${pids[-1]}" || fail "the new first instance ended"
echo ok
