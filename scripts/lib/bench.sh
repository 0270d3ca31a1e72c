# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks that run the real program, from the top of the tree, after
# tests/lib/session.sh:
#
# $program, $sim        the program and the router simulator (PROGRAM, SIM override build/)
# bench_args NAME=DEFAULT... -- "$@"
#                       sets each NAME to the argument in its place, or its DEFAULT when that
#                       argument is missing or empty
# socket_drops PORT     the kernel's drop counter of the socket on PORT (last column of its row
#                       in /proc/net/udp or udp6: the program listens dual stack)
# rss_mb PID            the resident memory of PID in MB, one decimal
# start_headless_bench  starts "$program" --headless with its output in $work/out and $work/err
#                       and its pid in $bench_pid; waits up to 10 s for its listening line
# start_desktop_bench   an Xvfb with icewm as panel and tray ($bench_wm) and the desktop
#                       program in it ($bench_pid), given SETTLE seconds to come up

program=${PROGRAM:-$PWD/build/app/torvane-alert}
sim=${SIM:-$PWD/build/tools/torvane-routersim}

bench_args() {
  local defaults=() default
  while [[ $1 != -- ]]; do
    defaults+=("$1")
    shift
  done
  shift
  for default in "${defaults[@]}"; do
    printf -v "${default%%=*}" '%s' "${1:-${default#*=}}"
    [[ $# -gt 0 ]] && shift
  done
  return 0
}

socket_drops() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v p=":$hex" '$2 ~ p"$" {print $NF; found=1; exit} END {if (!found) print 0}' /proc/net/udp /proc/net/udp6
}

rss_mb() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }

start_headless_bench() {
  : >"$work/err"
  "$program" --headless >"$work/out" 2>"$work/err" &
  bench_pid=$!
  for _ in $(seq 100); do grep -q listening "$work/err" && return 0; sleep 0.1; done
  echo "the program did not start listening:" >&2
  cat "$work/err" >&2
  return 1
}

start_desktop_bench() {
  start_xvfb || { echo "Xvfb did not start" >&2; return 1; }
  export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=
  icewm >"$work/icewm.log" 2>&1 &
  bench_wm=$!
  sleep 1
  "$program" >"$work/out" 2>"$work/err" &
  bench_pid=$!
  sleep "${1:-2}"
}
