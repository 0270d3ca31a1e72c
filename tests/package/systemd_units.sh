#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The system and the user unit as configured for this build pass `systemd-analyze verify`
# (their program path is the built program), and each unit's exposure, as
# `systemd-analyze security` rates it offline, stays at or below the figure given for it.
set -euo pipefail
build=$1 app=$2 system_limit=$3 user_limit=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze"; exit 77; }

for kind in system user; do
  unit=$work/$kind/torvane-alert.service
  mkdir -p "$work/$kind"
  # ExecStart must name an existing program: the built one stands in for the installed one.
  sed "s#^ExecStart=[^ ]*#ExecStart=$app#" "$build/systemd/$kind/torvane-alert.service" >"$unit"
  grep -q '^Type=notify$' "$unit" || fail "$kind unit is not Type=notify"
  args=()
  [[ $kind == user ]] && args=(--user)
  # verify loads the man page named in Documentation=, which needs no install here.
  XDG_RUNTIME_DIR=$work systemd-analyze verify "${args[@]}" --man=no "$unit" >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "$kind unit"; }
  [[ ! -s $work/verify.log ]] || { cat "$work/verify.log"; fail "$kind unit: verify warns"; }
done

for kind in system user; do
  limit=${kind}_limit
  args=()
  [[ $kind == user ]] && args=(--user)
  XDG_RUNTIME_DIR=$work systemd-analyze security --offline=true "${args[@]}" "$work/$kind/torvane-alert.service" \
    >"$work/security.log" 2>&1 || true
  score=$(sed -n 's/.*Overall exposure level for torvane-alert.service: \([0-9.]*\).*/\1/p' "$work/security.log")
  [[ -n $score ]] || { cat "$work/security.log"; fail "$kind unit: no exposure figure"; }
  echo "$kind exposure $score"
  awk -v s="$score" -v l="${!limit}" 'BEGIN { exit !(s <= l) }' || fail "$kind unit: exposure $score above ${!limit}"
done
echo ok
