#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The full test command: installs what the tests need, builds with warnings as errors, checks
# the formatting and the layering of the targets, runs clang-tidy (the checks of .clang-tidy:
# names, function size and a few faults), runs every test, the unit tests again under
# ASan + UBSan, the intake's and the engine's tests under TSan, and each fuzzer briefly. The benchmarks are built with the ci preset. A run in
# which ctest finds no test fails.
#
#   scripts/test.sh            every step below, in this order
#   scripts/test.sh STEP...    only the named steps, e.g.: scripts/test.sh build test
#
# Steps: deps build format layering tidy test asan tsan fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

all_steps=(deps build format layering tidy test asan tsan fuzz)
steps=("$@")
[[ ${#steps[@]} -eq 0 ]] && steps=("${all_steps[@]}")

jobs=$(nproc)
passed=0

# Qt needs a private runtime dir; tests pick their own ports and temp dirs.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

# Runs ctest with the given preset; fails on any failure and on a run without tests.
run_ctest() {
  local preset=$1 log
  log=$(mktemp)
  ctest --preset "$preset" --no-tests=error -j "$jobs" | tee "$log"
  local count
  count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")
  rm -f "$log"
  if [[ -z $count || $count -eq 0 ]]; then
    echo "no tests ran for preset $preset" >&2
    return 1
  fi
  passed=$((passed + count))
}

step_deps() { scripts/install-deps.sh test; }

step_build() {
  cmake --preset ci >/dev/null
  cmake --build --preset ci -j "$jobs"
}

step_format() { scripts/check-format.sh; }

step_layering() {
  [[ -f build/CMakeCache.txt ]] || cmake --preset ci >/dev/null
  scripts/check-deps.py build
}

step_test() {
  [[ -f build/CMakeCache.txt ]] || step_build
  run_ctest ci
}

step_asan() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
  run_ctest asan
}

# The intake reads on a thread of its own: its tests, and the engine's, under ThreadSanitizer.
step_tsan() {
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j "$jobs"
  run_ctest tsan
}

step_fuzz() {
  FUZZ_RUNS=${FUZZ_RUNS:-20000} scripts/fuzz.sh
  # each harness counts as one test; fuzz.sh stops the script on a crash
  passed=$((passed + 6))
}

# clang-tidy on every source of ours in the ci build's compile database (its generated
# headers must exist, hence the build); headers are checked as .clang-tidy's filter says.
step_tidy() {
  step_build >/dev/null
  local folders="alertcommand|app|engine|firewall|gui|history|intake|lang|notify|platform|res|router|settings|tests|text|tools|tray"
  local log status=0
  log=$(mktemp)
  run-clang-tidy-14 -p build -j "$jobs" -quiet "$PWD/($folders)/.*\.cpp\$" >"$log" 2>&1 || status=$?
  # The findings alone: no command lines, no counts of what the header filter left out.
  sed 's/\x1b\[[0-9;]*m//g' "$log" |
    grep -v -e '^clang-tidy-14 ' -e '^[0-9]* warnings\( and [0-9]* errors\{0,1\}\)\{0,1\} generated' \
      -e '^Suppressed [0-9]* warnings' -e '^Use -header-filter=' -e '^Error while processing' || true
  rm -f "$log"
  if [[ $status -ne 0 ]]; then
    echo "clang-tidy: findings above" >&2
    return 1
  fi
}

for step in "${steps[@]}"; do
  if ! declare -F "step_$step" >/dev/null; then
    echo "unknown step: $step (steps: ${all_steps[*]})" >&2
    exit 2
  fi
  echo "== $step"
  "step_$step"
done

if [[ $passed -gt 0 ]]; then
  echo "tests: $passed passed, 0 failed"
fi
