#!/usr/bin/env bash
# Measures the performance figures on a generated collection of 1000 coin files of 1000
# records and prints them as one markdown table, each beside the reference it is measured
# against in the same run (cat, sqlite3, dd, sleep, the changed screen cells).
#   bench/figures.sh     (RUNS=5 repetitions, IDLE_SECONDS=10; BUILD_DIR=build-bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build=${BUILD_DIR:-$root/build-bench}
runs=${RUNS:-5}
idle_seconds=${IDLE_SECONDS:-10}
files=1000
records=1000

for tool in cmake ninja sqlite3 python3 dd awk; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-figures.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "building and writing the collection..." >&2
bench_build "$build" quarvel quarvel_bench make_large_collection
bench_collection "$build" "$work" "$files" "$records"
collection=$work/collection
one_file=$collection/L0000001 # 1000 records, the size of the file the sort and print use

cd "$collection"
cat COINMSTR L* >/dev/null # warm the page cache for everyone

echo "timing the references..." >&2
cat_master_ms=$(time_runs cat COINMSTR | median_ms)
cat_all_ms=$(time_runs cat COINMSTR L* | median_ms)
sqlite_ms=$(time_runs sqlite3 "$work/coins.db" "SELECT SUM(quantity * value) FROM coins;" |
    median_ms)
cat_one_ms=$(time_runs cat "$one_file" | median_ms)
# A copy made durable, as the sorts make theirs.
copy_one_ms=$(time_runs dd if="$one_file" of="$work/copy" bs=64k conv=fsync status=none |
    median_ms)
copy_master_ms=$(time_runs dd if=COINMSTR of="$work/copy" bs=64k conv=fsync status=none |
    median_ms)
cat_peak_kb=$(/usr/bin/time -v cat COINMSTR L* 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')

echo "running the benchmarks..." >&2
QUARVEL_BENCH_COLLECTION=$collection "$build/quarvel_bench" \
    --benchmark_filter='BM_StartupToFirstMenuFrame|BM_BrowserFirstPageTurn|BM_PointerMove|BM_BrowseEveryScreen|BM_WholeCollectionValueToPrinter|BM_ReadCoinFilesOnly|BM_PrintThousandRecordsToFile|BM_SortOneFile1000|BM_SortMasterFile1000' \
    --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$work/bench.json" 2>/dev/null
# bench_NAME_ms (median real time) and bench_NAME_cells (the changed-cell counter).
eval "$(python3 - "$work/bench.json" <<'EOF'
import json, sys
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"].split("/")[0]
    print(f"bench_{name}_ms={b['real_time'] * scale[b['time_unit']]:.3f}")
    if "changed_cells" in b:
        print(f"bench_{name}_cells={int(b['changed_cells'])}")
EOF
)"

echo "running the program in a terminal (about $((idle_seconds + 10)) s)..." >&2
RUNS=$runs IDLE_SECONDS=$idle_seconds python3 "$root/bench/terminal_probe.py" \
    "$build/quarvel" "$collection" "$work/PRINTER.TXT" >"$work/probe.txt"
eval "$(awk '{ printf "probe_%s=%s\n", $1, $2 }' "$work/probe.txt")"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
idle_pct=$(awk -v c="$probe_idle_cpu_ms" -v s="$probe_idle_seconds" \
    'BEGIN { printf "%.3f", c / (s * 10) }')
sleep_pct=$(awk -v c="$probe_sleep_cpu_ms" -v s="$probe_idle_seconds" \
    'BEGIN { printf "%.3f", c / (s * 10) }')
startup_in_process_us=$(awk -v t="$bench_BM_StartupToFirstMenuFrame_ms" 'BEGIN { printf "%.0f", t * 1000 }')
screens=$(((records + 14) / 15))
per_screen_us=$(awk -v t="$bench_BM_BrowseEveryScreen_ms" -v n="$screens" \
    'BEGIN { printf "%.0f", t * 1000 / n }')

