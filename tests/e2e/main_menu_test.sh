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
# folder and ends with status 75 without touching anything.
before=$(cat "$E2E_DIR"/COINMSTR | md5sum)
for way in here data init; do
    status=0
    case $way in
        here) out=$(cd "$E2E_DIR" && "$binary" 2>&1 </dev/null) || status=$? ;;
        data) out=$("$binary" --data "$E2E_DIR" 2>&1 </dev/null) || status=$? ;;
        init) out=$("$binary" init "$E2E_DIR" 2>&1 </dev/null) || status=$? ;;
    esac
    [[ $status == 75 ]] || fail "second start ($way) ended with $status: $out"
    [[ $out == *"is in use by another Quarvel"* ]] || fail "second start ($way) said: $out"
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
