#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The simulator's --print tokens, recomputed with the openssl command-line tool: AES-256-CBC
# over the time code followed by the token suffix, with the built-in router values and with
# values given on the simulator's command line.
set -euo pipefail
sim=$1
command -v openssl >/dev/null || { echo "openssl not installed"; exit 77; }
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
# row KEY IV SUFFIX [SIMULATOR OPTIONS...]
row() {
  local key=$1 iv=$2 suffix=$3 kind line code token want
  shift 3
  for kind in attack id unblock; do
    line=$("$sim" "$@" --print "$kind")
    code=$(sed -n 's/.*\[p=\([0-9A-F]\{12\}\)\].*/\1/p' <<<"$line")
    token=$(sed -n 's/.*\[t=\([0-9A-F]\{12\}\)\].*/\1/p' <<<"$line")
    [[ -n $code && -n $token ]] || { echo "FAIL: no code or token in: $line"; exit 1; }
    want=$(printf '%s%s' "$code" "$suffix" | openssl enc -aes-256-cbc -nopad -K "$(hex "$key")" -iv "$(hex "$iv")" |
           od -An -tx1 -N6 | tr -d ' \n' | tr a-f A-F)
    [[ $token == "$want" ]] || { echo "FAIL: $kind token $token, openssl says $want (options: $*)"; exit 1; }
  done
}
row 'K1vo.Alert-Token+Router@2009/AES' 'Torvane-IV-0514!' 2715
row 'Pairing key #1; of 32 characters' 'IV [of] 16 chars' 4821 \
  --key 'Pairing key #1; of 32 characters' --iv 'IV [of] 16 chars' --suffix 4821
echo "ok"
