#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's command line, run for real without a display: each row is the arguments,
# the exit status and the first line of output. Then --port for one headless run (the
# stored port stays), and second starts next to it that end quietly without a display;
# `status` there answers for the running one.
set -euo pipefail
app=$1 sim=$2 version=$3
source "$(dirname "$0")/../lib/session.sh"
private_work
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

user_session "$work"
stored=$port
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export LANG=C.UTF-8 LC_ALL= LC_MESSAGES=
run_port=$(python3 -c 'import socket;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
no_display="torvane-alert: no display (DISPLAY and WAYLAND_DISPLAY are not set); start it with --headless to receive alerts without windows"
range="Please enter a UDP port from 1 to 65535."

# row STATUS FIRST_LINE ARGS...   (FIRST_LINE empty: no output at all)
row() {
  local want_status=$1 want_line=$2 status=0
  shift 2
  timeout 10 "$app" "$@" >"$work/out" 2>&1 || status=$?
  local first
  first=$(head -n 1 "$work/out")
  [[ $status -eq $want_status ]] || fail "'$*': exit status $status, want $want_status"
  [[ $first == "$want_line" ]] || fail "'$*': first line '$first', want '$want_line'"
}

# Nothing running, no display.
row 1 "$no_display"
row 1 "$no_display" show
row 1 "$no_display" Show
row 0 "Usage: torvane-alert [options] [show | status | history | test-action]" --help
row 0 "Usage: torvane-alert [options] [show | status | history | test-action]" -h show
row 1 "torvane-alert: no instance is running" status
row 1 "torvane-alert: no instance is running" --headless status
row 0 "torvane-alert $version" --version
row 0 "torvane-alert $version" -v
row 2 "torvane-alert: Unknown option 'bogus'." --bogus
row 2 "torvane-alert: Unknown option 'x'." -x show
row 2 "torvane-alert: --port 0: $range" --port 0
row 2 "torvane-alert: --port 65536: $range" --port 65536 --headless
row 2 "torvane-alert: --port 55x: $range" --port 55x --headless
row 2 "torvane-alert: Missing value after '--port'." --headless --port
row 2 "torvane-alert: --format xml: not text, csv or json" history --format xml
row 2 "torvane-alert: --kind worm: not one of attack, virus, block, unblock, message" history --kind worm
# A bad word is quoted in at most 64 bytes, its control bytes escaped.
long=$(printf 'y%.0s' $(seq 100000))
row 2 "torvane-alert: Unknown option '$(printf 'y%.0s' $(seq 64))...'." "--$long"
row 2 "torvane-alert: Unknown option 'x'." "-${long//y/x}"
row 2 "torvane-alert: Unknown options: a\\x1b[2J, b, c, d, e and 2 more." $'--a\e[2J' -bcdefg
row 2 "torvane-alert: --port 45123\\x0a: $range" --port $'45123\n' --headless
DISPLAY=:31999 row 1 "torvane-alert: cannot open display :31999; start it with --headless to receive alerts without windows"
grep -q "Try 'torvane-alert --help'" <(timeout 10 "$app" --bogus 2>&1) || fail "no hint to --help"
[[ $("$sim" --version) == "torvane-routersim $version" ]] || fail "routersim --version: $("$sim" --version)"

# A port that another program holds: the headless warning names --port as the way out.
python3 -c 'import socket,sys,time;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("0.0.0.0",int(sys.argv[1])));print("bound",flush=True);time.sleep(30)' \
  "$run_port" >"$work/holder" &
holder=$!
for _ in $(seq 100); do [[ -s $work/holder ]] && break; sleep 0.05; done
status=0
timeout 3 "$app" --headless --port "$run_port" >/dev/null 2>"$work/busy" || status=$?
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
[[ $status -eq 1 ]] || fail "a port in use did not end the headless program with 1 (status $status)"
[[ $(cat "$work/busy") == "torvane-alert: UDP $run_port: The UDP port has been used; start again with --port and another port." ]] ||
  fail "headless port-in-use warning: '$(cat "$work/busy")'"

# --port N --headless listens on N for this run; the settings file keeps its port.
"$app" --port "$run_port" --headless >"$work/notices" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do [[ -s $work/err ]] && break; sleep 0.05; done
[[ $(head -n 1 "$work/err") == "torvane-alert: listening on UDP $run_port" ]] ||
  fail "--port run: first line '$(head -n 1 "$work/err")'"
"$sim" --port "$run_port" --rate 0 attack --name Slammer >/dev/null
for _ in $(seq 50); do [[ -s $work/notices ]] && break; sleep 0.05; done
grep -q Slammer "$work/notices" || fail "no notice from an alert on the --port port"
grep -qx "Port=$stored" "$XDG_CONFIG_HOME/torvane-alert/settings.ini" || fail "--port was stored"

# Second starts beside it end at once and quietly, display or not; a headless one, which a
# service manager may have started, with 1 and why.
row 0 ""
row 0 "" show
row 0 "" Show
row 1 "torvane-alert: another instance is running for this user; not starting" --headless
row 1 "torvane-alert: another instance is running for this user; not starting" --port 6000 --headless
row 2 "torvane-alert: --format xml: not text, csv or json" --headless --format xml
row 2 "torvane-alert: --format csv: only for the history command" --headless --format csv
row 0 "listening: yes" status
kill -0 "$pid" || fail "a second start ended the first"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[[ $status -eq 0 ]] || fail "exit status $status after SIGTERM"

[[ $failures -eq 0 ]] || exit 1
echo ok
