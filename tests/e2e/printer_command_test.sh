#!/usr/bin/env bash
# A printer command: what it writes stays off the screen and its messages go to the log;
# one that fails, dies, does not exist or ends with 0 without reading the listing ends it as
# device fault 25 and the program carries on. Each command runs in a fresh terminal.
binary=$(realpath "$1")
if [[ -z ${2:-} ]]; then
    for case in talkative false exit3 missing dies unread; do
        bash "$0" "$binary" "$case" || exit 1
    done
    echo "printer command: ok"
    exit 0
fi
case=$2
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

# After lib.sh, which points the printer at a file.
out=$E2E_ROOT/lp-out.txt
case $case in
    talkative) QUARVEL_PRINTER="|echo request id is 42; echo noise from lp >&2; cat >'$out'" ;;
    false) QUARVEL_PRINTER='|false' ;;
    exit3) QUARVEL_PRINTER='|exit 3' ;;
    missing) QUARVEL_PRINTER='|quarvel-no-such-lp' ;;
    dies) QUARVEL_PRINTER='|kill -9 $$' ;;
    unread) QUARVEL_PRINTER='|exec sleep 0.3' ;;
esac
export QUARVEL_PRINTER

e2e_start "$binary" "$root/samples"
wait_menu
# The file list to the printer: nine lines.
send F
wait_for "[ SCREEN ]"
send Tab Enter
if [[ $case == talkative ]]; then
    wait_menu
    sleep 0.3
    screen | grep -q "request id\|noise" && fail "the command's output was drawn on the screen"
    [[ $(wc -l <"$out") == 9 ]] || fail "the command got $(wc -l <"$out") lines, not 9"
    grep -q $'\tPrint File List\tprinter: noise from lp$' "$E2E_LOG" ||
        fail "the log lacks the command's message: $(cat "$E2E_LOG")"
else
    wait_at 12 12 "AN UNSPECIFIED ERROR HAS OCCURED. # 25 "
    screen | grep -q "not found" && fail "the shell's message was drawn on the screen"
    send Enter
    wait_menu
    grep -qF $'\terror shown\terror 25\t'"$QUARVEL_PRINTER"$'\t' "$E2E_LOG" ||
        fail "the log lacks error 25: $(cat "$E2E_LOG")"
    if [[ $case == missing ]] && ! grep -q $'\tprinter: .*not found' "$E2E_LOG"; then
        fail "the log: $(cat "$E2E_LOG")"
    fi
    if [[ $case == unread ]] && ! grep -q $'\tprinter: .*stopped reading' "$E2E_LOG"; then
        fail "the log: $(cat "$E2E_LOG")"
    fi
fi
# The old log beside the collection is no longer written.
[[ ! -e $E2E_DIR/PRINTER.LOG ]] || fail "PRINTER.LOG was written"
send Q
wait_for "[ QUIT ]"
send Tab Enter
status=$(wait_exit)
[[ $status == 0 ]] || fail "$case: exit status $status"
