#!/usr/bin/env bash
# Takes the README's screenshots: the real program under Xvfb with icewm, an alert from the
# router simulator, the pop-up fully out above the panel; once in English, once in Chinese.
# usage: docs/make_screenshots.sh [BUILD_DIR]   (writes docs/popup-en.png and docs/popup-zh.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shoot() {
  local lang=$1 out=$2 kind=$3
  local work xvfb wm app number port
  work=$(mktemp -d)
  exec 3<> <(:)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  read -r -t 30 number <&3
  exec 3<&-
  export DISPLAY=:$number HOME=$work
  unset DBUS_SESSION_BUS_ADDRESS
  export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data CANBERRA_DRIVER=null
  mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/torvane-alert"
  chmod 700 "$XDG_RUNTIME_DIR"
  port=$(python3 -c 'import socket;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
  printf 'Port=%s\nInterval=10\n' "$port" >"$XDG_CONFIG_HOME/torvane-alert/settings.ini"
  icewm >/dev/null 2>&1 &
  wm=$!
  sleep 1.5
  LANG=$lang LC_ALL= "$build/app/torvane-alert" >/dev/null 2>&1 &
  app=$!
  sleep 2.5
  "$build/tools/torvane-routersim" --port "$port" "$kind" --name Slammer.Worm --severity H >/dev/null
  sleep 0.8
  import -window root -crop 420x230+604+538 +repage "$out"
  kill "$app" "$wm"
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
shoot C.UTF-8 docs/popup-en.png attack
shoot zh_CN.UTF-8 docs/popup-zh.png attack
