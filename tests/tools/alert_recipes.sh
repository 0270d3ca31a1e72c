#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's recipes for the alert command, each run by `torvane-alert test-action` against a
# stand-in server: mail with mailx and with sendmail (msmtp-mta) to an SMTP stand-in, a push to
# an ntfy topic and a Slack-style webhook with curl to an HTTP stand-in, and the journal with
# systemd-cat to a stand-in of the journal's stream socket in a mount namespace of its own.
set -euo pipefail
app=$1
here=$(dirname "$0")
source "$here/../lib/session.sh"
private_work
fail() { echo "FAIL: $*"; cat "$work/said" 2>/dev/null; exit 1; }
for tool in mailx msmtp curl jq systemd-cat; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh test)"; exit 77; }
done
headless_user "$work"
settings=$XDG_CONFIG_HOME/torvane-alert/settings.ini
mkdir -p "$work/bin" "$work/got/smtp" "$work/got/http" "$work/got/journal"
install -m 755 "$here/../../docs/recipes/"alert-* "$work/bin/"
listen() {  # KIND -> its port in $listened
  python3 "$here/stand_in_listeners.py" "$1" "$work/$1.port" "$work/got/$1" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $work/$1.port ]] && break; sleep 0.05; done
  listened=$(cat "$work/$1.port") || fail "the $1 stand-in did not start"
}
listen smtp; smtp=$listened
listen http; web=$listened
printf 'account default\nhost 127.0.0.1\nport %s\nfrom torvane@localhost\nauth off\ntls off\n' "$smtp" >"$HOME/.msmtprc"
chmod 600 "$HOME/.msmtprc"
# The newest record a stand-in kept, as JSON.
newest() { ls -t "$work/got/$1/"*.json 2>/dev/null | head -1; }
run() {  # COMMAND
  printf 'Port=%s\nAlertCommand=%s\n' "$port" "$1" >"$settings"
  chmod 600 "$settings"
  "$app" test-action >"$work/said" 2>&1 || fail "test-action of $1"
  grep -q 'exit status 0' "$work/said" || fail "test-action of $1 said no exit status 0"
}
check() {  # KIND PYTHON-ASSERTIONS on r, the record
  local record
  record=$(newest "$1")
  [[ -n $record ]] || fail "the $1 stand-in received nothing"
  python3 -c "import json,sys; r=json.load(open(sys.argv[1])); $2" "$record" || fail "what the $1 stand-in received: $(cat "$record")"
  rm "$record"
}

run "$work/bin/alert-mail ops@example.org"
check smtp 'assert r["to"] == ["<ops@example.org>"], r; d = r["data"]; assert "Subject: torvane-alert: attack Test.Sample" in d, d; assert "\"name\":\"Test.Sample\"" in d and "attack \"Test.Sample\" from 203.0.113.5:4444" in d, d'
run "$work/bin/alert-sendmail ops@example.org"
check smtp 'assert r["to"] == ["<ops@example.org>"], r; d = r["data"]; assert "Subject: torvane-alert: attack Test.Sample" in d and "\"alert_kind\":\"attack\"" in d, d'

run "$work/bin/alert-ntfy http://127.0.0.1:$web/torvane-topic"
check http 'assert r["path"] == "/torvane-topic", r; assert r["headers"]["Title"] == "torvane-alert: attack", r; assert r["body"] == "Test.Sample from 203.0.113.5:4444 to 192.168.1.10:445", r'

printf 'url = "http://127.0.0.1:%s/services/T000/B000/XXXX"\n' "$web" >"$work/webhook.curl"
chmod 600 "$work/webhook.curl"
run "$work/bin/alert-webhook $work/webhook.curl"
check http 'assert r["path"] == "/services/T000/B000/XXXX", r; assert json.loads(r["body"]) == {"text": "torvane-alert: attack \"Test.Sample\" from 203.0.113.5:4444"}, r'

# The journal: systemd-cat itself, speaking to a stand-in at the journal's own socket path.
if [[ $(id -u) -ne 0 ]] || ! unshare -m --propagation private true 2>/dev/null; then
  echo "SKIP: no mount namespace here: the systemd-cat recipe is not tried"
else
  printf 'Port=%s\nAlertCommand=systemd-cat -t torvane-alerts -p warning\n' "$port" >"$settings"
  export listeners=$here/stand_in_listeners.py got=$work/got/journal
  unshare -m --propagation private bash -c '
    set -e
    mount -t tmpfs tmpfs /run
    mkdir -p /run/systemd/journal
    python3 "$listeners" journal /run/systemd/journal/stdout "$got" & listener=$!
    for _ in $(seq 100); do [[ -S /run/systemd/journal/stdout ]] && break; sleep 0.05; done
    status=0
    "$0" test-action >"$1" 2>&1 || status=$?
    for _ in $(seq 100); do ls "$got"/*.json >/dev/null 2>&1 && break; sleep 0.05; done
    kill $listener
    exit $status' "$app" "$work/said" || fail "test-action of systemd-cat"
  check journal 'lines = r["stream"].split("\n"); assert lines[0] == "torvane-alerts" and lines[2] == "4", lines; assert any(l.startswith("{") and "\"name\":\"Test.Sample\"" in l for l in lines[7:]), lines'
fi
echo PASS
