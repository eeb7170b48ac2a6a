#!/usr/bin/env bash
# The read-only listings on the sample collection, from the keyboard: the file list (F) on
# the screen and the printer, the needed coins (L) on the screen and the printer, the
# grade checklist (C) on the printer, and the value of the whole collection (R) on the
# screen and the printer. Screens are checked at their rows and columns, the
# printouts line by line, and the data files must come out byte for byte unchanged.
source "$(dirname "$0")/lib.sh"
binary=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
today=$(date +%m-%d-%Y)

e2e_start "$binary" "$root/samples"
wait_menu

# ---- F: print file list, on the screen ----
send F
wait_at 1 32 "PRINT FILE LIST"
wait_for "[ SCREEN ]"
send Enter
wait_at 1 1 "RECS"
expect_at 1 6 "DENOMINATION"
expect_at 1 25 "VARIETY"
expect_at 1 56 "VALUE"
expect_at 1 66 "YEAR"
expect_at 1 71 "FILENAME"
# One line per FileDescription in master-file order; the count without its sign blank, a
# face value of one half as .5 after the sign blank.
mapfile -t master < <(records master COINMSTR)
((${#master[@]} == 7)) || fail "the sample master file has ${#master[@]} records"
total=0
for i in "${!master[@]}"; do
    IFS="|" read -r count denomination variety _ year name <<<"${master[$i]}"
    row=$((i + 2))
    expect_at $row 1 "$count "
    expect_at $row 5 "$denomination"
    expect_at $row 25 "$variety"
    expect_at $row 66 "$year"
    expect_at $row 71 "$name"
    total=$((total + count))
done
expect_at 2 56 " .5 "
expect_at 3 56 " 1 "
expect_at 8 56 " 100 "
expect_at 20 15 "COIN FILES -"
expect_at 20 27 " 7 "
expect_at 20 45 "COIN RECORDS -"
expect_at 20 59 " $total "
expect_at 22 25 "END OF FILE - PRESS ENTER"
send Enter
wait_menu

# ---- F on the printer: heading, an empty line, the seven list lines, no totals ----
send F
wait_for "[ SCREEN ]"
send Tab Enter
wait_menu
wait_printed 9
expected=$(
    cat <<'EOF'
RECS DENOMINATION       VARIETY                        VALUE     YEAR FILENAME

8   HALF CENT           DRAPED BUST                     .5       1800 0000005A
23  SMALL CENT          INDIAN HEAD                     1        1859 000001A1
77  SMALL CENT          LINCOLN WHEAT                   1        1909 000001A2
17  FIVE CENTS          BUFFALO                         5        1913 000005A1
16  DIME                MERCURY                         10       1916 000010A1
19  QUARTER DOLLAR      WASHINGTON SILVER               25       1932 000025A1
13  DOLLAR              MORGAN                          100      1878 000100A1
EOF
)
expect_same "$(sed 's/ *$//' "$E2E_PRINTER")" "$expected" "the printed file list"
: >"$E2E_PRINTER"

# ---- L: list needed coins below grade 01 of the quarter dollars, on the screen ----
send L
wait_at 1 25 "      LIST MISSING COINS      "
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 25
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
expect_at 2 10 "QUARTER DOLLAR"
answer 1
wait_at 12 20 "LIST COINS BELOW GRADE   (01-70) "
expect_at 20 20 "ENTER 01 TO LIST MISSING COINS ONLY"
expect_at 21 20 "ENTER 71 TO LIST ALL COINS"
expect_at 22 20 "COINS OF THE GRADE ENTERED WILL NOT BE LISTED"
# A one-digit grade is refused and the function starts again at the selection.
answer 5
wait_for "ENTRY MUST BE 2 CHARACTERS"
send Enter
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 25
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
answer 1
wait_at 12 20 "LIST COINS BELOW GRADE   (01-70) "
answer 01
wait_for "[ SCREEN ]"
send Enter
wait_at 18 20 "NEEDED COINS BELOW GRADE 01"
expect_at 1 10 "QUARTER DOLLAR       WASHINGTON SILVER              19 RECORDS"
expect_at 3 5 "DATE"
expect_at 3 17 "VARIETY"
expect_at 3 39 "GRADE"
expect_at 3 47 "QTY"
expect_at 3 62 "COST"
expect_at 3 72 "VALUE"
# The screen lists every record graded below 01 or held 0 times, in file order.
mapfile -t needed < <(records coins 000025A1 | awk -F'|' '$3 < "01" || $4 == 0')
((${#needed[@]} == 5)) || fail "expected 5 needed quarters in the samples, found ${#needed[@]}"
for i in "${!needed[@]}"; do
    IFS='|' read -r date variety grade quantity value cost <<<"${needed[$i]}"
    row=$((i + 4))
    expect_at $row 5 "$date"
    expect_at $row 17 "$variety"
    expect_at $row 40 "$grade"
    expect_at $row 47 " $quantity "
    expect_at $row 58 "$(printf '%8.2f' "$cost")"
    expect_at $row 69 "$(printf '%8.2f' "$value")"
done
[[ -z $(screen_row $((${#needed[@]} + 4)) | tr -d ' ') ]] || fail "a line follows the needed coins"
expect_at 20 20 "END OF FILE - PRESS ENTER - "
send Enter
wait_menu

# ---- L on the printer: the small cents of the wheat series below grade 01 ----
send L
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 1
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
expect_at 3 35 "LINCOLN WHEAT"
answer 2
wait_at 12 20 "LIST COINS BELOW GRADE   (01-70) "
answer 01
wait_for "[ SCREEN ]"
send Tab Enter
wait_menu
# On the printer only the grade counts (a record held 0 times with a grade is not listed).
mapfile -t needed < <(records coins 000001A2 | awk -F'|' '$3 < "01"')
n=${#needed[@]}
((n > 5 && n < 55)) || fail "the wheat cents have $n records below grade 01"
# Heading (3 lines), the records, an empty line, the closing line, the rule line and
# 60 - n empty lines: one page of 66 lines.
wait_printed 66
expect_printed 1 10 "SMALL CENT           LINCOLN WHEAT                 - 77 RECORDS"
[[ -z $(printed_line 2) ]] || fail "printer line 2 is not empty"
for col_text in "10 DATE" "22 GRADE" "32 VARIETY" "52 QTY" "62 COST" "72 VALUE"; do
    expect_printed 3 "${col_text%% *}" "${col_text#* }"
done
for i in "${!needed[@]}"; do
    IFS='|' read -r date variety grade quantity value cost <<<"${needed[$i]}"
    line=$((i + 4))
    expect_printed $line 10 "$date"
    expect_printed $line 22 "$grade"
    expect_printed $line 32 "$variety"
    expect_printed $line 52 " $quantity "
    expect_printed $line 57 "$(printf '%9.2f' "$cost")"
    expect_printed $line 67 "$(printf '%9.2f' "$value")"
done
[[ -z $(printed_line $((n + 4))) ]] || fail "no empty line after the needed coins"
expect_printed $((n + 5)) 17 "NEEDED COINS BELOW GRADE 01   ($today)"
expect_printed $((n + 6)) 5 "$(printf '_%.0s' {1..74})"
[[ -z $(sed -n "$((n + 7)),66p" "$E2E_PRINTER" | tr -d ' \n') ]] ||
    fail "the last page is not filled with empty lines"
: >"$E2E_PRINTER"

# ---- C: print checklist of the quarter dollars, every coin (limit 71) ----
send C
wait_at 1 25 "       PRINT CHECKLIST      "
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 25
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
answer 1
wait_at 12 20 "LIST COINS BELOW GRADE   (01-70) "
expect_at 20 20 "ENTER 01 TO LIST MISSING COINS ONLY"
answer 71
# The checklist goes to the printer only: PRINTER is the first of two buttons.
wait_for "[ PRINTER ]"
screen | grep -q "SCREEN" && fail "the checklist offers the screen"
send Enter
wait_menu
# 4 heading lines, one row per record (every date differs), the empty line and footer,
# and 60 - rows empty lines.
mapfile -t coins < <(records coins 000025A1)
rows=${#coins[@]}
wait_printed 66
expect_printed 1 8 "QUARTER DOLLAR       WASHINGTON SILVER             - 19 RECORDS"
[[ -z $(printed_line 2) ]] || fail "checklist line 2 is not empty"
expect_printed 3 39 ": 03: 04: 08: 12: 20: 40: 50: 60:"
expect_printed 4 10 "VARIETY"
expect_printed 4 29 "DATE"
expect_printed 4 39 ": AG: G : VG: F : VF: EF: AU: MS: TOTAL"
# The column of a grade: AG 1-3, G 4-7, VG 8-11, F 12-19, VF 20-39, EF 40-49, AU 50-59,
# MS 60 and above; a row of a coin not held (grade blank) marks nothing.
column_of() {
    local g=$((10#$1)) bounds=(1 4 8 12 20 40 50 60) c=-1 i
    for i in "${!bounds[@]}"; do ((g >= bounds[i])) && c=$i; done
    echo $c
}
for i in "${!coins[@]}"; do
    IFS='|' read -r date variety grade quantity value cost <<<"${coins[$i]}"
    line=$((i + 5))
    cells=""
    col=-1
    [[ $grade == "  " ]] || col=$(column_of "$grade")
    held=0
    for c in 0 1 2 3 4 5 6 7; do
        if ((c == col && quantity > 0)); then cells+=":__X"; else cells+=":___"; fi
    done
    ((col >= 0)) && held=$quantity
    expect_printed $line 8 "$variety"
    expect_printed $line 29 "$date"
    expect_printed $line 39 "$cells:   $held "
done
[[ -z $(printed_line $((rows + 5))) ]] || fail "no empty line before the checklist footer"
expect_printed $((rows + 6)) 10 "$today"
expect_printed $((rows + 6)) 30 "LIST ALL COINS BELOW GRADE 71 "
: >"$E2E_PRINTER"

# ---- R: report value of the whole collection, on the screen ----
mapfile -t value < <(records value COINMSTR)
read -r grand_cost grand_value <<<"${value[7]}"
send R
wait_at 1 25 "   REPORT COLLECTION VALUE    "
wait_at 10 25 "REPORT VALUE OF - _"
expect_at 12 24 " Whole Collection "
expect_at 14 24 " Single Set       "
expect_at 16 24 " Denomination     "
expect_at 22 25 " press ENTER to return to menu "
# A letter that is no scope is shown over the "_" and refused.
send x
wait_for "MUST BE W, S or D"
expect_at 10 43 "X"
send Enter
wait_at 10 25 "REPORT VALUE OF - _"
send w
wait_for "[ SCREEN ]"
send Enter
wait_at 1 5 "DENONINATION"
expect_at 1 25 "SERIES"
expect_at 1 59 "COST"
expect_at 1 69 "VALUE"
# Every sample file is worth more than 0, so each gets a line, in master-file order.
for i in "${!master[@]}"; do
    IFS="|" read -r count denomination variety _ year name <<<"${master[$i]}"
    read -r cost worth <<<"${value[$i]}"
    row=$((i + 2))
    expect_at $row 5 "$denomination"
    expect_at $row 25 "$variety"
    expect_at $row 55 "$(printf '%9.2f' "$cost")"
    expect_at $row 66 "$(printf '%9.2f' "$worth")"
done
[[ -z $(screen_row 9) ]] || fail "row 9 is not empty"
expect_at 10 15 "TOTAL COST  - $(printf '%9.2f' "$grand_cost")"
expect_at 11 15 "TOTAL VALUE - $(printf '%9.2f' "$grand_value")"
expect_at 11 50 "PRESS ENTER"
send Enter
wait_menu

# ---- R: the whole collection on the printer, one page ----
send R
wait_at 10 25 "REPORT VALUE OF - _"
send W
wait_for "[ SCREEN ]"
send Tab Enter
wait_menu
# The heading and an empty line, 7 lines, the 5-line closing block, 59 - 7 empty lines.
wait_printed 66
expect_printed 1 5 "DENOMINATION"
expect_printed 1 35 "SERIES"
expect_printed 1 65 "COST"
expect_printed 1 74 "VALUE"
[[ -z $(printed_line 2) ]] || fail "printer line 2 is not empty"
for i in "${!master[@]}"; do
    IFS="|" read -r count denomination variety _ year name <<<"${master[$i]}"
    read -r cost worth <<<"${value[$i]}"
    expect_printed $((i + 3)) 5 "$denomination : $variety : $(printf '%9.2f' "$cost")"
    expect_printed $((i + 3)) 70 "$(printf '%9.2f' "$worth")"
done
[[ -z $(printed_line 10) ]] || fail "no empty line after the value lines"
expect_printed 11 25 "WHOLE COLLECTION"
expect_printed 11 45 "$today"
[[ -z $(printed_line 12) ]] || fail "no empty line before the grand totals"
expect_printed 13 30 "TOTAL COST  -$(printf '%9.2f' "$grand_cost")"
expect_printed 14 30 "TOTAL VALUE -$(printf '%9.2f' "$grand_value")"
[[ -z $(sed -n 15,66p "$E2E_PRINTER" | tr -d ' \n') ]] || fail "the page is not filled with empty lines"
: >"$E2E_PRINTER"

# Nothing of the collection changed.
for f in "$root"/samples/*; do
    [[ $(basename "$f") == README.md ]] && continue
    cmp -s "$f" "$E2E_DIR/$(basename "$f")" || fail "$(basename "$f") changed"
done

send Q
wait_for "[ QUIT ]"
send Tab Enter
status=$(wait_exit)
[[ $status == 0 ]] || fail "exit status $status"
echo "reports: ok"
