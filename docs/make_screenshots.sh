#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's screenshots: the real program under Xvfb with icewm, an alert from the
# router simulator, the pop-up fully out above the panel; an attack and a network block, each in
# English and in Chinese.
# usage: docs/make_screenshots.sh [BUILD_DIR]
#   (writes docs/popup-en.png, docs/popup-zh.png, docs/block-en.png and docs/block-zh.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
source tests/lib/session.sh
shoot() {
  local lang=$1 out=$2 kind=$3
  local extra=()
  [[ $kind == attack ]] && extra=(--name Slammer.Worm --severity H)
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
  "$build/tools/torvane-routersim" --port "$port" "$kind" "${extra[@]}" >/dev/null
  sleep 0.8
  import -window root -crop 420x230+604+538 +repage "$out"
  kill "$app" "$wm"
  stop_xvfb
  rm -rf "$work"
}
shoot C.UTF-8 docs/popup-en.png attack
shoot zh_CN.UTF-8 docs/popup-zh.png attack
shoot C.UTF-8 docs/block-en.png block
shoot zh_CN.UTF-8 docs/block-zh.png block
