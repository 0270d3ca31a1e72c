#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A stop that comes right after "listening" ends the headless program as any stop does: status
# 0 and the alert that came before it in the history. A system bus that is slow to answer
# (here one that drops each connection after a second) holds the start between "listening"
# and the event loop, so the stop arrives exactly then.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
private_work
fail() { echo "FAIL: $*"; show_output; exit 1; }

user_session "$work"
unset DISPLAY WAYLAND_DISPLAY
export LANG=C.UTF-8 LC_ALL= LC_MESSAGES=
printf 'Port=%s\n' "$port" >"$XDG_CONFIG_HOME/torvane-alert/settings.ini"
history=$XDG_STATE_HOME/torvane-alert/Nimbrel_HistoryLog.txt

start_piece slow-bus /usr/bin/python3 -c '
import socket, sys, threading, time
server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1])
server.listen(8)
def drop_later(connection):
    time.sleep(1)
    connection.close()
while True:
    threading.Thread(target=drop_later, args=(server.accept()[0],), daemon=True).start()
' "$work/system-bus"
within 5 test -S "$work/system-bus" || piece_failed slow-bus
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/system-bus

start_headless
"$sim" --port "$port" attack --name BeforeTheStop >/dev/null
stop_headless
grep -q BeforeTheStop "$history" || fail "the alert before the stop is not in the history"
echo ok
