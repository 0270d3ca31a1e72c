#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The headless program against broken and hostile files, in temp XDG dirs: a hand-edited
# settings file, a history whose last line is open, a stale temporary file, a router time
# carrying CR LF, a history that is a device or a 2 GiB file, a settings file it cannot
# read (at start or at SIGHUP), settings given as a credential, a full disk (a small tmpfs as
# the data dir, when this user may mount one), runtime directories where no lock can be taken,
# a history file that is a planted link and state or config directories that another user
# can write.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
private_work
fail() { echo "FAIL: $*"; show_output; exit 1; }

user_session "$work"
unset DISPLAY WAYLAND_DISPLAY
export LANG=C.UTF-8 LC_ALL= LC_MESSAGES=
settings=$XDG_CONFIG_HOME/torvane-alert/settings.ini
data=$XDG_STATE_HOME/torvane-alert
history=$data/Nimbrel_HistoryLog.txt
mkdir -p "$data"

start() { start_headless; }
stop() { stop_headless; }
s() { "$sim" --port "$port" --rate 0 "$@" >/dev/null; }
settle() { sleep 0.15; }
# Every line ends with CR LF, holds only printable bytes and at least nine fields (a field
# may hold "][" of its own; the name is then the fifth field from the end).
whole_lines() {
  LC_ALL=C awk -v want="$2" 'BEGIN { RS = "\n" }
    { if (substr($0, length($0)) != "\r") bad = bad " no-CR:" NR
      line = substr($0, 1, length($0) - 1)
      if (line ~ /[^ -~]/) bad = bad " unprintable:" NR
      if (split(line, f, /\]\[/) < 9) bad = bad " fields:" NR
      n++ }
    END { if (bad != "" || n != want) { print "lines " n " (want " want ")" bad; exit 1 } }' "$1"
}

# 1. A hand-edited settings file: blanks around '=', a comment, a section, an unknown name
#    and an absurd interval (reads as 10, so a repeat within 10 s is filtered).
printf '# mine\n[General]\n  Port = %s \nColour=blue\nInterval = 4294967295\n' "$port" >"$settings"
cp "$settings" "$work/settings.before"
# 2. A history whose last line has no CR LF, and a temporary file a killed rewrite left.
line='2009-05-14 07:41:48][May 14 07:41:48][7][Worm][Old][H][1.2.3.4:80][5.6.7.8:9][Block'
printf '%s\r\n%s' "$line" "$line" >"$history"
echo half >"$history.tmp-Ab12Cd"
start
grep -q "listening on UDP $port" "$work/err" || fail "Port = $port not read"
[[ -e $history.tmp-Ab12Cd ]] && fail "stale temporary file left"
s attack --name First --direction L2W; settle
s attack --name First --direction L2W; settle
# 3. A router time carrying CR LF, NUL, DEL and 0xFF, and a record of the sender's choosing.
"$sim" --print attack --name Forger >"$work/forger"
python3 - "$work/forger" "$port" <<'PY'
import socket, sys
d = open(sys.argv[1], 'rb').read()
gt = d.index(b'>')
d = d[:gt + 1] + b'1\r\n2009-01-01 00:00:00][forged][1][x][y][H][a][b][Block\x00\x7f\xff\r\n' + d[gt + 1:]
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(d, ('127.0.0.1', int(sys.argv[2])))
PY
settle
stop
[[ $(grep -c . "$work/out") -eq 2 ]] || fail "the repeat within the interval was shown (or the forger not)"
whole_lines "$history" 4 || fail "history lines: $(whole_lines "$history" 4)"
names=$(awk -F '\\]\\[' '{print $(NF-4)}' "$history" | paste -sd ' ')
[[ $names == "Old Old First Forger" ]] || fail "history holds: $names"
cmp -s "$settings" "$work/settings.before" || fail "a readable settings file was rewritten"

