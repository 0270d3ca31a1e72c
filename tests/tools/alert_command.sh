#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command for each alert, on the real headless program played by the router simulator:
# a recording program gets a name full of shell syntax only as data, only the kinds asked
# for run it, it holds no descriptor of ours; a failing command is said once; a command that
# never ends runs at most 4 at once, is ended at its limit, and answers go on meanwhile;
# test-action runs it once; a settings file or program that others may write is refused; the
# program with windows runs it too.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
private_work
fail() { echo "FAIL: $*"; show_output; exit 1; }
headless_user "$work"
settings=$XDG_CONFIG_HOME/torvane-alert/settings.ini
chmod 600 "$settings"
export REC_DIR=$work/calls
mkdir "$REC_DIR"

# Writes what it was given, as JSON, to a file of its own in $REC_DIR.
cat >"$work/record" <<'PY'
#!/usr/bin/python3
import json, os, sys, time
stdin = sys.stdin.read()
fds = {}
for fd in os.listdir("/proc/self/fd"):
    try:
        fds[fd] = os.readlink("/proc/self/fd/" + fd)
    except OSError:
        pass
env = {k: v for k, v in os.environ.items() if k.startswith("TORVANE_")}
name = os.path.join(os.environ["REC_DIR"], "%d-%d" % (time.time_ns(), os.getpid()))
with open(name + ".tmp", "w") as f:
    json.dump({"argv": sys.argv[1:], "stdin": json.loads(stdin), "env": env, "fds": fds}, f)
os.rename(name + ".tmp", name + ".json")
print("recorded", env.get("TORVANE_NAME"))
PY
printf '#!/bin/sh\necho "boom: $TORVANE_NAME" >&2\nexit 3\n' >"$work/failing"
# Ignores SIGTERM, so only the SIGKILL that follows ends it.
printf '#!/bin/sh\ntrap "" TERM\nwhile :; do sleep 0.1; done\n' >"$work/endless"
chmod 755 "$work/record" "$work/failing" "$work/endless"

set_command() {  # COMMAND [KINDS]
  printf 'Port=%s\nInterval=10\nAlertCommand=%s\nAlertCommandKinds=%s\nAlertCommandSeconds=1\n' \
    "$port" "$1" "${2:-attack,virus,block,message}" >"$settings"
}
s() { "$sim" --port "$port" --rate 0 "$@" >/dev/null; }
calls() { find "$REC_DIR" -name '*.json' | wc -l; }
wait_calls() { for _ in $(seq 100); do [[ $(calls) -ge $1 ]] && return 0; sleep 0.05; done; fail "$(calls) calls, not $1"; }
# Counts that are not there yet (a command still ending, a datagram still in the socket's
# buffer) are asked for again for up to 3 s.
expect_status() {
  local try
  for try in $(seq 30); do
    "$app" status >"$work/status" && grep -qx "$1: $2" "$work/status" && return 0
    sleep 0.1
  done
  cat "$work/status"
  fail "status wants $1: $2"
}

# Shell syntax in a name, the kinds filter, the environment, the descriptors.
set_command "$work/record \"fixed arg\" plain" attack,message,unblock
start_headless
hostile='$(touch '"$work"'/X) `touch '"$work"'/Y`; touch '"$work"'/Z | touch '"$work"'/W'
s attack --name "$hostile"
s message "hello there"
s block --name Scan
s unblock
wait_calls 3
sleep 0.3
[[ $(calls) -eq 3 ]] || fail "the block ran the command ($(calls) calls)"
for f in X Y Z W; do [[ ! -e $work/$f ]] || fail "the name's shell syntax ran: $f made"; done
python3 - "$REC_DIR" "$hostile" <<'PY' || fail "what the command was given"
import glob, json, sys
calls = [json.load(open(p)) for p in sorted(glob.glob(sys.argv[1] + "/*.json"))]
kinds = sorted(c["env"]["TORVANE_KIND"] for c in calls)
assert kinds == ["attack", "message", "unblock"], kinds
attack = next(c for c in calls if c["env"]["TORVANE_KIND"] == "attack")
assert attack["argv"] == ["fixed arg", "plain"], attack["argv"]
assert attack["env"]["TORVANE_NAME"] == sys.argv[2], attack["env"]
assert attack["stdin"]["name"] == sys.argv[2] and attack["stdin"]["kind"] == "alert", attack["stdin"]
assert attack["env"]["TORVANE_SOURCE"] == "203.0.113.5:4444" and attack["env"]["TORVANE_ROUTER"] == "127.0.0.1"
assert isinstance(attack["stdin"]["id"], int) and attack["stdin"]["id"] > 0, attack["stdin"]
ids = sorted(c["stdin"]["id"] for c in calls)
assert len(set(ids)) == 3, ids
for c in calls:
    # 0, 1 and 2 are the pipes; the only other one is the listing's own directory.
    extra = {fd: target for fd, target in c["fds"].items() if fd not in ("0", "1", "2")}
    assert len(extra) <= 1 and all(t.startswith("/proc/") for t in extra.values()), c["fds"]
    assert all(c["fds"][fd].startswith("pipe:") for fd in ("0", "1", "2")), c["fds"]
