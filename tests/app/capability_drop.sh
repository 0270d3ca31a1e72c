#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A copy of the program with the file capability cap_net_bind_service, run as nobody in a
# network namespace of its own with the Qt plugin variables pointing at a plugin built here
# (it writes a marker file when loaded): headless and with windows it binds UDP 514, holds no
# capability once listening, loads nothing from that path, and headless shows an alert; a
# later move to UDP 515 asks for a restart. A settings file nobody cannot read ends the
# headless start with status 1 and one line naming it, and keeps the intake closed with
# windows; a TokenKey in a file others can read is said once.
set -euo pipefail
app=$1 sim=$2
[[ $(id -u) -eq 0 ]] || { echo "not root"; exit 77; }
source "$(dirname "$0")/../lib/session.sh"
need_tools setcap setpriv unshare ss Xvfb g++ pkg-config
moc=$(pkg-config --variable=libexecdir Qt6Core)/moc
[[ -x $moc ]] || { echo "FAIL: no moc (scripts/install-deps.sh installs qt6-base-dev)"; exit 1; }
private_work
chmod 755 "$work"
fail() { echo "FAIL: $*"; for f in "$work"/home/out "$work"/home/err; do [[ -f $f ]] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

# The copy and its sounds, where nobody can run them; the capability on the copy alone.
mkdir -p "$work/bin"
cp "$app" "$work/bin/torvane-alert"
cp -r "$(dirname "$app")/sounds" "$work/bin/" 2>/dev/null || true
setcap cap_net_bind_service=+ep "$work/bin/torvane-alert" || { echo "no file capabilities here"; exit 77; }

# A platform plugin by its metadata: Qt opens it for QT_QPA_PLATFORM=evil, and its constructor
# leaves the marker before Qt could find out that it integrates nothing.
plug=$work/plug
mkdir -p "$plug/platforms" "$plug/styles" "$plug/generic"
cat >"$plug/evil.json" <<'EOF'
{ "Keys": [ "evil" ] }
EOF
cat >"$plug/evil.cpp" <<'EOF'
#include <QObject>
#include <cstdio>
class Evil : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE "evil.json")
};
__attribute__((constructor)) static void Mark() {
    if (FILE* f = std::fopen(MARKER, "w")) std::fclose(f);
}
#include "evil.moc"
EOF
# Where nobody can write the marker.
mkdir -p "$work/mark" && chown nobody "$work/mark"
marker=$work/mark/loaded
(cd "$plug" && "$moc" evil.cpp -o evil.moc &&
  g++ -std=c++17 -shared -fPIC -DMARKER="\"$marker\"" $(pkg-config --cflags Qt6Core) evil.cpp -o platforms/libqevil.so \
    $(pkg-config --libs Qt6Core)) || fail "the plugin did not build"
cp "$plug/platforms/libqevil.so" "$plug/styles/" && cp "$plug/platforms/libqevil.so" "$plug/generic/"
chmod -R a+rX "$plug"

start_xvfb || piece_failed xvfb "Xvfb did not start"
home=$work/home
settings=$home/config/torvane-alert/settings.ini
fresh_home() {
  rm -rf "$home" && mkdir -p "$home/config/torvane-alert" "$home/run"
  printf 'Port=514\nInterval=0\n' >"$settings"
  chown -R nobody "$home" && chmod -R go-rwx "$home"
}