cat <<EOF
| # | figure | Quarvel | reference, same run | ratio |
|---|---|---|---|---|
| 1 | start-up to the first main-menu frame, real program in an 80x25 pty (median of $((runs > 21 ? runs : 21))) | $probe_startup_ms ms | \`cat COINMSTR\` started the same way: $probe_cat_master_ms ms | $(ratio "$probe_startup_ms" "$probe_cat_master_ms") |
| 1b | start-up in process: open the master file, draw the menu, one present | $startup_in_process_us us | \`cat COINMSTR\` from the shell: $cat_master_ms ms | $(ratio "$bench_BM_StartupToFirstMenuFrame_ms" "$cat_master_ms") |
| 2 | value report, whole collection to the printer file (benchmark) | $bench_BM_WholeCollectionValueToPrinter_ms ms | \`cat COINMSTR L*\`: $cat_all_ms ms; \`sqlite3\` SUM(quantity*value) over the same 1 000 000 rows: $sqlite_ms ms | $(ratio "$bench_BM_WholeCollectionValueToPrinter_ms" "$cat_all_ms") x cat, $(ratio "$bench_BM_WholeCollectionValueToPrinter_ms" "$sqlite_ms") x sqlite3 |
| 2b | the same report in the real program, drawing its progress in the pty (Tab, Enter to the menu frame) | $probe_report_ms ms | \`cat COINMSTR L*\`: $cat_all_ms ms | $(ratio "$probe_report_ms" "$cat_all_ms") x cat, $(ratio "$probe_report_ms" "$sqlite_ms") x sqlite3 |
| 3 | print one file of 1000 records to the printer file, in process | $bench_BM_PrintThousandRecordsToFile_ms ms | \`cat\` of a 1000-record coin file: $cat_one_ms ms | $(ratio "$bench_BM_PrintThousandRecordsToFile_ms" "$cat_one_ms") |
| 3b | the same in the real program in the pty (Enter on PRINTER to the menu frame; median of $runs) | $probe_print_ms ms | \`cat\` of that coin file started the same way: $probe_cat_one_ms ms | $(ratio "$probe_print_ms" "$probe_cat_one_ms") |
| 4 | sort a 1000-record coin file (written beside, flushed, renamed) | $bench_BM_SortOneFile1000_ms ms | \`dd conv=fsync\` copy of a 1000-record coin file: $copy_one_ms ms | $(ratio "$bench_BM_SortOneFile1000_ms" "$copy_one_ms") |
| 5 | sort a 1000-entry master file | $bench_BM_SortMasterFile1000_ms ms | \`dd conv=fsync\` copy of COINMSTR: $copy_master_ms ms | $(ratio "$bench_BM_SortMasterFile1000_ms" "$copy_master_ms") |
| 6 | CPU while the main menu waits ${idle_seconds} s | $probe_idle_cpu_ms ms = ${idle_pct}% of a core ($probe_idle_cpu_ticks clock ticks; $probe_idle_bytes bytes of clock updates) | \`sleep ${idle_seconds}\`: $probe_sleep_cpu_ms ms = ${sleep_pct}% | $(ratio "$probe_idle_cpu_ms" "$probe_sleep_cpu_ms") |
| 6b | wake-ups of the waiting main menu (voluntary context switches over the ${idle_seconds} s) | $probe_idle_wakeups_per_s a second | the clock's second changes once a second | $probe_idle_wakeups_per_s |
| 7a | bytes to the terminal for the first full frame (terminal set-up included) | $probe_first_frame_bytes bytes | changed cells: $bench_BM_StartupToFirstMenuFrame_cells of 2000 | $(ratio "$probe_first_frame_bytes" "$bench_BM_StartupToFirstMenuFrame_cells") bytes a cell |
| 7b | bytes to the terminal for one ENTER in the browser (screen 1 to 2 of file 1) | $probe_page_bytes_first bytes | changed cells: $bench_BM_BrowserFirstPageTurn_cells | $(ratio "$probe_page_bytes_first" "$bench_BM_BrowserFirstPageTurn_cells") bytes a cell |
| 7d | bytes to the terminal for one cursor-down of the Change Coin Data pointer (screen 11 of file 1) | $probe_pointer_bytes_first bytes (median of 10 moves: $probe_pointer_bytes_median) | changed cells: $bench_BM_PointerMove_cells | $(ratio "$probe_pointer_bytes_first" "$bench_BM_PointerMove_cells") bytes a cell |
| 7c | CPU for one ENTER in the browser, real program (median of $probe_pages pages; slowest $probe_page_cpu_us_max us) | $probe_page_cpu_us_median us | in process, without a terminal: $per_screen_us us a screen | $(ratio "$probe_page_cpu_us_median" "$per_screen_us") |
| 8 | peak memory (VmHWM) after the whole-collection report, real program | $probe_report_peak_kb kB (at the first menu: $probe_menu_peak_kb kB) | \`cat COINMSTR L*\`: $cat_peak_kb kB | $(ratio "$probe_report_peak_kb" "$cat_peak_kb") |
EOF
echo
echo "Machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)."
