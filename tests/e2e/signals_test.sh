#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP in the middle of a screen end the program with the terminal
# put back, and leave the data files whole. Each signal runs in a fresh terminal.
binary=$1
if [[ -z ${2:-} ]]; then
    for sig in TERM INT HUP; do bash "$0" "$binary" "$sig" || exit 1; done
    echo "signals: ok"
    exit 0
fi
sig=$2
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

e2e_start "$binary" "$root/samples"
wait_for "QUARVEL v1.1"
before=$(cat "$E2E_DIR"/COINMSTR "$E2E_DIR"/0* | md5sum)
send E
wait_for "FACE VALUE OF DESIRED SERIES"
pid=$(pgrep -n -f "^$binary\$" || true)
[[ -n $pid ]] || fail "no program process found"
kill -s "$sig" "$pid"
status=$(wait_exit)
case $sig in TERM) want=143 ;; INT) want=130 ;; HUP) want=129 ;; esac
[[ $status == "$want" ]] || fail "SIG$sig: exit status $status, wanted $want"
screen | grep -q "FACE VALUE" && fail "SIG$sig: the program's screen was left on the terminal"
after=$(cat "$E2E_DIR"/COINMSTR "$E2E_DIR"/0* | md5sum)
[[ $before == "$after" ]] || fail "SIG$sig: the data files changed"
