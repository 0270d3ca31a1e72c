#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page cannot drift from the program: every option and command word of --help,
# every key the settings file is read for, and the files the program writes are in it.
set -euo pipefail
app=$1 page=$2
shift 2
settings_sources=("$@")
fail() { echo "FAIL: $*"; exit 1; }
missing=()
help=$("$app" --help)
# Options as "-h", "--help", "--port"; command words from the usage line.
mapfile -t options < <(grep -oE '(^|[ ,])--?[a-z][a-z-]*' <<<"$help" | tr -d ' ,' | sort -u)
mapfile -t words < <(sed -n 's/^Usage: [^[]*\[options\] \[\(.*\)\]$/\1/p' <<<"$help" | tr -d '|' | tr -s ' ' '\n' | grep .)
[[ ${#options[@]} -ge 4 && ${#words[@]} -ge 2 ]] || fail "cannot read --help: ${options[*]} / ${words[*]}"
for item in "${options[@]}" "${words[@]}"; do
  grep -qF -- "*$item*" "$page" || missing+=("$item")
done
# Every key of the settings' table (a row opens with its key, then its check), and the router
# values' table.
mapfile -t keys < <(grep -hoE '(constexpr const char\* k[A-Za-z]+ = |take\(|^ *\{)"[A-Za-z ]+"(, &RouterValues::|,$|, \[\])?' \
  "${settings_sources[@]}" | grep -vE '^ *\{"[A-Za-z ]+"$' | sed 's/[^"]*"\([^"]*\)".*/\1/' | sort -u)
[[ ${#keys[@]} -ge 12 ]] || fail "cannot read the settings keys"
for key in "${keys[@]}"; do
  grep -qF -- "*$key*" "$page" || missing+=("setting $key")
done
for file in settings.ini Nimbrel_HistoryLog.txt XDG_STATE_HOME torvane-alert.service Kivo.desktop; do
  grep -qF -- "$file" "$page" || missing+=("file $file")
done
[[ ${#missing[@]} -eq 0 ]] || fail "not in the manual page: ${missing[*]}"
echo ok
