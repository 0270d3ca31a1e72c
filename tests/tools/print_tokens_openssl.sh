#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The simulator's --print tokens, recomputed with the openssl command-line tool from the
# built-in router values: AES-256-CBC over the time code followed by the token suffix.
set -euo pipefail
sim=$1
command -v openssl >/dev/null || { echo "openssl not installed"; exit 77; }
key_hex=$(printf '%s' 'K1vo.Alert-Token+Router@2009/AES' | od -An -tx1 | tr -d ' \n')
iv_hex=$(printf '%s' 'Torvane-IV-0514!' | od -An -tx1 | tr -d ' \n')
for kind in attack id unblock; do
  line=$("$sim" --print "$kind")
  code=$(sed -n 's/.*\[p=\([0-9A-F]\{12\}\)\].*/\1/p' <<<"$line")
  token=$(sed -n 's/.*\[t=\([0-9A-F]\{12\}\)\].*/\1/p' <<<"$line")
  [[ -n $code && -n $token ]] || { echo "FAIL: no code or token in: $line"; exit 1; }
  want=$(printf '%s2715' "$code" | openssl enc -aes-256-cbc -nopad -K "$key_hex" -iv "$iv_hex" |
         od -An -tx1 -N6 | tr -d ' \n' | tr a-f A-F)
  [[ $token == "$want" ]] || { echo "FAIL: $kind token $token, openssl says $want"; exit 1; }
done
echo "ok"
