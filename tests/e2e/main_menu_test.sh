#!/usr/bin/env bash
# The real program in an 80x25 terminal: the menu frame in box-drawing characters with
# today's date, an unknown key, a second program refused, and Quit restoring the terminal.
source "$(dirname "$0")/lib.sh"
binary=$1
root=$(cd "$(dirname "$0")/../.." && pwd)

e2e_start "$binary" "$root/samples"
wait_for "QUARVEL v1.1"
expect_row 2 "╔═════"
expect_row 20 "╚═════"
expect_row 3 "║ ╔═══"
expect_row 23 "BRANTOS  - COIN INVENTORY PROGRAM"
wait_for "$(date +%m-%d-%Y)  -  "

# A second program on the same folder says so and touches nothing.
if out=$(cd "$E2E_DIR" && "$binary" 2>&1 </dev/null); then
    fail "a second program started on a locked folder"
fi
[[ $out == *"already running"* ]] || fail "second start said: $out"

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
