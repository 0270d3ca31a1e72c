#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The router values as the real headless program reads them: a key, vector, suffix and
# filler of the router's own in settings.ini pair with a simulator given the same ones, and
# a simulator on the built-in values is refused; SIGHUP after a change of key takes the new
# one at once; `status` says router_key built-in or set and never a value; the start says
# once that with the built-in key anyone can forge alerts; a malformed value is named.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
private_work
fail() { echo "FAIL: $*"; show_output; exit 1; }

headless_user "$work"
settings=$XDG_CONFIG_HOME/torvane-alert/settings.ini
cp "$settings" "$work/base.ini"
key1='Pairing key #1; of 32 characters'
key2='Second key = set before a SIGHUP'
iv='IV [of] 16 chars'
forge='The built-in router key is in use: any sender on the network can forge alerts'
store() { { cat "$work/base.ini"; printf 'TokenKey=%s\nTokenIV=%s\nTokenSuffix=4821\nPortFiller=7305\n' "$1" "$iv"; } >"$settings"; }
paired() { "$sim" --port "$port" --rate 0 --key "$1" --iv "$iv" --suffix 4821 --filler 7305 "${@:2}" >"$work/sim"; }
built_in() { "$sim" --port "$port" --rate 0 "$@" >"$work/sim"; }
status_of() { "$app" status >"$work/status" || fail "status"; sed -n "s/^$1: //p" "$work/status"; }
settle() { sleep 0.15; }
shown() { grep -o 'by "[A-Za-z]*"' "$work/out" | cut -c4- | tr -d '"' | paste -sd ' '; }
hangup() {
  local before
  before=$(grep -c 'settings read again' "$work/err" || true)
  kill -HUP "$pid"
  for _ in $(seq 100); do [[ $(grep -c 'settings read again' "$work/err") -gt $before ]] && return 0; sleep 0.05; done
  fail "SIGHUP was not followed"
}

# The simulator takes only values of their form, as the workstation does.
for bad in "--key:31 characters, one too short" "--iv:Torvane-IV-0514!!" "--suffix:12a4" "--filler:123"; do
  if "$sim" --print "${bad%%:*}" "${bad#*:}" attack >/dev/null 2>&1; then fail "the simulator took ${bad%%:*} ${bad#*:}"; fi
done

store "$key1"
start_headless
grep -q "$forge" "$work/err" && fail "the router's own key was taken for the built-in one"
[[ $(status_of router_key) == set ]] || fail "router_key: $(status_of router_key)"
paired "$key1" attack --name Paired; settle
built_in attack --name Forged; settle
[[ $(status_of rejected_token) == 1 ]] || fail "the built-in key's line was not refused: $(cat "$work/status")"
# The answer is made with the router's own values: the paired simulator checks its token and
# decrypts it; one on the built-in values is not answered at all.
paired "$key1" --from 127.0.25.7 port 8080 || fail "port answer: $(cat "$work/sim")"
grep -q 'token: ok' "$work/sim" || fail "port answer token: $(cat "$work/sim")"
rc=0
built_in --from 127.0.25.8 --wait 300 id || rc=$?
[[ $rc -eq 1 ]] || fail "a query on the built-in key: simulator status $rc (1: not answered)"

# A new key in the file and SIGHUP: the old key's lines are refused from then on.
store "$key2"
hangup
paired "$key1" attack --name OldKey; settle
paired "$key2" attack --name NewKey; settle
[[ $(shown) == "Paired NewKey" ]] || fail "after SIGHUP shown: $(shown)"
[[ $(status_of rejected_token) == 3 ]] || fail "after SIGHUP: $(cat "$work/status")"

# The values taken out again: the built-in ones are back, and that is said.
cp "$work/base.ini" "$settings"
hangup
[[ $(grep -c "$forge" "$work/err") -eq 1 ]] || fail "going back to the built-in key was not said once"
[[ $(status_of router_key) == built-in ]] || fail "router_key after the values went: $(status_of router_key)"
built_in attack --name BuiltIn; settle
stop_headless
[[ $(shown) == "Paired NewKey BuiltIn" ]] || fail "shown: $(shown)"
for secret in "$key1" "$key2" "$iv" 4821 7305; do
  grep -qF -- "$secret" "$work/out" "$work/err" "$work/status" && fail "a router value was printed"
done

# Without values of its own the start says once that anyone can forge; a malformed key is
# named without its text and the built-in one is used.
for stored in "" "TokenKey=a key of only thirty characters"; do
  { cat "$work/base.ini"; [[ -n $stored ]] && echo "$stored"; } >"$settings"
  start_headless
  built_in attack --name Heard; settle
  [[ $(status_of router_key) == built-in ]] || fail "'$stored': router_key $(status_of router_key)"
  stop_headless
  grep -q Heard "$work/out" || fail "'$stored': the built-in key's line was not taken"
  [[ $(grep -c "$forge" "$work/err") -eq 1 ]] || fail "'$stored': the built-in key was not said once"
  if [[ -n $stored ]]; then
    grep -q 'router values that are not of their form: TokenKey\.' "$work/err" || fail "the malformed key was not named"
    grep -q 'only thirty' "$work/err" && fail "the malformed key's text was printed"
  fi
done
echo ok
