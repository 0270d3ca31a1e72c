#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# RouterAddresses written by hand, read by the real headless program: each row is the stored
# list, whether the router at 127.0.0.1 is still heard, and the warning on standard error
# (none, or the one that names the bad entries); `status` counts the bad entries.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
private_work
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

headless_user "$work"
settings=$XDG_CONFIG_HOME/torvane-alert/settings.ini
cp "$settings" "$work/base.ini"
left="Warning: The router addresses set under Advanced hold entries that are not IPv4 addresses:"

# row STORED HEARD ERRORS WARNING   (WARNING empty: standard error holds no warning)
row() {
  local stored=$1 heard=$2 errors=$3 warning=$4
  { cat "$work/base.ini"; printf 'RouterAddresses=%s\n' "$stored"; } >"$settings"
  # Emptied here: the child's own redirection may come after the wait below has begun.
  : >"$work/err"
  "$app" --headless >"$work/out" 2>"$work/err" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do grep -q 'listening on UDP' "$work/err" && break; sleep 0.05; done
  "$sim" --port "$port" --rate 0 --from 127.0.0.1 attack --name Genuine >/dev/null
  if [[ $heard == yes ]]; then
    for _ in $(seq 100); do grep -q Genuine "$work/out" && break; sleep 0.05; done
  else
    sleep 0.2
  fi
  "$app" status >"$work/status" || fail "'$stored': status"
  kill -TERM "$pid"; wait "$pid" || true; pid=
  if [[ $heard == yes ]]; then
    grep -q Genuine "$work/out" || fail "'$stored': the router at 127.0.0.1 is not heard"
  else
    grep -q Genuine "$work/out" && fail "'$stored': a sender was heard with no valid address pinned"
  fi
  grep -qx "router_pin_errors: $errors" "$work/status" || fail "'$stored': $(grep router_pin "$work/status")"
  local said
  said=$(grep -v 'listening on UDP\|The built-in router key is in use' "$work/err" || true)
  if [[ -z $warning ]]; then
    [[ -z $said ]] || fail "'$stored': unexpected warning: $said"
  else
    [[ $said == "$left $warning" ]] || fail "'$stored': said '$said', want '$left $warning'"
  fi
}

row "127.0.0.1" yes 0 ""
row "127.0.0.1, 127.0.0.2" yes 0 ""
row "127.0.0.2;127.0.0.1" yes 0 ""
row "127.0.0.2 127.000.000.001" yes 0 ""
row "127.0.0.1/8" no 1 \
  '"127.0.0.1/8". No valid address is left, so every signed line is ignored until the list is mended.'
row "127.0.0.1/8, 127.0.0.1, localhost" yes 2 \
  '"127.0.0.1/8", "localhost". They are left out; signed lines are taken only from 127.0.0.1.'

[[ $failures -eq 0 ]] || exit 1
echo ok
