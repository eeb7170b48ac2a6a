#!/usr/bin/env bash
# Runs every tests/e2e/*_test.sh against the quarvel binary given as $1 (ctest calls this).
set -uo pipefail

binary=${1:?usage: run_all.sh PATH_TO_QUARVEL}
[[ -x $binary ]] || { echo "not an executable: $binary" >&2; exit 1; }
binary=$(realpath "$binary")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

shopt -s nullglob
passed=0
failed=0
failures=()
for test in "$here"/*_test.sh; do
    name=$(basename "$test")
    echo "== $name"
    if bash "$test" "$binary"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        failures+=("$name")
    fi
done
((failed > 0)) && echo "failed: ${failures[*]}"
echo "e2e: $passed passed, $failed failed"
((failed == 0))
