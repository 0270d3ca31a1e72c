#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu entry and the AppStream metadata as built pass the freedesktop and AppStream
# validators, and carry what a software centre shows.
set -euo pipefail
desktop=$1 metainfo=$2 version=$3
fail() { echo "FAIL: $*"; exit 1; }
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
for key in Exec TryExec Icon Keywords; do
  grep -q "^$key=" "$desktop" || fail "$desktop has no $key"
done
grep -qx 'Categories=Network;Security;' "$desktop" || fail "categories"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
grep -q '<screenshot' "$metainfo" || fail "no screenshot"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version"
echo ok
