#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program sends its notices to dunst, the real notification daemon, on a private
# session bus and Xvfb with no tray host. What dunst received is read back from its history:
# the pop-up's sentences, subject included, with no brackets or internal marks; emphasis as
# <b> only when dunst reads markup. dunst rules that match the desktop entry and the urgency
# rewrite the shown text, so the hints are seen as dunst applied them, with the icon name.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
need_tools dbus-daemon dunst dunstctl python3
private_work
fail() { echo "FAIL: $*"; show_logs; exit 1; }

x_session "$work"
export LC_ALL= LC_MESSAGES= LANG=C.UTF-8

# One field of the newest notification in dunst's history.
newest() {
  dunstctl history | python3 -c 'import json,sys; h=json.load(sys.stdin)["data"][0]; print(h[0][sys.argv[1]]["data"] if h else "")' "$1"
}
history_size() { dunstctl history | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["data"][0]))'; }
router='Torvane ZeravPro Router'

# kind | router simulator arguments | summary | urgency | the body's lines in plain words
cases=(
  'attack|attack --name Dunst.Probe --severity H|Dunst.Probe blocked (High)|critical|Total number of threats detected: 1\nAI Attack Severity: High\nThe host has been attacked by "Dunst.Probe".\nTorvane ZeravPro Router has blocked the attack.'
  'message|message Router & you: <maintenance> at 22:00|Message from the router|normal|Router & you: <maintenance> at 22:00'
  'block|block|Network access blocked, 1/300 s|normal|Locked Time: 1/300 (Sec)\nTorvane ZeravPro Router detects your host may be under attack by threat(s) and has terminated the network connection temporarily.\nPlease contact your system administrator for further help.'
)

for markup in full no; do
  start_session_bus "bus-$markup"
  cat >"$work/dunstrc" <<EOF
[global]
markup = $markup
[entry-critical]
desktop_entry = net.torvane.Alert
msg_urgency = critical
format = "critical %I"
[entry-normal]
desktop_entry = net.torvane.Alert
msg_urgency = normal
format = "normal %I"
EOF
  # Asked before dunst owns its name, the bus would start another dunst without our rules.
  start_notifier "dunst-$markup" dunst -config "$work/dunstrc"

  "$app" >"$work/app-$markup.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
  within 10 listening || fail "markup=$markup: the program does not listen"

  for case in "${cases[@]}"; do
    IFS='|' read -r kind args summary urgency plain <<<"$case"
    what="markup=$markup $kind"
    before=$(history_size)
    # shellcheck disable=SC2086 # the arguments are words, except the message's text
    if [[ $kind == message ]]; then "$sim" --port "$port" message "${args#message }" >/dev/null
    else "$sim" --port "$port" $args >/dev/null; fi
    shown() { [[ $(dunstctl count displayed) -ge 1 ]]; }
    within 10 shown || fail "$what: dunst shows no notification"
    # Closed notifications go to the history, which is what dunstctl can read.
    dunstctl close-all
    closed() { [[ $(history_size) -gt $before ]]; }
    within 10 closed || fail "$what: nothing reached dunst's history"

    body=$(newest body)
    [[ $(newest summary) == "$summary" ]] || fail "$what: summary '$(newest summary)'"
    [[ $(newest appname) == torvane-alert && $(newest category) == network ]] ||
      fail "$what: appname '$(newest appname)', category '$(newest category)'"
    [[ $(newest message) == "$urgency torvane-alert" ]] ||
      fail "$what: no dunst rule for entry net.torvane.Alert, urgency $urgency matched: '$(newest message)'"
    [[ $body != *"["* && $body != *"]"* && $body != *MORVESTAL* ]] || fail "$what: marks in the body: $body"
    if [[ $markup == full ]]; then
      words=$(python3 -c 'import html,re,sys; print(html.unescape(re.sub("<[^>]*>", "", sys.argv[1])))' "$body")
      [[ $kind == message || $body == *"<b>$router</b>"* ]] || fail "$what: the router's name is not emphasised: $body"
      [[ $kind != message || $body == *"&amp; you: &lt;maintenance&gt;"* ]] || fail "$what: markup not escaped: $body"
    else
      words=$body
      [[ $kind == message || $body != *"<b>"* ]] || fail "$what: markup sent to a service that does not read it: $body"
    fi
    [[ $words == "$(printf '%b' "$plain")" ]] || fail "$what: body '$words'"
  done
  "$sim" --port "$port" unblock >/dev/null
  # An attack and then a block are two notifications, neither closed; the block's count-down
  # updates its own.
  before=$(history_size)
  "$sim" --port "$port" attack --name Dunst.Second >/dev/null
  "$sim" --port "$port" block >/dev/null
  sleep 2.5
  on_view=$(($(dunstctl count displayed) + $(dunstctl count waiting)))
  [[ $on_view -eq 2 && $(history_size) -eq $before ]] ||
    fail "markup=$markup attack then block: $on_view on view, history $before -> $(history_size)"
  dunstctl close-all
  end_app
  stop_piece "dunst-$markup"
  stop_piece "bus-$markup"
done
echo ok
