#!/usr/bin/env bash
# Times Quit with and without the backup it makes after a session that changed the
# collection, on the sample collection and on the generated one of 1000 coin files of 1000
# records (40 MB), and prints the rows of the README's performance table.
#   bench/quit_figures.sh     (RUNS=5; BUILD_DIR=build-bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build=${BUILD_DIR:-$root/build-bench}
runs=${RUNS:-5}
for tool in cmake python3 du; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-quit.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "building and writing the collections..." >&2
bench_build "$build" quarvel make_large_collection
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
    printf '| Quit on %s (%s kB), after Sort Master File | %s ms with the backup (a %s-byte archive, read back and checked) | %s ms with QUARVEL_BACKUPS=0; %s ms after a session that changed nothing | %.2f |\n' \
        "$label" "$size" "${ms[quit_changed_backup_ms]}" "${ms[backup_bytes]}" \
        "${ms[quit_changed_no_backup_ms]}" "${ms[quit_unchanged_ms]}" \
        "$(awk -v a="${ms[quit_changed_backup_ms]}" -v b="${ms[quit_changed_no_backup_ms]}" 'BEGIN { print (b > 0 ? a / b : 0) }')"
}
row "the samples" "$work/samples" "$work/samples-scratch"
row "the 40 MB collection" "$work/large/collection" "$work/large-scratch"
