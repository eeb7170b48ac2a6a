#!/usr/bin/env bash
# The long fuzz run: every target in build-fuzz/ (built by ./test.sh) for SECONDS each, at
# most JOBS at a time, from the seeds of samples/. Corpora, logs and any fault's input stay
# in build-fuzz/long/; the end is a table of runs and runs a second per target.
#   fuzz/long_run.sh [SECONDS [JOBS]]    (defaults: 300 and 4)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-300} jobs=${2:-4}
out=build-fuzz/long
targets=(numbers master_file key_decoder coin_file line_input archive_index import_rows backup_archive
    snapshot whole)
for t in "${targets[@]}"; do
    exe=build-fuzz/quarvel_fuzz_$t
    [[ $t == whole ]] && exe=build-fuzz/quarvel_fuzz
    [[ -x $exe ]] || { echo "no $exe: run ./test.sh first" >&2; exit 1; }
done
rm -rf -- "$out"
mkdir -p "$out/tmp"
# The targets that need a data folder make it under TMPDIR; it goes with the run.
export TMPDIR=$root/$out/tmp
trap 'rm -rf -- "$TMPDIR"' EXIT
fuzz/make_seeds.sh samples "$out/corpus/whole"
fuzz/make_reader_seeds.sh samples "$out/corpus"

run_one() {
    local t=$1 exe=build-fuzz/quarvel_fuzz_$1
    [[ $t == whole ]] && exe=build-fuzz/quarvel_fuzz
    ASAN_OPTIONS=detect_leaks=1 "$exe" -max_total_time="$seconds" -timeout=20 \
        -print_final_stats=1 -artifact_prefix="$out/fault-$t-" "$out/corpus/$t" \
        >"$out/$t.log" 2>&1
}

failed=0
running=0
for t in "${targets[@]}"; do
    if ((running >= jobs)); then
        wait -n || failed=1
        running=$((running - 1))
    fi
    run_one "$t" &
    running=$((running + 1))
done
while ((running > 0)); do
    wait -n || failed=1
    running=$((running - 1))
done

total=0
printf '%-28s %12s %10s\n' target runs runs/s
for t in "${targets[@]}"; do
    name=quarvel_fuzz_$t
    [[ $t == whole ]] && name=quarvel_fuzz
    runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$out/$t.log")
    rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$out/$t.log")
    printf '%-28s %12s %10s\n' "$name" "${runs:-?}" "${rate:-?}"
    total=$((total + ${runs:-0}))
done
printf '%-28s %12s\n' total "$total"
if ((failed)); then
    echo "A target found a fault: see $out/*.log and $out/fault-*." >&2
    exit 1
fi