# 4. A history that is a device or a huge file without line ends: a prompt start, an empty
#    history, the read warning for the device.
for target in /dev/zero /dev/full; do
  rm -f "$history"; ln -s "$target" "$history"
  start; stop
  grep -q 'Failed to read file.' "$work/err" || fail "no read warning for $target"
done
rm -f "$history"; truncate -s 2G "$history"
start
s attack --name AfterHuge; settle
stop
whole_lines "$history" 1 || fail "huge file not replaced by the list: $(whole_lines "$history" 1)"

# 5. A settings file that cannot be read (over the read limit, a directory) may hold the
#    router's key: the start ends with status 1 and one line naming the file, which is left
#    exactly as it was.
{ printf 'Port=%s\n' "$port"; head -c 70000 /dev/zero | tr '\0' '#'; echo; } >"$settings"
cp "$settings" "$work/settings.before"
for kind in oversized directory; do
  if [[ $kind == directory ]]; then mv "$settings" "$work/settings.moved" && mkdir "$settings"; fi
  code=0
  timeout 10 "$app" --headless >"$work/out" 2>"$work/err" || code=$?
  [[ $code -eq 1 ]] || fail "$kind settings: exit $code, not 1"
  [[ $(wc -l <"$work/err") -eq 1 ]] && grep -qF "settings file $settings cannot be read; not starting" "$work/err" ||
    fail "$kind settings: not one line naming the file: $(cat "$work/err")"
  [[ ! -s $work/out ]] || fail "$kind settings: printed $(cat "$work/out")"
done
rmdir "$settings" && mv "$work/settings.moved" "$settings"
cmp -s "$settings" "$work/settings.before" || fail "an unreadable settings file was written"
# Unreadable at a SIGHUP: said, and it runs on what it read at start.
printf 'Port=%s\nInterval=10\nRouterAddresses=127.0.0.1\n' "$port" >"$settings"
start
mv "$settings" "$work/settings.moved" && mkdir "$settings"
kill -HUP "$pid"
for _ in $(seq 50); do grep -q 'cannot be read; the settings read before stay' "$work/err" && break; sleep 0.05; done
grep -qF "settings file $settings cannot be read; the settings read before stay" "$work/err" ||
  fail "an unreadable file at SIGHUP not said"
s attack --name AfterUnreadableReload; s --from 127.0.0.2 attack --name NotPinned; settle
grep -q AfterUnreadableReload "$work/out" || fail "not listening after SIGHUP on an unreadable file"
! grep -q NotPinned "$work/out" || fail "the router pin went with the unreadable file"
stop
rmdir "$settings" && mv "$work/settings.moved" "$settings"

# Settings handed over as a service manager's credential: read from there, written nowhere.
cred=$work/credentials
mkdir -p "$cred" && printf 'Port=%s\nInterval=10\n' "$port" >"$cred/settings.ini" && chmod 0400 "$cred/settings.ini"
mv "$settings" "$work/settings.moved"
CREDENTIALS_DIRECTORY=$cred start
grep -q "listening on UDP $port\$" "$work/err" || fail "the credential's port was not taken"
[[ ! -e $settings ]] || fail "settings written beside a credential"
stop
[[ $(cat "$cred/settings.ini") == $(printf 'Port=%s\nInterval=10' "$port") && $(ls "$cred") == settings.ini ]] ||
  fail "the credential was written"
mv "$work/settings.moved" "$settings"
printf 'Port=%s\nInterval=10\n' "$port" >"$settings"

