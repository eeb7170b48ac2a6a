#!/usr/bin/env bash
# Times Quit with and without the backup it makes after a session that changed the
# collection, on the sample collection and on the generated one of 1000 coin files of 1000
# records (40 MB), beside `tar czf` of the same folder in the same run, and prints the rows of
# the README's performance table.
# Then the backup alone in process (bench/backup_bench.cpp), beside `tar czf` again.
#   bench/quit_figures.sh     (RUNS=5; BUILD_DIR=build-bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build=${BUILD_DIR:-$root/build-bench}
runs=${RUNS:-5}
for tool in cmake python3 du tar gzip; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-quit.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "building and writing the collections..." >&2
bench_build "$build" quarvel quarvel_bench make_large_collection
mkdir -p "$work/samples" "$work/large"
cp "$root"/samples/COINMSTR "$root"/samples/0* "$work/samples/"
"$build/make_large_collection" "$work/large/collection" 1000 1000 >/dev/null

row() {
    local label=$1 folder=$2 scratch=$3 name value size
    local -A ms=()
    cat "$folder"/* >/dev/null
    echo "timing Quit on $label ($runs runs of each case)..." >&2
    while read -r name value; do
        ms[$name]=$value
    done < <(python3 "$root/bench/quit_backup_probe.py" "$build/quarvel" "$folder" "$scratch" "$runs")
    size=$(du -sk "$folder" | cut -f1)
    # The reference: the same folder packed by hand, gzip's default level on one core.
    local tar_ms tar_bytes
    tar_ms=$(time_runs tar czf "$work/reference.tar.gz" -C "$folder" . | median_ms)
    tar_bytes=$(stat -c %s "$work/reference.tar.gz")
    # shellcheck disable=SC2016  # the backquotes are the table's, not the shell's
    printf '| Quit on %s (%s kB), after Sort Master File | %s ms with the backup (a %s-byte archive, read back and checked) | `tar czf` of the folder: %s ms (%s bytes); %s ms with QUARVEL_BACKUPS=0; %s ms after a session that changed nothing | %.2f |\n' \
        "$label" "$size" "${ms[quit_changed_backup_ms]}" "${ms[backup_bytes]}" "$tar_ms" \
        "$tar_bytes" "${ms[quit_changed_no_backup_ms]}" "${ms[quit_unchanged_ms]}" \
        "$(awk -v a="${ms[quit_changed_backup_ms]}" -v b="$tar_ms" 'BEGIN { print (b > 0 ? a / b : 0) }')"
}
row "the samples" "$work/samples" "$work/samples-scratch"
row "the 40 MB collection" "$work/large/collection" "$work/large-scratch"

echo "timing the backup in process..." >&2
QUARVEL_BENCH_COLLECTION=$work/large/collection "$build/quarvel_bench" \
    --benchmark_filter='BM_BackupLargeCollection|BM_TarCzfReference' \
    --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$work/bench.json" 2>/dev/null
python3 - "$work/bench.json" "$(nproc)" <<'EOF'
import json, sys
got = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        got[b["run_name"].split("/")[0]] = (b["real_time"], b["archive_bytes"])
(ms, size), (tar_ms, tar_size) = got["BM_BackupLargeCollection"], got["BM_TarCzfReference"]
print(f"| 9c | `quarvel backup` of the 40 MB collection in process (benchmark: measured, compressed "
      f"on {sys.argv[2]} CPUs, flushed, read back and checked) | {ms:.1f} ms (a {size:.0f}-byte "
      f"archive) | `tar czf` of the folder: {tar_ms:.1f} ms ({tar_size:.0f} bytes) | "
      f"{ms / tar_ms:.2f} |")
EOF
