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

((failures == 0)) && echo "outputs: every command reports a standard output it cannot write"
((failures == 0))
