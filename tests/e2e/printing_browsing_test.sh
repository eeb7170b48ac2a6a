#!/usr/bin/env bash
# Print coin files (P) and Edit Coin Files (E) on the sample collection, from the keyboard:
# a 77-record file on the printer (two pages with the page separator and the totals), a
# 19-record file in the record browser (a page, the end wait, back one page), and in
# Edit Coin Files one record changed through the pointer and one record added. The
# printout line by line, the screens at their rows and columns, the bytes on disk.
source "$(dirname "$0")/lib.sh"
binary=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
samples=$root/samples
today=$(date +%m-%d-%Y)

e2e_start "$binary" "$samples"
wait_menu

# expect_record_row ROW RECORD: the screen record line of RECORD ("date|variety|grade|
# quantity|value|cost" as records prints it) stands on ROW.
expect_record_row() {
    local date variety grade quantity value cost
    IFS='|' read -r date variety grade quantity value cost <<<"$2"
    expect_at "$1" 5 "$date"
    expect_at "$1" 17 "$variety"
    expect_at "$1" 40 "$grade"
    expect_at "$1" 47 " $quantity "
    expect_at "$1" 58 "$(printf '%8.2f' "$cost")"
    expect_at "$1" 69 "$(printf '%8.2f' "$value")"
}

# expect_printed_record LINE RECORD: the printer line of RECORD stands on printer LINE.
expect_printed_record() {
    local date variety grade quantity value cost
    IFS='|' read -r date variety grade quantity value cost <<<"$2"
    expect_printed "$1" 10 "$date"
    expect_printed "$1" 22 "$grade"
    expect_printed "$1" 32 "$variety"
    expect_printed "$1" 52 " $quantity "
    expect_printed "$1" 58 "$(printf '%8.2f' "$cost")"
    expect_printed "$1" 68 "$(printf '%8.2f' "$value")"
}

