#!/usr/bin/env bash
# The commands that only read, beside the real program holding the collection: they run
# and see what the session has done, a command that writes is still refused with 75, and
# the session goes on and quits as usual.
binary=$(realpath "$1")
source "$(dirname "$0")/lib.sh"

pad() { printf "%-${2}s" "$1"; }
fixture=$E2E_ROOT/fixture
mkdir -p "$fixture"
{
    printf '\x02\x00'
    pad "SMALL CENT" 20
    pad "INDIAN HEAD" 30
    printf '\x00\x00\x80\x3f'
    pad 1859 4
    pad 000001A1 8
} >"$fixture/COINMSTR"
for n in 1 2; do
    pad $((1900 + n)) 8
    pad "VARIETY $n" 20
    printf '12\x01\x00\x00\x00\x80\x3f\x00\x00\x80\x3f'
done >"$fixture/000001A1"
printf 'file,date,variety,grade,quantity,value,cost\n000001A1,1950,CSV,20,1,1,1\n' \
    >"$E2E_ROOT/more.csv"

# Runs a command on the collection; its output in $out, its status in $status.
command_beside() {
    status=0
    out=$("$binary" --data "$E2E_DIR" "$@" 2>&1) || status=$?
}

e2e_start "$binary" "$fixture"
wait_menu
for command in "search 19" "stats" "export" "check" "needed --below 70"; do
    # shellcheck disable=SC2086
    command_beside $command
    [[ $status == 0 ]] || fail "quarvel $command beside the program: status $status: $out"
done
command_beside search 19
[[ $out == *"2 records"* ]] || fail "search before the add: $out"

command_beside import "$E2E_ROOT/more.csv"
[[ $status == 75 && $out == *"is in use by another Quarvel"* ]] ||
    fail "import beside the program: status $status: $out"

# A record added in the program is there for the next reader.
send E
wait_for "FACE VALUE OF DESIRED SERIES"
answer 1
wait_for "ENTER ITEM NUMBER OF DESIRED FILE"
answer 1
wait_for " MENU"
send a
wait_for "ENTER NEW ITEM"
for field in 1999 E2E 63 2 1.5 2.25; do answer "$field"; done
wait_for "3 RECORDS"
command_beside search 19
[[ $status == 0 && $out == *"3 records"* ]] || fail "search after the add: status $status: $out"
wait_for "ENTER NEW ITEM"
send Enter
wait_for " MENU"
send Enter
wait_for "TO RETURN TO MENU"
send q
wait_menu
send q
wait_for "QUIT"
send Tab Enter
status=$(wait_exit 60)
[[ $status == 0 ]] || fail "exit status $status"
[[ -z $(ls -A "$E2E_DIR" | grep -v -x -e COINMSTR -e 000001A1) ]] ||
    fail "something new in the collection: $(ls -A "$E2E_DIR")"
echo "PASS: readers beside the program"
