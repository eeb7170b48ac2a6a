#!/usr/bin/env bash
# The real program in an 80x25 terminal: the menu frame in box-drawing characters with
# today's date, an unknown key, a second program refused, and Quit restoring the terminal.
source "$(dirname "$0")/lib.sh"
binary=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)

e2e_start "$binary" "$root/samples"
wait_for "QUARVEL v1.1"
expect_row 2 "╔═════"
expect_row 20 "╚═════"
expect_row 3 "║ ╔═══"
expect_row 23 "BRANTOS  - COIN INVENTORY PROGRAM"
wait_for "$(date +%m-%d-%Y)  -  "

# A second program on the same folder, by either way of naming it, says so, names the
# folder and ends with status 75 without touching anything. The terminal program runs in
# a second window, as it needs a terminal; init needs none.
before=$(cat "$E2E_DIR"/COINMSTR | md5sum)
second() {
    rm -f "$E2E_ROOT/second.status"
    e2e_tmux new-window -d "$* 2>'$E2E_ROOT/second.err' </dev/tty; echo \$? >'$E2E_ROOT/second.tmp'; mv '$E2E_ROOT/second.tmp' '$E2E_ROOT/second.status'"
    local tries=$((E2E_TIMEOUT * 10))
    until [[ -s $E2E_ROOT/second.status ]]; do
        ((tries-- > 0)) || fail "the second start did not end: $*"
        sleep 0.1
    done
    status=$(cat "$E2E_ROOT/second.status") out=$(cat "$E2E_ROOT/second.err")
}
for way in here data init; do
    case $way in
        here) second "cd '$E2E_DIR' && '$binary'" ;;
        data) second "'$binary' --data '$E2E_DIR'" ;;
        init) second "'$binary' init '$E2E_DIR'" ;;
    esac
    [[ $status == 75 ]] || fail "second start ($way) ended with $status: $out"
    [[ $out == *"$E2E_DIR is in use by another Quarvel"* ]] || fail "second start ($way) said: $out"
done
[[ $(cat "$E2E_DIR"/COINMSTR | md5sum) == "$before" ]] || fail "the second start changed COINMSTR"

send X
sleep 0.3
expect_row 11 "X"
send Q
wait_for "[ QUIT ]"
send Tab Enter
status=$(wait_exit)
[[ $status == 0 ]] || fail "exit status $status"
# The terminal is back to normal: the shell prompt line is visible, no menu left drawn.
screen | grep -q "QUARVEL v1.1" && fail "the menu is still on the screen after Quit"
echo "main menu: ok"
