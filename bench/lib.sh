# Helpers the whole-program measuring scripts share: the Release build, the large collection
# with the same rows in a sqlite table, and timing of commands by median.
# shellcheck shell=bash

# bench_build BUILD_DIR TARGET...: a Release build with the benchmarks.
bench_build() {
    local build=$1
    shift
    cmake -S "$root" -B "$build" -G Ninja -DQUARVEL_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target "$@" -j4 >/dev/null
}

# bench_collection BUILD_DIR WORK FILES RECORDS: WORK/collection and WORK/coins.db, a table
# coins(file, quantity, value, cost) holding the same rows as the coin files.
bench_collection() {
    local build=$1 work=$2 files=$3 records=$4
    "$build/make_large_collection" "$work/collection" "$files" "$records" --csv "$work/rows.csv"
    sqlite3 "$work/coins.db" \
        "CREATE TABLE coins(file INTEGER, quantity INTEGER, value REAL, cost REAL);" \
        ".mode csv" ".import $work/rows.csv coins"
    rm "$work/rows.csv"
}

# Nanosecond samples on stdin, the median in milliseconds out.
median_ms() {
    sort -n | awk '{ a[NR] = $1 }
        END { m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.2f", m / 1e6 }'
}

# time_runs COMMAND...: the wall time of $runs runs in nanoseconds, one a line; output dropped.
time_runs() {
    local i start end
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        echo $((end - start))
    done
}
