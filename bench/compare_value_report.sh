#!/usr/bin/env bash
# Times the whole-collection value report to a printer file over a large collection (1000
# coin files of 1000 records by default) against cat reading the same files and sqlite3
# summing quantity x value over the same rows in one table; prints the medians.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build=${BUILD_DIR:-$root/build-bench}
runs=${RUNS:-10}
files=${FILES:-1000}
records=${RECORDS:-1000}

for tool in cmake sqlite3 cat awk; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

bench_build "$build" quarvel_bench make_large_collection

# The collection once, and the same rows in one sqlite table.
bench_collection "$build" "$work" "$files" "$records"
collection=$work/collection

cd "$collection"
cat COINMSTR L* >/dev/null  # warm the page cache for everyone
cat_ms=$(time_runs cat COINMSTR L* | median_ms)
sqlite_ms=$(time_runs sqlite3 "$work/coins.db" "SELECT SUM(quantity * value) FROM coins;" |
    median_ms)

QUARVEL_BENCH_COLLECTION=$collection "$build/quarvel_bench" \
    --benchmark_filter='BM_WholeCollectionValueToPrinter|BM_ReadCoinFilesOnly' \
    --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_color=false >"$work/bench.txt" 2>/dev/null
bench_median() { awk -v name="$1" '$1 == name "/real_time_median" { print $2 }' "$work/bench.txt"; }
report_ms=$(bench_median BM_WholeCollectionValueToPrinter)
read_ms=$(bench_median BM_ReadCoinFilesOnly)

rows=$((files * records))
mb=$(awk -v r="$rows" 'BEGIN { printf "%.0f", r * 40 / 1e6 }')
echo "$files coin files x $records records ($mb MB of coin records, $rows rows), median of $runs runs:"
awk -v c="$cat_ms" -v r="$report_ms" -v f="$read_ms" -v q="$sqlite_ms" 'BEGIN {
    printf "  %-58s %9s %8s\n", "", "ms", "x cat"
    printf "  %-58s %9.1f %8.2f\n", "cat COINMSTR and every coin file", c, 1
    printf "  %-58s %9.1f %8.2f\n", "value report, whole collection to a printer file", r, r / c
    printf "  %-58s %9.1f %8.2f\n", "  (in-process read of the coin files alone)", f, f / c
    printf "  %-58s %9.1f %8.2f\n", "sqlite3 SELECT SUM(quantity * value) over one table", q, q / c
}'