# 6. A full disk: the data dir on a 8 KiB tmpfs, a filler taking one page, the history the
#    other. Appends that do not fit are taken back whole; once space is freed the next alert
#    is a line of its own.
rm -rf "$data"; mkdir -p "$data"
if mount -t tmpfs -o size=8k,mode=0700 tmpfs "$data" 2>/dev/null; then
  mounted=$data
  head -c 4096 /dev/zero >"$data/filler"
  : >"$history"
  for i in $(seq 36); do printf '%s\r\n' "${line/Old/Fill$i}" >>"$history"; done
  start
  for i in $(seq 12); do s attack --name "Full$i" --sid "$i"; settle; done
  grep -q 'history file cannot be written' "$work/err" || fail "disk full not reported"
  whole_lines "$history" "$(grep -c . "$history")" || fail "partial line after disk full"
  full=$(grep -c . "$history")
  rm "$data/filler"
  s attack --name AfterSpace; settle
  stop
  whole_lines "$history" $((full + 1)) || fail "after freeing space: $(whole_lines "$history" $((full + 1)))"
  [[ $(tail -n 1 "$history" | awk -F '\\]\\[' '{print $(NF-4)}') == AfterSpace ]] || fail "last line"
  umount "$data"; mounted=
  echo "disk full: $((full - 36)) of 12 alerts fitted, the rest taken back whole"
else
  echo "disk full: skipped (this user may not mount a tmpfs)"
fi

# 7. Runtime directories: an unusable XDG_RUNTIME_DIR falls back to the private one in
#    TMPDIR, where a second start finds the first; with nothing usable the start is refused.
mkdir -p "$work/tmp"
XDG_RUNTIME_DIR=$work/no-such-dir TMPDIR=$work/tmp start
[[ -e $work/tmp/torvane-alert-$(id -u)/TorvaneAlert.lock ]] || fail "no lock in the private fallback"
status=0
XDG_RUNTIME_DIR=$work/no-such-dir TMPDIR=$work/tmp timeout 10 "$app" --headless 2>"$work/second" || status=$?
[[ $status -eq 1 ]] && grep -q 'another instance is running' "$work/second" ||
  fail "second start with the fallback ($status): $(cat "$work/second")"
grep -q 'listening' "$work/second" && fail "a second instance ran"
stop
touch "$work/a-file"
set +e
XDG_RUNTIME_DIR=$work/no-such-dir TMPDIR=$work/a-file timeout 10 "$app" --headless >/dev/null 2>"$work/refused"
code=$?
set -e
[[ $code -eq 1 ]] || fail "no lock anywhere: exit status $code, $(cat "$work/refused")"
grep -q 'no single-instance lock' "$work/refused" || fail "refusal not explained"
# 8. A link planted as the history file is never followed: alerts go on, the file it points at
#    is left as it was. A state or config directory that another user can write, or that is
#    another user's, ends the start with status 1 and one line naming it.
rm -rf "$data"; mkdir -p "$data"
echo "someone else's file" >"$work/target"
cp "$work/target" "$work/target.before"
ln -s "$work/target" "$history"
start
s attack --name ThroughLink; settle
stop
grep -q ThroughLink "$work/out" || fail "no notice with a planted link"
cmp -s "$work/target" "$work/target.before" || fail "an append followed the planted link"
grep -q 'history file cannot be written' "$work/err" || fail "the refused history file was not said"
rm -f "$history"
refused() {
  local code=0
  timeout 10 "$app" --headless >"$work/out" 2>"$work/err" || code=$?
  [[ $code -eq 1 && $(grep -c . "$work/err") -eq 1 ]] && grep -qF "$1" "$work/err" ||
    fail "$2 ($code): $(cat "$work/err")"
  [[ -e $history ]] && fail "$2: a history file was made"
  return 0
}
chmod 0777 "$data"
refused "$data can be written by other users" "a world-writable state dir"
chmod 0700 "$data"
if [[ $(id -u) -eq 0 ]]; then
  chown nobody "$XDG_CONFIG_HOME/torvane-alert"
  refused "$XDG_CONFIG_HOME/torvane-alert belongs to another user" "a config dir of another user"
  chown root "$XDG_CONFIG_HOME/torvane-alert"
fi
chmod 1777 "$work"
start; stop
chmod 0700 "$work"
echo ok
