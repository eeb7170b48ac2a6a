#!/usr/bin/env bash
# The printer file keeps what was printed: two single-set value reports, then SIGKILL at
# the report-value menu, and both are on the paper. The log tells the run's story so far.
binary=$(realpath "$1")
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

e2e_start "$binary" "$root/samples"
wait_menu
send R
wait_at 10 25 "REPORT VALUE OF - _"
for item in 1 2; do
    send S
    wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
    answer 1
    wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
    answer "$item"
    wait_for "[ SCREEN ]"
    send Tab Enter
    wait_at 10 25 "REPORT VALUE OF - _"
done
# Still in Report Value, the job not ended: the lines must already be in the file.
pid=$(pgrep -n -f "^$binary\$" || true)
[[ -n $pid ]] || fail "no program process found"
kill -KILL "$pid"
status=$(wait_exit)
[[ $status == 137 ]] || fail "exit status $status after SIGKILL"

wait_printed 4
mapfile -t master < <(records master COINMSTR)
for n in 1 2; do
    IFS="|" read -r _ denomination variety _ <<<"${master[$n]}"
    expect_printed $((2 * n - 1)) 5 "$denomination : $variety : "
    expect_printed $((2 * n)) 5 "$(printf '%74s' '' | tr ' ' _)"
done

# The log: start, the backup of the collection as it was before this first session, and
# each function entered, each line stamped and naming the folder.
[[ -f $E2E_LOG ]] || fail "no log at $E2E_LOG"
[[ $(stat -c %a "$E2E_LOG") == 600 ]] || fail "the log is mode $(stat -c %a "$E2E_LOG")"
[[ $(stat -c %a "$(dirname "$E2E_LOG")") == 700 ]] || fail "the log's folder is not 0700"
stamp='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}'
folder=$(realpath "$E2E_DIR")
before=$(find "$E2E_BACKUPS" -name 'quarvel-backup-*.tar.gz')
expect_same "$(sed -E "s/^$stamp\t//" "$E2E_LOG")" \
    "$folder	-	start
$folder	-	backup before this session in $before (8 files)
$folder	Report Value	entered" "the log"
echo "printer file: ok"
