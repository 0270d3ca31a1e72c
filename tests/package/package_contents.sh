#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the .deb of this build with CPack, unpacks it into a temp root with dpkg-deb -x,
# runs the unpacked program and checks the control fields and the file list.
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/torvane-alert_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single .deb: ${debs[*]}"
deb=${debs[0]}
[[ $(basename "$deb") == torvane-alert_"$version"-*_*.deb ]] || fail "file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == torvane-alert ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version"-* ]] || fail "Version: $(field Version)"
[[ $(field Section) == net ]] || fail "Section: $(field Section)"
depends=$(field Depends)
for dep in libqt6widgets6 libcanberra0 libssl3 "fonts-liberation," fonts-liberation2 fonts-wqy-microhei; do
  [[ $depends == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done
[[ -n $(field Description) ]] || fail "no Description"

root=$work/root
dpkg-deb -x "$deb" "$root"
[[ $("$root/usr/bin/torvane-alert" --version) == "torvane-alert $version" ]] ||
  fail "unpacked torvane-alert --version: $("$root/usr/bin/torvane-alert" --version 2>&1)"
[[ $("$root/usr/bin/torvane-routersim" --version) == "torvane-routersim $version" ]] || fail "unpacked routersim"
"$root/usr/bin/torvane-alert" --help | grep -q -- '--headless' || fail "unpacked --help"

expected=(
  usr/bin/torvane-alert
  usr/bin/torvane-routersim
  usr/share/applications/net.torvane.Alert.desktop
  usr/share/metainfo/net.torvane.Alert.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/torvane-alert.svg
  usr/share/man/man1/torvane-alert.1.gz
  usr/share/man/man1/torvane-routersim.1.gz
  usr/share/doc/torvane-alert/copyright
  usr/share/doc/torvane-alert/changelog.Debian.gz
  usr/share/torvane-alert/sounds/tada.wav
  usr/share/torvane-alert/sounds/start.wav
  usr/share/torvane-alert/sounds/ding.wav
  usr/share/torvane-alert/sounds/menu-command.wav
  usr/lib/systemd/system/torvane-alert.service
  usr/lib/systemd/user/torvane-alert.service
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/torvane-alert.png")
done
(cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$work/files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "file list differs (- expected, + in the package)"

# The PNGs are the sizes their folders say; the manual pages are readable pages.
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/torvane-alert.png
  [[ $(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4, $7 * 256 + $8}') == "$size $size" ]] ||
    fail "icon ${size}x$size has another size"
done
zcat "$root/usr/share/man/man1/torvane-alert.1.gz" | grep -q '^\.SH' || fail "torvane-alert.1 is no manual page"
# The sounds are found from the installed layout.
[[ -f $root/usr/bin/../share/torvane-alert/sounds/tada.wav ]] || fail "sounds beside the binary"
echo ok
