#!/usr/bin/env bash
# File maintenance from the keyboard on a copy of the sample collection whose master file
# is in reverse order and whose Indian Head cents hold one blank record: master file sort
# (M), sort one file (S), edit file description with a rename (D), delete one file (O),
# master file sort again to pack, create new file as a partial copy and as a starter file
# (N), and merge two files (T). After each, the screens at their rows and columns and the
# bytes of the files on disk.
source "$(dirname "$0")/lib.sh"
binary=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
samples=$root/samples

fixture=$E2E_ROOT/fixture
mkdir -p "$fixture"
cp "$samples"/0* "$fixture"/
python3 - "$samples" "$fixture" <<'EOF'
import sys
samples, fixture = sys.argv[1:]
master = open(f"{samples}/COINMSTR", "rb").read()
records = [master[i:i + 68] for i in range(0, len(master), 68)]
open(f"{fixture}/COINMSTR", "wb").write(b"".join(reversed(records)))
# Record 5 of the Indian Head cents becomes a blank record: its date begins with a blank.
coins = bytearray(open(f"{samples}/000001A1", "rb").read())
coins[4 * 40] = 0x20
open(f"{fixture}/000001A1", "wb").write(coins)
EOF

e2e_start "$binary" "$fixture"
wait_menu

# ---- M: the reversed master file comes back sorted by file name and first year ----
send M
# The menu of before M can still be on the screen when the wait looks, so wait for the file.
tries=$((E2E_TIMEOUT * 10))
until cmp -s "$E2E_DIR/COINMSTR" "$samples/COINMSTR"; do
    if ((tries-- <= 0)); then
        records master COINMSTR >&2
        fail "the sorted master file is not the samples' master file"
    fi
    sleep 0.1
done
wait_menu
[[ -e $E2E_DIR/COINMSTR.BAK ]] && fail "COINMSTR.BAK is left behind"

# ---- S: sort the Indian Head cents by variety, then date; the blank record is dropped ----
send S
wait_at 1 25 "        SORT ONE FILE         "
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 1
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
expect_at 2 35 "INDIAN HEAD"
answer 1
wait_at 6 20 "SORT FILE BY -"
expect_at 8 20 " Date, Variety "
expect_at 10 20 " Variety, Date "
expect_at 12 20 " Type Set      "
expect_at 15 30 "YOUR SELECTION "
# A wrong letter is refused and the file is chosen again.
send Z
wait_for "ENTRY MUST BE D, V, OR T"
send Enter
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 1
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
answer 1
wait_at 15 30 "YOUR SELECTION "
send v
wait_menu
python3 - "$fixture/000001A1" "$E2E_ROOT/sorted" <<'EOF'
import sys
source, target = sys.argv[1:]
data = open(source, "rb").read()
kept = [data[i:i + 40] for i in range(0, len(data), 40) if data[i] > 0x20]
kept.sort(key=lambda r: r[8:28] + r[0:8])
open(target, "wb").write(b"".join(kept))
EOF
cmp "$E2E_DIR/000001A1" "$E2E_ROOT/sorted" >&2 || {
    records coins 000001A1 >&2
    fail "the sorted coin file is not the kept records in variety, date order"
}
expect_file_size 000001A1 $((22 * 40))
# The laurel wreath cent of 1859 sorts after every plain INDIAN HEAD.
[[ $(records coins 000001A1 | tail -n 1) == "1859    |INDIAN HEAD LAUREL  |"* ]] ||
    fail "the last sorted record is not the 1859 laurel"
[[ $(records master COINMSTR | sed -n 2p) == "22|SMALL CENT          |INDIAN HEAD   "* ]] ||
    fail "the record count of the sorted file is not 22: $(records master COINMSTR | sed -n 2p)"

# ---- D: the dimes get a new denomination and the file name MERC ----
send D
wait_at 1 25 "     EDIT FILE DESCRIPTION     "
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 10
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
answer 1
wait_at 11 30 "PROCEDE (YES/NO) "
expect_at 1 1 "RECS"
expect_at 1 71 "FILENAME"
expect_at 2 1 "16 "
expect_at 2 5 "DIME                "
expect_at 2 25 "MERCURY"
expect_at 2 56 " 10 "
expect_at 2 66 "1916"
expect_at 2 71 "000010A1"
expect_at 8 20 "CHANGES CAN CAUSE INCORRECT FILE DATA"
expect_at 9 23 "BE SURE YOU UNDERSTAND THE MANUAL"
answer YES
wait_at 8 12 "NUMBER OF RECORDS  "
send Enter
wait_at 9 12 "DENOMINATION  "
answer "DIMES"
wait_at 10 12 "VARIETY  "
send Enter
wait_at 11 12 "VALUE IN CENTS  "
send Enter
wait_at 12 12 "FIRST YEAR  "
send Enter
wait_at 13 12 "FILENAME  "
# A name longer than 8 characters is refused and asked again.
answer "MERCURY10"
wait_for "ENTRY TOO LONG"
send Enter
wait_at 13 12 "FILENAME  "
answer MERC
wait_at 6 20 "IS THIS NEW DATA CORRECT "
expect_at 3 1 " 16 "
expect_at 3 5 "DIMES"
expect_at 3 25 "MERCURY"
expect_at 3 56 " 10 "
expect_at 3 66 "1916"
expect_at 3 71 "MERC"
answer Y
wait_menu
[[ $(records master COINMSTR | sed -n 5p) == "16|DIMES               |MERCURY                       |10|1916|MERC    " ]] ||
    fail "the new description is not stored: $(records master COINMSTR | sed -n 5p)"
