#!/usr/bin/env bash
# The real binary's standard output on a full disk: every command exits 74 and says so,
# since what it printed is its result. And -o onto the same full device.
set -uo pipefail

quarvel=${1:?usage: outputs_test.sh PATH_TO_QUARVEL}
root=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-outputs.XXXXXX")
trap 'rm -rf -- "$root"' EXIT
# The readers' gates of these commands stay in the test's root, not the home folder.
export XDG_STATE_HOME=$root/state
failures=0

"$quarvel" init --data "$root/c" >/dev/null || { echo "FAIL: init"; exit 1; }
"$quarvel" export --data "$root/c" -o "$root/coins.csv" || { echo "FAIL: export"; exit 1; }
"$quarvel" backup --data "$root/c" -o "$root/coins.tar.gz" >/dev/null || {
    echo "FAIL: backup"
    exit 1
}
"$quarvel" init --data "$root/empty" >/dev/null

expect_74() {
    local what=$1
    shift
    local status=0
    "$@" >/dev/full 2>"$root/err" || status=$?
    if ((status != 74)) || ! grep -qE "cannot write standard output|: /dev/full: No space left on device" "$root/err"; then
        echo "FAIL: $what >/dev/full: status $status, $(cat "$root/err")"
        failures=$((failures + 1))
    fi
}

expect_74 "init" "$quarvel" init --data "$root/new"
expect_74 "check" "$quarvel" check --data "$root/c"
expect_74 "export" "$quarvel" export --data "$root/c"
expect_74 "import --dry-run" "$quarvel" import --dry-run "$root/coins.csv" --data "$root/empty"
expect_74 "backup" "$quarvel" backup --data "$root/c" -o "$root/again.tar.gz"
expect_74 "restore" "$quarvel" restore "$root/coins.tar.gz" --data "$root/restored"
expect_74 "search" "$quarvel" search 1 --data "$root/c"
expect_74 "stats" "$quarvel" stats --data "$root/c"
expect_74 "export -o /dev/full" "$quarvel" export --data "$root/c" -o /dev/full
[[ -c /dev/full && -c /dev/null ]] || { echo "FAIL: a device was replaced"; failures=$((failures + 1)); }

# The sample collection, whose every output is more than a header; and the binary by a path
# that holds from any folder.
samples=$(cd "$(dirname "$0")/../../samples" && pwd)
cp -R "$samples" "$root/s"
quarvel=$(cd "$(dirname "$quarvel")" && pwd)/$(basename "$quarvel")

# A reader that has gone: the write fails (no SIGPIPE, status 141) and the command says so.
# The pipe's read end is closed before the command starts, so no timing decides it.
mkdir -p "$root/tmp"
if ! TMPDIR="$root/tmp" python3 - "$quarvel" "$root/s" <<'EOF'
import os, subprocess, sys
quarvel, collection = sys.argv[1], sys.argv[2]
read_end, write_end = os.pipe()
os.close(read_end)
failed = False
for args in (["export"], ["export", "--format", "json"], ["export", "--format", "xlsx"],
             ["search", "1"], ["stats"], ["needed", "--below", "71"], ["check"]):
    # As a shell starts it: SIGPIPE at its default, which subprocess restores.
    run = subprocess.run([quarvel, *args, "--data", collection], stdout=write_end,
                         stderr=subprocess.PIPE)
    said = run.stderr.decode()
    if run.returncode != 74 or "cannot write standard output" not in said:
        print(f"FAIL: {' '.join(args)} into a closed pipe: status {run.returncode}, {said}")
        failed = True
sys.exit(1 if failed else 0)
EOF
then
    failures=$((failures + 1))
fi
if [[ -n "$(ls -A "$root/tmp")" ]]; then
    echo "FAIL: a closed pipe left $(ls -A "$root/tmp") in TMPDIR"
    failures=$((failures + 1))
fi

# A file past the size limit (ulimit -f): no SIGXFSZ, status 74 and the reason, nothing left.
mkdir -p "$root/limited"
status=0
(ulimit -f 1 && "$quarvel" export --data "$root/s" -o "$root/limited/coins.csv") 2>"$root/err" ||
    status=$?
if ((status != 74)) || ! grep -qx "quarvel export: $root/limited/coins.csv: File too large" "$root/err" ||
    [[ -n "$(ls -A "$root/limited")" ]]; then
    echo "FAIL: export past ulimit -f: status $status, $(cat "$root/err"), left $(ls -A "$root/limited")"
    failures=$((failures + 1))
fi

# A disk that is really full (a small tmpfs, where the system lets us mount one): each
# format says so in one line naming the output, and leaves nothing behind.
if unshare -m true 2>/dev/null; then
    if ! unshare -m bash -s "$quarvel" "$root/s" "$root/full" "$root" <<'EOF'; then
set -u
quarvel=$1 collection=$2 full=$3 root=$4
mkdir -p "$full"
mount -t tmpfs -o size=64k tmpfs "$full" || { echo "SKIP: no tmpfs for a full disk"; exit 0; }
head -c 65536 /dev/zero >"$full/filler" 2>/dev/null
bad=0
for format in csv json sqlite xlsx; do
    status=0
    (cd "$full" && "$quarvel" export --data "$collection" --format "$format" -o coins.out) \
        2>"$root/err.$format" || status=$?
    said=$(cat "$root/err.$format")
    if ((status != 74)) || [[ "$said" != "quarvel export: coins.out: No space left on device" ]]; then
        echo "FAIL: export --format $format on a full disk: status $status, $said"
        bad=1
    fi
    left=$(ls -A "$full" | grep -vx filler)
    if [[ -n "$left" ]]; then
        echo "FAIL: export --format $format on a full disk left $left"
        bad=1
    fi
done
exit "$bad"
EOF
        failures=$((failures + 1))
    fi
else
    echo "SKIP: a full disk needs a tmpfs of its own (unshare -m), which this system refuses"
fi

((failures == 0)) && echo "outputs: every command reports a standard output it cannot write"
((failures == 0))
