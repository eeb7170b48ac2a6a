#!/usr/bin/env bash
# Archive and recall (A) from the keyboard, with drive A: a folder of the test: two coin
# files go to the archive, then come back one at a time. The index, the archived copies,
# the coin files and the master file are checked byte for byte at every step; after both
# recalls the collection is the sample collection again and the archive is empty.
source "$(dirname "$0")/lib.sh"
binary=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
samples=$root/samples

drive_a=$E2E_ROOT/drive_a
mkdir -p "$drive_a"
export QUARVEL_DRIVE_A=$drive_a

# Record N of the samples' master file, as bytes in a file of its own.
sample_description() {
    head -c $(($1 * 68)) "$samples/COINMSTR" | tail -c 68 >"$E2E_ROOT/description$1"
    echo "$E2E_ROOT/description$1"
}

# archive FACE_VALUE: runs A, ARCHIVE, drive A, and chooses item 1 of that face value.
archive() {
    send A
    wait_at 1 25 "     ARCHIVE/RECALL FILE      "
    wait_for "[ ARCHIVE ]"
    expect_row 13 "ARCHIVE/RECALL"
    send Enter
    wait_for "SELECT ARCHIVE DRIVE"
    expect_row 16 "[ A ]"
    send Enter
    wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
    answer "$1"
    wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
    answer 1
    wait_at 12 10 "INSERT YOUR ARCHIVE DISKETTE IN DRIVE A: -  PRESS ENTER WHEN READY"
    send Enter
    wait_menu
}

e2e_start "$binary" "$samples"
wait_menu

# ---- Archive the Morgan dollars (the last description) ----
archive 100
cmp -s "$drive_a/COINMSTR.NDX" "$(sample_description 7)" ||
    fail "the index does not hold the dollars' description"
cmp -s "$drive_a/000100A1.NDX" "$samples/000100A1" || fail "the archived copy differs"
[[ -e $E2E_DIR/000100A1 ]] && fail "the archived coin file is still in the data folder"
# The master file sort that ends the archive packs the removed description away.
cmp -s "$E2E_DIR/COINMSTR" <(head -c $((6 * 68)) "$samples/COINMSTR") ||
    fail "the master file is not the samples without the dollars"

# ---- Archive the quarters: a second entry, behind the first ----
archive 25
cmp -s "$drive_a/COINMSTR.NDX" <(cat "$(sample_description 7)" "$(sample_description 6)") ||
    fail "the index does not hold the dollars and then the quarters"
cmp -s "$drive_a/000025A1.NDX" "$samples/000025A1" || fail "the quarters' archived copy differs"
[[ -e $E2E_DIR/000025A1 ]] && fail "the quarters are still in the data folder"
expect_file_size COINMSTR $((5 * 68))

# ---- Recall entry 1 of 2: the listing, the confirmation, the files ----
send A
wait_for "[ RECALL ]"
send Tab Enter
wait_for "SELECT ARCHIVE DRIVE"
send Enter
wait_at 12 10 "INSERT YOUR ARCHIVE DISKETTE IN DRIVE A: - PRESS ENTER WHEN READY"
send Enter
wait_at 22 10 "SELECT FILE NUMBER OR PRESS ENTER TO CANCEL RECALL "
expect_at 1 6 "DENOMINATION"
expect_at 1 27 "VARIETY"
expect_at 1 59 "VALUE"
expect_at 1 66 "YEAR"
expect_at 1 71 "FILENAME"
expect_at 2 1 " 1 "
expect_at 2 6 "DOLLAR               MORGAN                          100 "
expect_at 2 66 "1878 000100A1"
expect_at 3 1 " 2 "
expect_at 3 6 "QUARTER DOLLAR       WASHINGTON SILVER               25 "
expect_at 3 66 "1932 000025A1"
# A number past the last entry is refused and the function starts over.
answer 3
wait_for "ENTRY MUST BE LESS THAN 3"
send Enter
wait_for "[ RECALL ]"
send Tab Enter
wait_for "SELECT ARCHIVE DRIVE"
send Enter
wait_at 12 10 "INSERT YOUR ARCHIVE DISKETTE IN DRIVE A: - PRESS ENTER WHEN READY"
send Enter
wait_at 22 10 "SELECT FILE NUMBER OR PRESS ENTER TO CANCEL RECALL "
answer 1
wait_at 15 10 "RECALL THIS FILE (Y/N) "
expect_at 2 6 "DOLLAR"
expect_at 2 71 "000100A1"
answer y
wait_menu
cmp -s "$E2E_DIR/000100A1" "$samples/000100A1" || fail "the recalled dollars differ"
[[ -e $drive_a/000100A1.NDX ]] && fail "the recalled copy is still on the archive drive"
[[ -e $drive_a/COINMSTR.TMP ]] && fail "COINMSTR.TMP is left on the archive drive"
# The last entry took the recalled one's place and the index is one entry shorter.
cmp -s "$drive_a/COINMSTR.NDX" "$(sample_description 6)" ||
    fail "the index does not hold the quarters alone"
# The recalled description is back, the master file sorted by file name.
cmp -s "$E2E_DIR/COINMSTR" <(head -c $((5 * 68)) "$samples/COINMSTR"; cat "$(sample_description 7)") ||
    fail "the master file after the first recall: $(records master COINMSTR)"

# ---- Recall the last entry: the index goes, the collection is whole again ----
send A
wait_for "[ RECALL ]"
send Tab Enter
wait_for "SELECT ARCHIVE DRIVE"
send Enter
wait_at 12 10 "INSERT YOUR ARCHIVE DISKETTE IN DRIVE A: - PRESS ENTER WHEN READY"
send Enter
wait_at 22 10 "SELECT FILE NUMBER OR PRESS ENTER TO CANCEL RECALL "
expect_at 2 71 "000025A1"
[[ -z $(screen_row 3) ]] || fail "the index lists more than one entry"
answer 1
wait_at 15 10 "RECALL THIS FILE (Y/N) "
answer Y
wait_menu
cmp -s "$E2E_DIR/000025A1" "$samples/000025A1" || fail "the recalled quarters differ"
cmp -s "$E2E_DIR/COINMSTR" "$samples/COINMSTR" ||
    fail "the master file is not the samples' again: $(records master COINMSTR)"
[[ -z $(ls -A "$drive_a") ]] || fail "the archive drive is not empty: $(ls -A "$drive_a")"

# ---- With the archive empty, a recall says so ----
send A
wait_for "[ RECALL ]"
send Tab Enter
wait_for "SELECT ARCHIVE DRIVE"
send Enter
wait_at 12 10 "INSERT YOUR ARCHIVE DISKETTE IN DRIVE A: - PRESS ENTER WHEN READY"
send Enter
wait_at 12 10 "NO ARCHIVED FILES TO RECALL - PRESS ENTER"
send Enter
wait_menu

send Q
wait_for "[ QUIT ]"
send Tab Enter
status=$(wait_exit)
[[ $status == 0 ]] || fail "exit status $status"
echo "archive: ok"