cmp -s "$E2E_DIR/MERC" "$samples/000010A1" || fail "MERC does not hold the dimes"
[[ -e $E2E_DIR/000010A1 ]] && fail "the old name 000010A1 is still on disk"

# ---- O: delete the buffalo nickels; the screen shows their total value first ----
send O
wait_at 1 25 "       DELETE ONE FILE        "
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 5
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
answer 1
wait_at 16 20 "DELETE THIS FILE (Y/N) "
expect_at 1 5 "DENOMINATION"
expect_at 1 35 "VARIETY"
expect_at 1 67 "RECORDS"
expect_at 3 5 "FIVE CENTS          "
expect_at 3 35 "BUFFALO"
expect_at 3 67 " 17 "
read -r _ nickel_value < <(python3 "$(dirname "$0")/records.py" totals "$E2E_DIR/000005A1")
expect_at 6 25 "TOTAL VALUE = $(printf '%9.2f' "$nickel_value")"
expect_at 10 10 "DELETING A FILE WILL PERMANENTLY REMOVE THAT FILE"
expect_at 14 10 "THE MAIN MENU."
answer y
wait_menu
[[ -e $E2E_DIR/000005A1 ]] && fail "the deleted coin file is still on disk"
# The later descriptions move down one place and a blank one takes the last; the file
# keeps its length.
expect_file_size COINMSTR $((7 * 68))
mapfile -t now < <(records master COINMSTR)
[[ ${now[3]} == *"|MERC    " && ${now[6]} == "0|"*"|0|    |        " ]] ||
    fail "the master file after the deletion: $(printf '\n%s' "${now[@]}")"

# ---- M again packs the blank description away ----
send M
wait_menu
expect_file_size COINMSTR $((6 * 68))
mapfile -t now < <(records master COINMSTR)
expect_same "$(printf '%s\n' "${now[@]}" | cut -d'|' -f6)" \
    "$(printf '%s\n' 0000005A 000001A1 000001A2 000025A1 000100A1 'MERC    ')" \
    "the file names of the packed master file"

# ---- N: a new file from records 3 to 7 of the quarters, without their holdings ----
send N
wait_at 1 25 "       CREATE NEW FILE        "
wait_at 12 20 "COPY RECORDS FROM ANOTHER FILE (Y/N) "
expect_at 22 15 "MASTER FILE MUST BE SORTED BEFORE CREATING NEW FILES "
answer y
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 25
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
answer 1
wait_at 10 10 "COPY ENTIRE FILE (Y/N) "
expect_at 3 2 "DENOMINATION"
expect_at 3 22 "VARIETY"
expect_at 3 54 "VALUE"
expect_at 3 64 "YEAR"
expect_at 4 2 "QUARTER DOLLAR"
expect_at 4 22 "WASHINGTON SILVER"
expect_at 4 54 " 25 "
expect_at 4 64 "1932"
answer n
wait_at 11 10 "THE OLD FILE CONTAINS 19 RECORDS."
wait_at 14 10 "ENTER FIRST RECORD TO COPY "
# A record number past the end is refused and asked again.
answer 20
wait_for "INVALID ENTRY"
send Enter
wait_at 14 10 "ENTER FIRST RECORD TO COPY "
answer 3
wait_at 15 10 "ENTER LAST RECORD TO COPY "
answer 7
wait_at 16 10 "COPY QUANTITY, GRADE & VALUE DATA TO NEW FILE (Y/N) "
answer n
wait_at 15 15 "ENTER DENOMINATION FOR NEW FILE"
expect_at 17 15 "SAMPLE ENTRY - SMALL CENT, QUARTER DOLLAR, DOLLAR "
expect_at 21 15 "MASTER FILE MUST BE SORTED BEFORE CREATING NEW FILES "
answer "QUARTER DOLLAR"
wait_at 15 15 "ENTER VARIETY FOR NEW FILE"
expect_at 4 2 "QUARTER DOLLAR"
answer "WASHINGTON WANTED"
wait_at 15 15 "ENTER FACE VALUE FOR NEW FILE"
answer 25
wait_at 15 15 "ENTER FIRST YEAR OF ISSUE FOR NEW FILE"
expect_at 4 22 "WASHINGTON WANTED"
answer 1937
wait_at 16 20 "CREATE THIS FILE (Y/N) "
expect_at 15 20 "NEW FILENAME - 000025A2"
expect_at 4 64 "1937"
answer Y
wait_menu
[[ $(records master COINMSTR | sed -n 7p) == "5|QUARTER DOLLAR      |WASHINGTON WANTED             |25|1937|000025A2" ]] ||
    fail "the appended description: $(records master COINMSTR | sed -n 7p)"