PY
expect_status commands_run 3
expect_status commands_failed 0

# A failing command, said once.
set_command "$work/failing"
kill -HUP "$pid"
for _ in $(seq 100); do grep -q 'settings read again' "$work/err" && break; sleep 0.05; done
for i in 1 2 3; do s attack --name "Fails$i"; done
for _ in $(seq 100); do "$app" status | grep -qx 'commands_failed: 3' && break; sleep 0.05; done
expect_status commands_failed 3
[[ $(grep -c 'failed: exit status 3' "$work/err") -eq 1 ]] || fail "a failure said other than once"
grep -q 'It said: boom: Fails1' "$work/err" || fail "the failure's first line of error"

# A command that never ends: at most 4 at once, each ended at its limit; answers go on.
set_command "$work/endless"
kill -HUP "$pid"
for i in 1 2 3 4 5 6; do s attack --name "Endless$i"; done
sleep 0.5
most=0
for _ in $(seq 20); do
  n=$(pgrep -fc "^/bin/sh $work/endless" || true)
  (( n > most )) && most=$n
  sleep 0.05
done
[[ $most -eq 4 ]] || fail "$most endless commands at once, not 4"
# Three tries of 200 ms each, all while the commands hang (they run for 1 s): one lost to a
# loaded machine's scheduling does not fail the test, a held intake fails all three. The
# query comes from an address of its own: the simulator awaits answers on a fixed port of it,
# which another test's simulator on the same address would hold.
answered=
for _ in 1 2 3; do
  "$sim" --port "$port" --from 127.0.0.57 --wait 200 id >"$work/id" && { answered=1; break; }
done
[[ -n $answered ]] || fail "no answer within 200 ms in three tries while commands hang"
for _ in $(seq 200); do "$app" status | grep -qx 'commands_failed: 9' && break; sleep 0.05; done
expect_status commands_failed 9
expect_status commands_dropped 0
[[ $(pgrep -fc "^/bin/sh $work/endless" || true) -eq 0 ]] || fail "an endless command outlived its limit"
[[ $(grep -c 'stopped after 1 seconds without an end' "$work/err") -eq 1 ]] || fail "the time-out said other than once"
# One that writes without end is read, cut and still ended at its limit.
set_command "yes torvane"
kill -HUP "$pid"
s attack --name Chatty
for _ in $(seq 100); do "$app" status | grep -qx 'commands_failed: 10' && break; sleep 0.05; done
expect_status commands_failed 10
stop_headless

# test-action runs the stored command once with a sample.
set_command "$work/record"
out=$("$app" test-action 2>&1) || fail "test-action of a working command: $out"
grep -q '^recorded Test.Sample$' <<<"$out" && grep -q 'exit status 0' <<<"$out" || fail "test-action said: $out"
set_command "$work/failing"
if out=$("$app" test-action 2>&1); then fail "test-action of a failing command exits 0"; fi
grep -q 'boom: Test.Sample' <<<"$out" && grep -q 'exit status 3' <<<"$out" || fail "test-action said: $out"

# Others may write the settings file, or the program: refused, with why, and nothing runs.
set_command "$work/record"
chmod 602 "$settings"
if out=$("$app" test-action 2>&1); then fail "test-action ran from a file others may write"; fi
grep -q 'settings file can be written by other users' <<<"$out" || fail "refusal said: $out"
before=$(calls)
start_headless
s attack --name FromAnOpenFile
sleep 0.5
[[ $(calls) -eq $before ]] || fail "a command from a file others may write ran"
[[ $(grep -c 'The alert command is not run' "$work/err") -eq 1 ]] || fail "the refusal said other than once"
stop_headless
chmod 600 "$settings"
chmod 757 "$work/record"
if out=$("$app" test-action 2>&1); then fail "test-action ran a program others may write"; fi
grep -q "the program $work/record" <<<"$out" || fail "refusal said: $out"
chmod 755 "$work/record"

# With windows the same command runs, for the same alerts.
start_xvfb || piece_failed xvfb "Xvfb did not start"
set_command "$work/record" attack
before=$(calls)
QT_QPA_PLATFORM=xcb "$app" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do "$app" status 2>/dev/null | grep -qx 'listening: yes' && break; sleep 0.1; done
s attack --name WithWindows
s message "not of its kinds"
wait_calls $((before + 1))
sleep 0.3
[[ $(calls) -eq $((before + 1)) ]] || fail "with windows, a kind not asked for ran the command"
grep -l '"TORVANE_NAME": "WithWindows"' "$REC_DIR"/*.json >/dev/null || fail "with windows, the alert's name"
expect_status commands_run 1
kill -TERM "$pid"
wait "$pid" || fail "the program with windows: exit status $? after SIGTERM"
pid=
echo PASS
