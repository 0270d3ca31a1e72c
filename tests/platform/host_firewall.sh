#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The headless program's `status` says what firewalld says about its port: a stand-in
# firewalld on a private bus, given to the program as the system bus, answers open or
# closed; after the port moves (SIGHUP with another Port) the program asks again.
set -euo pipefail
app=$1 firewalld=$2
source "$(dirname "$0")/../lib/session.sh"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
free_port() { python3 -c 'import socket;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }
stop_all() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  pids=()
}
# wait_status WANT: polls `status` until its firewall line is WANT
wait_status() {
  local got=
  for _ in $(seq 100); do
    got=$("$app" status 2>/dev/null | grep '^firewall: ' || true)
    [[ $got == "firewall: $1" ]] && return 0
    sleep 0.05
  done
  fail "want 'firewall: $1', got '$got'"
}
# start ZONE PORTS SERVICES: a private bus, the stand-in on it, the headless program
start() {
  dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $work/bus ]] && break; sleep 0.05; done
  export DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/bus")
  : >"$work/bus"
  "$firewalld" "$@" >"$work/calls" &
  pids+=($!)
  for _ in $(seq 100); do grep -q ready "$work/calls" && break; sleep 0.05; done
  grep -q ready "$work/calls" || fail "the stand-in did not start: $(cat "$work/calls")"
  "$app" --headless >/dev/null 2>"$work/err" &
  pids+=($!)
}

headless_user "$work"
p1=$port
p2=$(free_port)

# zone, ports open, services | status line
while IFS='|' read -r zone ports services want; do
  printf 'Port=%s\nInterval=10\n' "$p1" >"$XDG_CONFIG_HOME/torvane-alert/settings.ini"
  start "$zone" "${ports//P1/$p1}" "$services"
  wait_status "$want"
  stop_all
done <<ROWS
public|P1||firewalld zone public: open
public|||firewalld zone public: closed
home|P1,1|syslog|firewalld zone home: open
work||syslog|firewalld zone work: closed
ROWS

# The port moves on SIGHUP: firewalld is asked about the new one.
printf 'Port=%s\nInterval=10\n' "$p1" >"$XDG_CONFIG_HOME/torvane-alert/settings.ini"
start public "$p1" ""
wait_status "firewalld zone public: open"
printf 'Port=%s\nInterval=10\n' "$p2" >"$XDG_CONFIG_HOME/torvane-alert/settings.ini"
kill -HUP "${pids[2]}"
wait_status "firewalld zone public: closed"
grep -q "queryPort public $p2 udp" "$work/calls" || fail "no question about port $p2: $(cat "$work/calls")"
stop_all

# A system bus without firewalld: ufw's files decide, and this host has no ufw enabled.
if ! grep -qs '^ENABLED=yes' /etc/ufw/ufw.conf; then
  dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $work/bus ]] && break; sleep 0.05; done
  export DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/bus")
  "$app" --headless >/dev/null 2>"$work/err" &
  pids+=($!)
  wait_status "none"
  stop_all
fi

[[ $failures -eq 0 ]] || exit 1
echo "host firewall: all rows passed"
