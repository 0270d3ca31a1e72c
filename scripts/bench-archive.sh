#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The alert archive in release mode: rows written per second in batches of 500, then the time
# to the first page and the count of the window's and the history command's queries over ROWS
# rows under each filter and order, the charts, every page of the window by time and by name
# and one near the end, the history command over every row, the migration of a database of the
# schema before the search index; then `history --search NAME` end to end, the real program
# over RUNS runs (hyperfine when installed); then retention down to a quarter of the file, and
# a tenth of the rows written again at that cap with retention between the batches (each with
# the longest step a batch could wait for).
# With BIG=1 all of it again at ten times ROWS (that takes a while), and how each figure grew.
# PROGRAM overrides the program (build/app/torvane-alert, as scripts/build.sh makes it).
# usage: scripts/bench-archive.sh [ROWS=1000000] [BIG=0] [RUNS=20]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/bench.sh
bench_args rows=1000000 big=0 runs=20 -- "$@"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTORVANE_BUILD_BENCHMARKS=ON -DTORVANE_BUILD_TESTS=OFF \
  -DTORVANE_BUILD_GUI=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target archive_bench
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The milliseconds one `history --search NAME` takes, from exec to exit, its output to nowhere.
history_search() {
  local name=$1
  if command -v hyperfine >/dev/null; then
    XDG_STATE_HOME=$dir hyperfine -N -w 2 -r "$runs" --export-json "$dir/h.json" \
      "$program history --search $name" >/dev/null
    python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print("%.1f" % (r["median"]*1000))' \
      "$dir/h.json"
    return
  fi
  local times=() start
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    XDG_STATE_HOME=$dir "$program" history --search "$name" >/dev/null
    times+=($((($(date +%s%N) - start) / 1000)))
  done
  # The median, in ms.
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f\n", a[int((NR+1)/2)]/1000}'
}

# One size: the bench, the command end to end, retention; the figures also in $dir/figures-ROWS.
run_size() {
  local n=$1
  rm -rf "$dir/torvane-alert"
  echo "== $n rows"
  build-bench/tests/bench/archive_bench "$dir" "$n" | tee "$dir/out"
  grep '^figure' "$dir/out" | sed 's/^figure //' >"$dir/figures-$n"
  if [[ -x $program ]]; then
    local ms
    ms=$(history_search Variant.996)
    echo "history --search Variant.996, end to end (median of $runs runs): $ms ms"
    printf '%-44s %9s ms\n' "history --search NAME, end to end" "$ms" >>"$dir/figures-$n"
  else
    echo "no $program: build it (scripts/build.sh) to time the history command end to end"
  fi
  ls -l "$dir/torvane-alert/archive"
  build-bench/tests/bench/archive_bench "$dir" retention
}

run_size "$rows"
if [[ $big == 1 ]]; then
  run_size $((rows * 10))
  echo "== how each figure grew from $rows to $((rows * 10)) rows"
  # The figure's name is everything before its number.
  awk 'NR == FNR { name = $0; sub(/ +[0-9.]+ ms$/, "", name); small[name] = $(NF - 1); next }
       { name = $0; sub(/ +[0-9.]+ ms$/, "", name)
         if (name in small) printf "%-44s %9.1f ms -> %9.1f ms  x%.1f\n", name, small[name], $(NF - 1),
           small[name] > 0 ? $(NF - 1) / small[name] : 0 }' "$dir/figures-$rows" "$dir/figures-$((rows * 10))"
fi
