#!/usr/bin/env bash
# Measures the command line's subcommands on a generated collection of 1000 coin files of
# 1000 records, each beside the reference it is measured against in the same run, and prints
# them as one markdown table.
#   bench/cli_figures.sh     (RUNS=5 repetitions; BUILD_DIR=build-bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build=${BUILD_DIR:-$root/build-bench}
runs=${RUNS:-5}

for tool in cmake ninja sqlite3 awk; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-cli-figures.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "building and writing the collection..." >&2
bench_build "$build" quarvel make_large_collection
"$build/make_large_collection" "$work/collection" 1000 1000
quarvel=$build/quarvel
collection=$work/collection
cd "$collection"
cat COINMSTR L* >/dev/null # warm the page cache for everyone
"$quarvel" --data "$collection" export -o "$work/coins.csv"

# A fresh database file for every run, for both sides.
sqlite_export() {
    rm -f "$work/export.db"
    "$quarvel" --data "$collection" export --format sqlite -o "$work/export.db"
}
sqlite_import() {
    rm -f "$work/import.db"
    sqlite3 "$work/import.db" ".mode csv" ".import $work/coins.csv coins"
}

echo "timing..." >&2
cat_ms=$(time_runs cat COINMSTR L* | median_ms)
export_ms=$(time_runs "$quarvel" --data "$collection" export | median_ms)
sqlite_export_ms=$(time_runs sqlite_export | median_ms)
sqlite_import_ms=$(time_runs sqlite_import | median_ms)
check_ms=$(time_runs "$quarvel" --data "$collection" check | median_ms)
stats_ms=$(time_runs "$quarvel" --data "$collection" stats | median_ms)
rows=$(($(wc -l <"$work/coins.csv") - 1))
csv_mb=$(awk -v b="$(wc -c <"$work/coins.csv")" 'BEGIN { printf "%.1f", b / 1e6 }')

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
cat <<EOF2
| figure (median of $runs, $rows records) | Quarvel | reference, same run | ratio |
|---|---|---|---|
| \`export --format csv\` to /dev/null ($csv_mb MB of CSV) | $export_ms ms | \`cat COINMSTR L*\`: $cat_ms ms | $(ratio "$export_ms" "$cat_ms") |
| \`export --format sqlite\` into a new database | $sqlite_export_ms ms | \`sqlite3\` \`.import\` of the same CSV into a new database: $sqlite_import_ms ms | $(ratio "$sqlite_export_ms" "$sqlite_import_ms") |
| \`check\` | $check_ms ms | \`cat COINMSTR L*\`: $cat_ms ms | $(ratio "$check_ms" "$cat_ms") |
| \`stats\` | $stats_ms ms | \`cat COINMSTR L*\`: $cat_ms ms | $(ratio "$stats_ms" "$cat_ms") |
EOF2
echo
echo "Machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)."
