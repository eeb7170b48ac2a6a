#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a Release build, a build
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the clang-format check.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"
# shellcheck source=tools/install_deps.sh
source tools/install_deps.sh
quarvel_install_deps test
jobs=$(quarvel_jobs)

echo "== Release build"
quarvel_configure build -DCMAKE_BUILD_TYPE=Release
quarvel_quietly cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j8

# The committed samples must be what the generator makes: a drift means the record
# encoding changed, and the byte layout of the data files must never change.
echo "== Sample collection"
samples_now=$(mktemp -d)
trap 'rm -rf "$samples_now"' EXIT
build/make_samples "$samples_now" >/dev/null
if ! diff -r -x README.md samples "$samples_now"; then
    echo "samples/ differs from what build/make_samples writes; regenerate it." >&2
    exit 1
fi

echo "== Sanitizer build"
quarvel_configure build-asan -DQUARVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARVEL_BENCH=OFF
quarvel_quietly cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j8

# Hostile data files under the whole program; QUARVEL_FUZZ_SECONDS sets the length of the
# run (a short one here; see the README for the long form).
echo "== Fuzzing"
CXX=clang++ quarvel_configure build-fuzz -DQUARVEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
quarvel_quietly cmake --build build-fuzz -j "$jobs"
corpus=$(mktemp -d)
trap 'rm -rf "$samples_now" "$corpus"' EXIT
fuzz/make_seeds.sh samples "$corpus"
fuzz_log="$corpus/../quarvel-fuzz.log"
fuzz_status=0
ASAN_OPTIONS=detect_leaks=1 build-fuzz/quarvel_fuzz -max_total_time="${QUARVEL_FUZZ_SECONDS:-60}" \
    -timeout=20 -print_final_stats=1 -artifact_prefix="$root/fuzz-" "$corpus" >"$fuzz_log" 2>&1 ||
    fuzz_status=$?
grep -E '^stat::number_of_executed_units' "$fuzz_log" || true
if ((fuzz_status != 0)); then
    tail -n 60 "$fuzz_log" >&2
    echo "The fuzz target found a fault; its input is saved as $root/fuzz-*." >&2
    exit 1
fi

echo "== Formatting"
if command -v clang-format >/dev/null 2>&1; then
    dirs=()
    for d in src tests bench tools fuzz; do [[ -d $d ]] && dirs+=("$d"); done
    mapfile -d '' sources < <(find "${dirs[@]}" -type f \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 | sort -z)
    if ((${#sources[@]} > 0)); then
        clang-format --dry-run --Werror "${sources[@]}"
    fi
    echo "clang-format: ${#sources[@]} files clean"
else
    echo "clang-format not installed: formatting not checked"
fi
echo "All tests passed."