# ---- P on the printer: the 77 wheat cents break after record 50 ----
send P
wait_at 1 25 "       PRINT ONE FILE       "
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 1
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
answer 2
wait_for "[ SCREEN ]"
send Tab Enter
wait_menu
mapfile -t wheat < <(records coins 000001A2)
((${#wheat[@]} == 77)) || fail "the wheat cents have ${#wheat[@]} records"
# Page 1: heading (3), records 1-50, the 13-line separator with the date on its 7th line.
# Page 2: heading, records 51-77, the 4-line totals block, 59 - 27 empty lines.
wait_printed 132
for heading in 1 67; do
    expect_printed $heading 10 "SMALL CENT           LINCOLN WHEAT                 - 77 RECORDS"
    [[ -z $(printed_line $((heading + 1))) ]] || fail "printer line $((heading + 1)) is not empty"
    for col_text in "10 DATE" "22 GRADE" "32 VARIETY" "52 QTY" "62 COST" "72 VALUE"; do
        expect_printed $((heading + 2)) "${col_text%% *}" "${col_text#* }"
    done
done
for i in $(seq 0 49); do expect_printed_record $((i + 4)) "${wheat[$i]}"; done
for line in $(seq 54 66); do
    if ((line == 60)); then
        [[ $(printed_line $line) == "$(printf '%34s' '')$today" ]] ||
            fail "separator line 7 is '$(printed_line $line)', expected the date at column 35"
    else
        [[ -z $(printed_line $line) ]] || fail "separator line $line is not empty"
    fi
done
for i in $(seq 50 76); do expect_printed_record $((i + 20)) "${wheat[$i]}"; done
read -r cost worth < <(python3 "$(dirname "$0")/records.py" totals "$samples/000001A2")
[[ -z $(printed_line 97) ]] || fail "no empty line before the totals"
expect_printed 98 30 "TOTAL COST  - $(printf '%9.2f' "$cost")"
expect_printed 99 30 "TOTAL VALUE - $(printf '%9.2f' "$worth")"
expect_printed 100 30 "DATE PRINTED $today"
[[ -z $(sed -n 101,132p "$E2E_PRINTER" | tr -d ' \n') ]] || fail "the last page is not filled up"

# ---- P on the screen: the quarters in the record browser ----
mapfile -t quarters < <(records coins 000025A1)
send P
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 25
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
answer 1
wait_for "[ SCREEN ]"
send Enter
# The page wait after records 1-15, with the first record's number at row 1.
wait_at 21 15 " ENTER = NEXT SCREEN "
expect_at 1 1 " 1 "
expect_at 1 10 "QUARTER DOLLAR       WASHINGTON SILVER              19 RECORDS"
for col_text in "5 DATE" "17 VARIETY" "39 GRADE" "47 QTY" "62 COST" "72 VALUE"; do
    expect_at 3 "${col_text%% *}" "${col_text#* }"
done
for i in $(seq 0 14); do expect_record_row $((i + 4)) "${quarters[$i]}"; done
expect_at 20 8 " C = CHANGE COIN DATA "
expect_at 20 32 " A = ADD COIN RECORD "
expect_at 20 57 " ? = MAIN MENU"
expect_at 21 45 " X = BACK 1 PAGE "
# ENTER: records 16-19 and the end wait, where ENTER stands for the menu.
send Enter
wait_at 21 24 " MENU      "
expect_at 1 1 " 16 "
for i in 15 16 17 18; do expect_record_row $((i - 11)) "${quarters[$i]}"; done
[[ -z $(screen_row 8) ]] || fail "row 8 is not empty after the last record"
# X at the end wait of a 19-record file starts again at record 1.
send x
wait_at 1 1 " 1 "
wait_at 21 15 " ENTER = NEXT SCREEN "
expect_record_row 4 "${quarters[0]}"
send Enter
wait_at 21 24 " MENU      "
send Enter
wait_menu

# ---- E: change record 3 of the quarters through the pointer ----
send E
wait_at 1 25 "        EDIT ONE FILE         "
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 25
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
answer 1
wait_at 21 15 " ENTER = NEXT SCREEN "
send c
wait_at 23 5 "MOVE POINTER TO THE ITEM TO BE CHANGED - THEN PRESS ENTER"
expect_at 4 3 ">"
expect_at 4 78 "<"
send Down Down
wait_at 6 3 ">"
expect_at 6 35 ">"
expect_at 6 44 ">"
expect_at 6 56 ">"
expect_at 6 78 "<"
expect_at 4 3 " "
expect_record_row 20 "${quarters[2]}"
send Enter
wait_at 23 5 "ENTER NEW DATA - PRESS ENTER FOR DATA THAT DOES NOT CHANGE"
expect_at 22 5 " ? = TERMINATE CHANGE "
expect_at 22 30 "ENTER A SPACE TO BLANK THIS FIELD"
send Enter # date kept
wait_at 21 5 "1937    "
send Enter # variety kept
wait_at 22 30 "ENTER 00 TO BLANK THIS FIELD      "
# A grade above 70 is refused and asked again.
answer 75
wait_for "ENTRY TOO HIGH"
send Enter
wait_gone "ENTRY TOO HIGH"
answer 35
wait_at 22 30 "ENTER 0 TO BLANK THIS FIELD  "
answer 2
wait_at 21 47 " 2 "
send Enter # cost kept
wait_at 21 62 " 17.94 "
answer 20.5
# The browser draws the same screen again, with the changed record.
wait_at 21 15 " ENTER = NEXT SCREEN "
changed="1937    |WASHINGTON          |35|2|20.5|17.94"
wait_at 6 40 "35"
expect_record_row 6 "$changed"

# ---- E: add one record at the page wait ----
send a
wait_at 23 5 "ENTER NEW ITEM"
expect_at 1 10 "QUARTER DOLLAR       WASHINGTON SILVER              19 RECORDS"
# The last 11 records, 9 to 19, stand above the entry line.
for i in $(seq 8 18); do expect_record_row $((i - 4)) "${quarters[$i]}"; done
expect_at 19 5 "DATE"
answer 1965
answer "WASHINGTON CLAD"
answer ""
answer 3
answer .25
answer .3
# The add screen comes back for the next record with the new count.
wait_at 1 10 "QUARTER DOLLAR       WASHINGTON SILVER              20 RECORDS"
wait_at 23 5 "ENTER NEW ITEM"
send Enter # an empty date leaves the add screen
# Back in the browser at the screen that was on view (records 1-15).
wait_at 21 15 " ENTER = NEXT SCREEN "
expect_at 1 1 " 1 "
expect_at 1 61 " 20 RECORDS"
send '?'
wait_menu

# On disk: record 3 changed, record 20 added, the count in the master file 20.
expected=$(printf '%s\n' "${quarters[@]:0:2}" "$changed" "${quarters[@]:3}" \
    "1965    |WASHINGTON CLAD     |  |3|0.3|0.25")
expect_same "$(records coins 000025A1)" "$expected" "the quarters after the change and the add"
[[ $(records master COINMSTR | sed -n 6p) == "20|QUARTER DOLLAR      |WASHINGTON SILVER   "* ]] ||
    fail "the quarters' record count: $(records master COINMSTR | sed -n 6p)"
# Byte for byte: the other records and every other file are untouched.
cmp -s <(head -c 80 "$E2E_DIR/000025A1") <(head -c 80 "$samples/000025A1") || fail "records 1-2 changed"
cmp -s <(head -c 760 "$E2E_DIR/000025A1" | tail -c 640) <(tail -c 640 "$samples/000025A1") ||
    fail "records 4-19 changed"
# The kept fields of record 3 keep their bytes: date and variety, and the cost.
cmp -s <(head -c 108 "$E2E_DIR/000025A1" | tail -c 28) <(head -c 108 "$samples/000025A1" | tail -c 28) ||
    fail "the kept date or variety of record 3 changed"
cmp -s <(head -c 120 "$E2E_DIR/000025A1" | tail -c 4) <(head -c 120 "$samples/000025A1" | tail -c 4) ||
    fail "the kept cost of record 3 changed"
for f in "$samples"/0*; do
    [[ $(basename "$f") == 000025A1 ]] && continue
    cmp -s "$f" "$E2E_DIR/$(basename "$f")" || fail "$(basename "$f") changed"
done

send Q
wait_for "[ QUIT ]"
send Tab Enter
status=$(wait_exit)
[[ $status == 0 ]] || fail "exit status $status"
echo "printing and browsing: ok"
