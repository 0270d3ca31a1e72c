#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The headless program's `status` says what firewalld says about its port in the zones of
# the host's interfaces: a stand-in firewalld on a private bus, given to the program as the
# system bus, answers open or closed; SIGHUP asks again, for a moved port and for a port
# opened meanwhile. Without firewalld (and without an enabled ufw) the line says so calmly.
set -euo pipefail
app=$1 firewalld=$2
source "$(dirname "$0")/../lib/session.sh"
private_work
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
free_port() { python3 -c 'import socket;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }
settings() { printf 'Port=%s\nInterval=10\n' "$1" >"$XDG_CONFIG_HOME/torvane-alert/settings.ini"; }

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
# private_bus: a dbus-daemon of our own in place of the system bus
private_bus() {
  : >"$work/bus"
  dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $work/bus ]] && break; sleep 0.05; done
  DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/bus")
  export DBUS_SYSTEM_BUS_ADDRESS
}
# stand_in ARGS...: the stand-in firewalld on that bus, its calls in $work/calls
stand_in() {
  "$firewalld" "$@" >"$work/calls" &
  pids+=($!)
  for _ in $(seq 100); do grep -q ready "$work/calls" && break; sleep 0.05; done
  grep -q ready "$work/calls" || fail "the stand-in did not start: $(cat "$work/calls")"
}
end_all() {
  [[ -z ${pid:-} ]] || stop_headless
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  pids=()
}

headless_user "$work"
p1=$port
p2=$(free_port)
# Every interface of this host with an IPv4 address, but loopback, bound to the zone "home".
binds=()
for dev in $(ip -o -4 addr show | awk '$2 != "lo" {print $2}' | sort -u); do binds+=("--bind $dev/home"); done

# stand-in options | status line
while IFS='|' read -r options want; do
  [[ $options != *BINDS* || ${#binds[@]} -gt 0 ]] || continue
  options=${options//P1/$p1}
  settings "$p1"
  private_bus
  # shellcheck disable=SC2086 # the options are words
  stand_in ${options//BINDS/${binds[*]}}
  start_headless
  wait_status "$want"
  end_all
done <<ROWS
--open public/P1|firewalld zone public: open
|firewalld zone public: closed
--default home --service home/syslog|firewalld zone home: closed
--default trusted --target trusted/ACCEPT|firewalld zone trusted: open
--default work --open work/P1 BINDS|firewalld zone home: closed
--default work --open home/P1 BINDS|firewalld zone home: open
ROWS

# SIGHUP asks again: about a moved port, and about the same port once it was opened.
settings "$p1"
private_bus
stand_in --open "public/$p1"
start_headless
wait_status "firewalld zone public: open"
settings "$p2"
kill -HUP "$pid"
wait_status "firewalld zone public: closed"
grep -q "queryPort public $p2 udp" "$work/calls" || fail "no question about port $p2: $(cat "$work/calls")"
dbus-send --system --print-reply --dest=org.fedoraproject.FirewallD1 /org/fedoraproject/FirewallD1 \
  org.fedoraproject.FirewallD1.zone.addPort string:public "string:$p2" string:udp int32:0 >/dev/null
kill -HUP "$pid"
wait_status "firewalld zone public: open"
end_all

# A system bus without firewalld, and no system bus at all: ufw's files decide, and this
# host has no ufw enabled.
if ! grep -qs '^ENABLED=yes' /etc/ufw/ufw.conf; then
  private_bus
  start_headless
  wait_status "none found"
  end_all
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
  start_headless
  wait_status "none found"
  end_all
fi

[[ $failures -eq 0 ]] || exit 1
echo "host firewall: all rows passed"
