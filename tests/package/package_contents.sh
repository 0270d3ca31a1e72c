#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages once with scripts/package.sh (dpkg-buildpackage and lintian),
# checks the control fields and the file list, runs the unpacked program, checks that
# `cmake --install` of the build puts only upstream files under a prefix, and, as root where
# the package is not installed already, installs it for real with the debconf question
# answered both ways: the capability on the binary, a normal user binding port 514 in a
# network namespace of its own or told how to allow it, dpkg-reconfigure, then purge.
set -euo pipefail
source=$1 build=$2 version=$3
work=$(mktemp -d)
installed=
cleanup() {
  [[ -n $installed ]] && DEBIAN_FRONTEND=noninteractive dpkg --purge torvane-alert >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# cmake --install: upstream files only, manual pages uncompressed.
DESTDIR=$work/plain cmake --install "$build" --prefix /usr >/dev/null
! find "$work/plain" -name '*.gz' | grep . || fail "cmake --install installs compressed files"
[[ -f $work/plain/usr/share/man/man1/torvane-alert.1 ]] || fail "no plain manual page"
[[ ! -e $work/plain/usr/share/doc ]] || fail "cmake --install installs Debian documents"

out=$build/deb
"$source/scripts/package.sh" "$out" >"$work/package.log" 2>&1 || { tail -n 30 "$work/package.log"; fail "package.sh"; }
deb=$out/torvane-alert_${version}-1_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $deb"
[[ -f $out/torvane-alert-dbgsym_${version}-1_$(dpkg --print-architecture).deb ]] || fail "no -dbgsym package"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == torvane-alert ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version"-1 ]] || fail "Version: $(field Version)"
[[ $(field Section) == net ]] || fail "Section: $(field Section)"
depends=$(field Depends)
for dep in libqt6widgets6 libcanberra0 libssl3 debconf libcap2-bin "fonts-liberation," fonts-liberation2 \
  fonts-wqy-microhei; do
  [[ $depends == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done
[[ $(field Recommends) == *qt6-wayland* && $(field Recommends) == *qt6-translations-l10n* ]] ||
  fail "Recommends: $(field Recommends)"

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
  usr/share/lintian/overrides/torvane-alert
  usr/share/torvane-alert/sounds/tada.wav
  usr/share/torvane-alert/sounds/start.wav
  usr/share/torvane-alert/sounds/ding.wav
  usr/share/torvane-alert/sounds/menu-command.wav
  lib/systemd/system/torvane-alert.service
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
[[ -f $root/usr/bin/../share/torvane-alert/sounds/tada.wav ]] || fail "sounds beside the binary"

if [[ $(id -u) -ne 0 ]] || dpkg-query -W torvane-alert >/dev/null 2>&1; then
  echo "ok (not root, or torvane-alert installed already: the package is not installed here)"
  exit 0
fi

# The headless program as the user nobody in a network namespace with only loopback: the
# port 514 is bound (and every capability given up once it is) or refused with the command
# that allows it. Prints "bound CapPrm CapEff CapAmb" or the program's message.
as_nobody_on_514() {
  local home=$work/nobody
  # nobody must reach its home: a settings path it cannot even look at is one it cannot read.
  chmod 755 "$work"
  rm -rf "$home" && mkdir -p "$home" && chown nobody "$home" && chmod 700 "$home"
  unshare -n sh -c '
    ip link set lo up
    cd "$1"
    HOME=$1 XDG_CONFIG_HOME=$1 XDG_STATE_HOME=$1 XDG_DATA_HOME=$1 XDG_RUNTIME_DIR=$1 LANG=C.UTF-8 \
      setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all \
      /usr/bin/torvane-alert --headless --port 514 >"$1/out" 2>"$1/err" &
    pid=$!
    for _ in $(seq 100); do
      if ss -Hunl "sport = :514" | grep -q .; then
        echo bound $(sed -n "s/^Cap\(Prm\|Eff\|Amb\):\s*//p" /proc/$pid/status)
        kill $pid; wait $pid
        exit 0
      fi
      kill -0 $pid 2>/dev/null || break
      sleep 0.1
    done
    wait $pid; echo "exit $?: $(cat "$1/err")"' sh "$home"
}

export DEBIAN_FRONTEND=noninteractive
installed=yes
cases=(
  # answer  what follows
  "true     install"
  "false    reconfigure"
  "true     reconfigure"
)
for c in "${cases[@]}"; do
  read -r answer how <<<"$c"
  echo "torvane-alert torvane-alert/allow-low-ports boolean $answer" | debconf-set-selections
  if [[ $how == install ]]; then
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
      { cat "$work/apt.log"; fail "apt-get install"; }
  else
    dpkg-reconfigure torvane-alert >"$work/reconfigure.log" 2>&1 || { cat "$work/reconfigure.log"; fail "reconfigure"; }
  fi
  caps=$(getcap /usr/bin/torvane-alert)
  run=$(as_nobody_on_514)
  if [[ $answer == true ]]; then
    [[ $caps == "/usr/bin/torvane-alert cap_net_bind_service=ep" ]] || fail "$how $answer: getcap says '$caps'"
    # The capability bound the port and went before anything else ran.
    [[ $run == "bound 0000000000000000 0000000000000000 0000000000000000" ]] || fail "$how $answer: as nobody: $run"
  else
    [[ -z $caps ]] || fail "$how $answer: getcap says '$caps'"
    [[ $run == "exit 1: "*"sudo dpkg-reconfigure torvane-alert"* ]] || fail "$how $answer: as nobody: $run"
  fi
done

# The system service's settings: made by the install, root's own and closed to others.
[[ $(stat -c '%U %a' /etc/torvane-alert/settings.ini) == "root 600" ]] ||
  fail "/etc/torvane-alert/settings.ini: $(stat -c '%U %a' /etc/torvane-alert/settings.ini 2>&1)"

# Neither unit is enabled by the package: the administrator or the user does it.
for wants in /etc/systemd/system/multi-user.target.wants /etc/systemd/user/default.target.wants; do
  [[ ! -e $wants/torvane-alert.service ]] || fail "$wants/torvane-alert.service enabled by the package"
done

dpkg --purge torvane-alert >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "purge"; }
installed=
[[ ! -e /usr/bin/torvane-alert ]] || fail "purge left the binary"
[[ ! -e /etc/torvane-alert ]] || fail "purge left /etc/torvane-alert"
[[ -z $(debconf-show torvane-alert 2>/dev/null) ]] || fail "purge left the debconf answer"
echo ok
