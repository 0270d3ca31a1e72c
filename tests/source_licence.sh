#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its licence in its first line (a script: the line after #!).
set -euo pipefail
root=$1
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.h' '*.sh' '*.py' '*.cmake' '*CMakeLists.txt')
else
  files=$(find . -path ./build -prune -o -path './build-*' -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.py' -o -name '*.cmake' -o -name CMakeLists.txt \) -print)
fi
tag="SPDX-License-Identifier: GPL-3.0-or-later"
missing=0
for f in $files; do
  line=$(head -n 1 "$f")
  [[ $line == '#!'* ]] && line=$(sed -n 2p "$f")
  if [[ $line != *"$tag"* ]]; then
    echo "no licence line: $f"
    missing=$((missing + 1))
  fi
done
[[ $missing -eq 0 ]] || exit 1
grep -q 'GNU GENERAL PUBLIC LICENSE' LICENSE && grep -q 'Version 3, 29 June 2007' LICENSE || { echo "LICENSE"; exit 1; }
echo ok
