#!/usr/bin/env bash
# Edit Coin Files in the real program: page forward and back through a 16-record coin
# file, add one record, and check the bytes it leaves on disk.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=${1:?usage: edit_one_file_test.sh PATH_TO_QUARVEL}

# $1 padded with blanks to $2 bytes.
pad() { printf "%-${2}s" "$1"; }

fixture=$E2E_ROOT/fixture
mkdir -p "$fixture"
{
    printf '\x10\x00'                       # 16 records
    pad "SMALL CENT" 20
    pad "INDIAN HEAD" 30
    printf '\x00\x00\x80\x3f'               # face value 1
    pad 1859 4
    pad 000001A1 8
} >"$fixture/COINMSTR"
for n in $(seq 1 16); do
    pad $((1900 + n)) 8
    pad "VARIETY $n" 20
    printf '12\x01\x00'                     # grade, quantity 1
    printf '\x00\x00\x80\x3f\x00\x00\x80\x3f'  # value 1, cost 1
done >"$fixture/000001A1"
[[ $(wc -c <"$fixture/COINMSTR") -eq 68 && $(wc -c <"$fixture/000001A1") -eq 640 ]] ||
    fail "fixture of the wrong size"

e2e_start "$binary" "$fixture"
wait_for "TO RETURN TO MENU"
send E
wait_for "FACE VALUE OF DESIRED SERIES"
type_text 1
send Enter
wait_for "ENTER ITEM NUMBER OF DESIRED FILE"
type_text 1
send Enter

# First screen, records 1 to 15, at the page wait.
wait_for "ENTER = NEXT SCREEN"
expect_row 1 " 1       SMALL CENT"
expect_row 1 "16 RECORDS"
expect_row 4 "1901"
expect_row 18 "1915"

# ENTER: record 16 alone, at the end wait.
send Enter
wait_for " MENU"
expect_row 1 " 16 "
expect_row 4 "1916"

# X: back to record 1.
send x
wait_for "ENTER = NEXT SCREEN"
expect_row 1 " 1 "
expect_row 4 "1901"

# Forward again, then add one record at the end wait.
send Enter
wait_for " MENU"
send a
wait_for "ENTER NEW ITEM"
for field in 1999 E2E 63 2 1.5 2.25; do
    type_text "$field"
    send Enter
done
wait_for "17 RECORDS"
wait_for "ENTER NEW ITEM"
send Enter # an empty date leaves the add screen
# The browser starts again at record count - 13.
wait_for " MENU"
expect_row 1 " 3 "
expect_row 1 "17 RECORDS"
expect_row 18 "1999"
send Enter
wait_for "TO RETURN TO MENU"
send q
wait_for "QUIT"
send Tab Enter
status=$(wait_exit)
[[ $status == 0 ]] || fail "exit status $status"

# On disk: the new record appended whole, and the count in the master file.
expected=$E2E_ROOT/expected
{
    pad 1999 8
    pad E2E 20
    printf '63\x02\x00'
    printf '\x00\x00\x10\x40'   # value 2.25
    printf '\x00\x00\xc0\x3f'   # cost 1.5
} >"$expected"
[[ $(wc -c <"$E2E_DIR/000001A1") -eq 680 ]] || fail "coin file is $(wc -c <"$E2E_DIR/000001A1") bytes"
tail -c 40 "$E2E_DIR/000001A1" | cmp -s - "$expected" || fail "record 17 differs: $(tail -c 40 "$E2E_DIR/000001A1" | od -c)"
head -c 640 "$E2E_DIR/000001A1" | cmp -s - "$fixture/000001A1" || fail "records 1-16 changed"
[[ $(head -c 2 "$E2E_DIR/COINMSTR" | od -An -tu2 | tr -d ' ') == 17 ]] || fail "master count is not 17"
tail -c 66 "$E2E_DIR/COINMSTR" | cmp -s - <(tail -c 66 "$fixture/COINMSTR") || fail "description changed"
echo "PASS: edit_one_file"