expected=$(records coins 000025A1 | sed -n 3,7p | awk -F'|' '{print $1 "|" $2 "|  |0|0|0"}')
expect_same "$(records coins 000025A2)" "$expected" "the copied records without holdings"

# ---- N: a starter file for a new face value holds one record dated the first year ----
send N
wait_at 12 20 "COPY RECORDS FROM ANOTHER FILE (Y/N) "
answer N
wait_at 15 15 "ENTER DENOMINATION FOR NEW FILE"
answer "HALF DOLLAR"
wait_at 15 15 "ENTER VARIETY FOR NEW FILE"
answer "WALKING LIBERTY"
wait_at 15 15 "ENTER FACE VALUE FOR NEW FILE"
# A face value with a letter is refused and asked again.
answer "50C"
wait_for "NON-NUMERIC ENTRY"
send Enter
wait_at 15 15 "ENTER FACE VALUE FOR NEW FILE"
answer 50
wait_at 15 15 "ENTER FIRST YEAR OF ISSUE FOR NEW FILE"
answer 1916
wait_at 15 20 "NEW FILENAME - 000050A1"
answer Y
wait_menu
[[ $(records master COINMSTR | sed -n 8p) == "1|HALF DOLLAR         |WALKING LIBERTY               |50|1916|000050A1" ]] ||
    fail "the starter description: $(records master COINMSTR | sed -n 8p)"
expect_file_size 000050A1 40
cmp -s "$E2E_DIR/000050A1" <(printf '1916    '; head -c 32 /dev/zero) ||
    fail "the starter record is not the date 1916 followed by zero bytes: $(od -An -c "$E2E_DIR/000050A1")"

# ---- T: merge the quarters with the Morgan dollars ----
send T
wait_at 1 25 "SELECT FIRST FILE TO BE MERGED"
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 25
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
answer 1
wait_at 1 25 "SELECT SECOND FILE TO BE MERGED"
wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
answer 100
wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
answer 1
wait_at 13 1 "DO YOU WISH TO MERGE THESE TWO FILES (Y/N) "
expect_at 9 11 "DENOMINATION"
expect_at 9 31 "VARIETY"
expect_at 9 61 "FILENAME"
expect_at 10 1 "FILE #1 = QUARTER DOLLAR      WASHINGTON SILVER             000025A1"
expect_at 11 1 "FILE #2 = DOLLAR              MORGAN                        000100A1"
answer y
wait_at 6 10 "CREATE THIS FILE (Y/N) "
# 000025A1 and 000025A2 hold face value 25, so the new name is the successor of A2.
expect_at 4 10 "NEW FILENAME = 000025A3"
answer y
wait_at 7 10 "ENTER NEW VARIETY FOR THIS NEW FILE "
answer "QUARTERS AND DOLLARS"
wait_at 16 10 "PRESS ENTER TO RETURN TO THE MENU "
expect_at 8 10 "A NEW FILE HAS BEEN CREATED WITH THE FOLLOWING DATA"
expect_at 9 10 "NUMBER OF RECORDS"
expect_at 9 40 " 32 "
expect_at 10 40 "QUARTER DOLLAR"
expect_at 11 40 "QUARTERS AND DOLLARS"
expect_at 12 40 " 25 "
expect_at 13 40 "1932"
expect_at 14 10 "FILE NAME"
expect_at 14 40 "000025A3"
send Enter
wait_menu
cmp -s "$E2E_DIR/000025A3" <(cat "$samples/000025A1" "$samples/000100A1") ||
    fail "the merged file is not the quarters followed by the dollars"
[[ $(records master COINMSTR | sed -n 9p) == "32|QUARTER DOLLAR      |QUARTERS AND DOLLARS          |25|1932|000025A3" ]] ||
    fail "the merged description: $(records master COINMSTR | sed -n 9p)"
# The sources are untouched.
cmp -s "$E2E_DIR/000025A1" "$samples/000025A1" || fail "the first source changed"
cmp -s "$E2E_DIR/000100A1" "$samples/000100A1" || fail "the second source changed"

send Q
wait_for "[ QUIT ]"
send Tab Enter
status=$(wait_exit)
[[ $status == 0 ]] || fail "exit status $status"
echo "maintenance: ok"