# Runs MODE (headless or window) as nobody in its own network namespace and prints what it
# saw: "bound CapPrm CapEff CapAmb", then "alert" when a notice line came, "restart" when the
# move to 515 asked for one; or "exit N" when it ended.
run_as_nobody() {
  local mode=$1
  unshare -n bash -s "$home" "$work/bin/torvane-alert" "$sim" "$mode" "$plug" "$DISPLAY" "$settings" <<'EOF'
home=$1 app=$2 sim=$3 mode=$4 plug=$5 display=$6 settings=$7
ip link set lo up
args=(--headless)
[[ $mode == window || $mode == closed ]] && args=()
env -i HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home" XDG_DATA_HOME="$home" \
  XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 DISPLAY="$display" CANBERRA_DRIVER=null PATH=/usr/bin:/bin \
  QT_PLUGIN_PATH="$plug" QT_QPA_PLATFORM_PLUGIN_PATH="$plug/platforms" QT_QPA_PLATFORM=evil \
  QT_STYLE_OVERRIDE=evil QT_QPA_GENERIC_PLUGINS=evil \
  setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all "$app" "${args[@]}" \
  >"$home/out" 2>"$home/err" &
pid=$!
status() {
  env -i HOME="$home" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 PATH=/usr/bin:/bin \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$app" status 2>/dev/null
}
if [[ $mode == closed ]]; then
  # With windows it runs on, answers status, and binds nothing.
  for _ in $(seq 100); do
    answer=$(status) && break
    sleep 0.1
  done
  echo "$answer" | grep -E '^(listening|reason):' | tr '\n' ' '
  ss -Hunl | grep -q . && echo bound
  kill $pid; wait $pid
  exit 0
fi
for _ in $(seq 100); do
  if ss -Hunl "sport = :514" | grep -q .; then
    echo bound $(sed -n 's/^Cap\(Prm\|Eff\|Amb\):\s*//p' /proc/$pid/status)
    if [[ $mode == headless ]]; then
      "$sim" --rate 0 attack --name Listened >/dev/null
      for _ in $(seq 50); do grep -q Listened "$home/out" && break; sleep 0.1; done
      grep -q Listened "$home/out" && echo alert
      sed -i 's/^Port=514$/Port=515/' "$settings"
      kill -HUP $pid
      for _ in $(seq 50); do grep -q 'Restart torvane-alert' "$home/err" && break; sleep 0.1; done
      grep -q 'Restart torvane-alert' "$home/err" && echo restart
    fi
    kill $pid; wait $pid
    exit 0
  fi
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
wait $pid; echo "exit $?"
EOF
}

for mode in headless window; do
  fresh_home
  rm -f "$marker"
  seen=$(run_as_nobody "$mode" | tr '\n' ' ')
  expected="bound 0000000000000000 0000000000000000 0000000000000000 "
  [[ $mode == headless ]] && expected+="alert restart "
  [[ $seen == "$expected" ]] || fail "$mode: '$seen', not '$expected'"
  [[ ! -e $marker ]] || fail "$mode: the plugin from QT_PLUGIN_PATH was loaded"
  grep -q 'QT_PLUGIN_PATH, QT_QPA_PLATFORM_PLUGIN_PATH, QT_QPA_PLATFORM' "$home/err" ||
    fail "$mode: the cleared variables were not named"
done

# The settings file root's own, mode 0600: nobody cannot read it.
fresh_home
chown root "$settings"
seen=$(run_as_nobody headless)
[[ $seen == "exit 1" ]] || fail "unreadable settings: $seen"
[[ $(grep -vc 'left unused' "$home/err") -eq 1 ]] && grep -qF "settings file $settings cannot be read" "$home/err" ||
  fail "unreadable settings: not one line naming the file"

# The same with windows: it runs on with the intake closed, and says why.
fresh_home
chown root "$settings"
seen=$(run_as_nobody closed)
[[ $seen == "listening: no reason: settings unreadable " ]] || fail "unreadable settings with windows: '$seen'"

# The router's key in a file that others can read: said once, and it runs.
fresh_home
printf 'TokenKey=%s\n' abcdefghijklmnopqrstuvwxyz012345 >>"$settings"
chmod 644 "$settings"
seen=$(run_as_nobody headless)
[[ $seen == "bound "* ]] || fail "key readable by others: $seen"
[[ $(grep -c "settings file $settings holds the router's key" "$home/err") -eq 1 ]] ||
  fail "key readable by others not said once"
echo ok
