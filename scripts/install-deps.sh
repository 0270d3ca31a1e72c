#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages torvane-alert needs to build, run and test.
# Usage: scripts/install-deps.sh [run|package|test]   (default: test, which holds them all)
set -euo pipefail
mode=${1:-test}

run_pkgs=(g++ cmake make pkgconf qt6-base-dev libxcb1-dev qt6-wayland libssl-dev libsqlite3-dev libcanberra-dev libasound2-dev
          fonts-wqy-microhei fonts-liberation2 fonts-liberation qt6-translations-l10n python3
          util-linux bsdutils scdoc)
# Building the Debian packages (debian/) and checking them and the installed desktop files;
# debconf and libcap2-bin (setcap, getcap) for the install question, iproute2 (ip, ss) for
# the package test's own network namespace.
package_pkgs=(dpkg-dev debhelper debconf libcap2-bin lintian desktop-file-utils appstream iproute2)
# curl, jq, msmtp-mta (sendmail) and bsd-mailx (mailx): the alert command's recipes, tried
# against stand-in servers.
test_pkgs=(libgtest-dev sqlite3 libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev llvm-14 clang-tidy-14
           xvfb icewm xdotool imagemagick x11-utils socat openssl clang-format dbus
           xfce4-panel xfconf libglib2.0-bin weston dunst dconf-service gsettings-desktop-schemas
           curl jq msmtp-mta bsd-mailx
           # The desktops the tests start; gjs runs GNOME Shell's notification service.
           gnome-shell gnome-shell-extension-appindicator gjs plasma-workspace plasma-desktop kwin-x11
           # KDE Plasma on Wayland: KWin's compositor, Mesa's software OpenGL for it, Qt 5's
           # Wayland plugin for plasmashell and GLib's Python bindings, which hand KWin's
           # screenshot call its pipe.
           kwin-wayland libgl1-mesa-dri qtwayland5 python3-gi
           sway mako-notifier grim wtype lxqt-panel lxqt-notificationd openbox xfce4-notifyd)

pkgs=("${run_pkgs[@]}")
[[ $mode == package || $mode == test ]] && pkgs+=("${package_pkgs[@]}")
[[ $mode == test ]] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
