#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's screenshots: the real program under Xvfb with icewm, an alert from the
# router simulator, the pop-up fully out above the panel; once in English, once in Chinese.
# usage: docs/make_screenshots.sh [BUILD_DIR]   (writes docs/popup-en.png and docs/popup-zh.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
source tests/lib/session.sh
shoot() {
  local lang=$1 out=$2 kind=$3
  local work wm app
  work=$(mktemp -d)
  start_xvfb
  user_session "$work"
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
  stop_xvfb
  rm -rf "$work"
}
shoot C.UTF-8 docs/popup-en.png attack
shoot zh_CN.UTF-8 docs/popup-zh.png attack
