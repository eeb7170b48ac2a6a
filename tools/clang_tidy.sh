#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of src/, through the
# compile commands of a build folder; any finding fails the run.
#   tools/clang_tidy.sh [BUILD_DIR [JOBS]]    (default: build, 4 jobs)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
jobs=${2:-4}
cd "$root"
tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [[ -z $tidy ]]; then
    echo "clang-tidy is not installed" >&2
    exit 1
fi
if [[ ! -f $build/compile_commands.json ]]; then
    echo "no $build/compile_commands.json: configure and build $build first" >&2
    exit 1
fi

# The build's flags are GCC's; clang does not know some of them (-Wno-restrict), which under
# -Werror would stop every file.
mapfile -d '' sources < <(find src -type f -name '*.cpp' -print0 | sort -z)
out=$(mktemp)
trap 'rm -f -- "$out"' EXIT
status=0
printf '%s\0' "${sources[@]}" |
    xargs -0 -P "$jobs" -n 4 "$tidy" -p "$build" --quiet \
        --extra-arg=-Wno-unknown-warning-option >"$out" 2>&1 || status=$?
# A header's finding is reported once for every file that includes it.
findings=$(grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' "$out" | sort -u || true)
if [[ -n $findings ]] || ((status != 0)); then
    grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$out" >&2 || true
    echo "clang-tidy: $(grep -c . <<<"$findings") findings in ${#sources[@]} files" >&2
    exit 1
fi
echo "clang-tidy: ${#sources[@]} files clean"
