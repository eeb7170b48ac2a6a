#!/usr/bin/env bash
# The backup at Quit in the real program: a session that adds a record leaves one new
# backup, whole, in the collection's backups folder; one that only browses, or one a signal
# ends, leaves none; the eleventh Quit backup removes the oldest and never a manual one; a
# second backup in the same second lands beside the first. Then where the program looks for
# its collection without --data, and what it says when the user leaves the missing-master
# dialogue. Each case runs in a fresh terminal and scratch folder.
binary=$(realpath "$1")
if [[ -z ${2:-} ]]; then
    for case in adds browses signal eleventh same-second off here-wins named data-folder \
        data-folder-link data-folder-fifo no-collection; do
        bash "$0" "$binary" "$case" || exit 1
    done
    echo "quit backup: ok"
    exit 0
fi
case=$2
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

# The backups folder of the collection in FOLDER: its name and the first 8 hex digits of
# the SHA-256 of its real path.
backups_of() {
    local real
    real=$(realpath "$1")
    echo "$E2E_BACKUPS/$(basename "$real")-$(printf '%s' "$real" | sha256sum | cut -c1-8)"
}
quit_backups() { find "$(backups_of "$1")" -maxdepth 1 -name 'quarvel-backup-*.tar.gz' 2>/dev/null | sort; }

# Opens coin file 1 in Edit Coin Files and waits at the end of its records.
open_file() {
    wait_menu
    send E
    wait_for "FACE VALUE OF DESIRED SERIES"
    answer 1
    wait_for "ENTER ITEM NUMBER OF DESIRED FILE"
    answer 1
    wait_for " MENU"
}
add_record() {
    open_file
    send a
    wait_for "ENTER NEW ITEM"
    for field in 1999 E2E 63 2 1.5 2.25; do answer "$field"; done
    wait_for "3 RECORDS"
    wait_for "ENTER NEW ITEM"
    send Enter
    wait_for " MENU"
    send Enter
    wait_for "TO RETURN TO MENU"
    send q
}
quit() {
    wait_menu
    send q
    wait_for "QUIT"
    send Tab Enter
    status=$(wait_exit 60)
    [[ $status == 0 ]] || fail "$case: exit status $status"
}
# A backup whose MANIFEST sums match the files beside it, as tar and sha256sum read them.
expect_sound_backup() {
    local archive=$1 unpacked=$E2E_ROOT/unpacked
    rm -rf "$unpacked" && mkdir -p "$unpacked"
    gzip -tv "$archive" 2>/dev/null || fail "$case: gzip -tv finds fault with $archive"
    tar -xzf "$archive" -C "$unpacked" || fail "$case: tar cannot read $archive"
    (cd "$unpacked" && awk '{ print $1 "  " $3 }' MANIFEST | sha256sum -c --quiet) ||
        fail "$case: $archive does not match its MANIFEST"
    cmp -s "$unpacked/000001A1" "$E2E_DIR/000001A1" || fail "$case: the backup is not the new coin file"
}
seed() { mkdir -p "$(backups_of "$E2E_DIR")" && echo "seed $1" >"$(backups_of "$E2E_DIR")/$1"; }

case $case in
    adds)
        e2e_start "$binary" "$fixture"
        add_record
        quit
        mapfile -t made < <(quit_backups "$E2E_DIR")
        ((${#made[@]} == 1)) || fail "adds: ${#made[@]} backups: ${made[*]}"
        [[ $(basename "${made[0]}") =~ ^quarvel-backup-[0-9]{8}-[0-9]{6}\.tar\.gz$ ]] ||
            fail "adds: named ${made[0]}"
        expect_sound_backup "${made[0]}"
        real=$(realpath "$E2E_DIR")
        expect_same "$(cat "$E2E_STDERR")" "quarvel: backing up $real ...
quarvel: backup of $real in ${made[0]} (2 files)" "adds: standard error"
        [[ $(stat -c %a "$(backups_of "$E2E_DIR")") == 700 && $(stat -c %a "$E2E_BACKUPS") == 700 ]] ||
            fail "adds: the backups folders are not the owner's only"
        listed=$("$binary" backups --data "$E2E_DIR")
        [[ ${listed%%$'\n'*} =~ ^1\ \ [0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9:]{8}\ \ quit\ \ 2\ files\ \ [0-9]+\ records\ \ cost\ [0-9.]+\ \ value\ [0-9.]+\ \ [0-9]+\ bytes\ \ ${made[0]}$ &&
            ${listed#*$'\n'} == "1 backup  "*" bytes in $(backups_of "$E2E_DIR")" ]] ||
            fail "adds: quarvel backups says: $listed"
        "$binary" restore --latest --from "$E2E_DIR" --data "$E2E_ROOT/restored" >/dev/null ||
            fail "adds: restore --latest failed"
        cmp -s "$E2E_ROOT/restored/000001A1" "$E2E_DIR/000001A1" || fail "adds: restored another file"
        ;;
    browses)
        e2e_start "$binary" "$fixture"
        open_file
        send Enter
        wait_for "TO RETURN TO MENU"
        send q
        quit
        [[ ! -e $E2E_BACKUPS ]] || fail "browses: a backup was made: $(find "$E2E_BACKUPS")"
        [[ ! -s $E2E_STDERR ]] || fail "browses: said: $(cat "$E2E_STDERR")"
        ;;
    signal)
        e2e_start "$binary" "$fixture"
        add_record
        wait_menu
        pid=$(pgrep -n -f "^$binary\$" || true)
        [[ -n $pid ]] || fail "signal: no program process found"
        kill -s TERM "$pid"
        [[ $(wait_exit) == 143 ]] || fail "signal: exit status"
        [[ ! -e $E2E_BACKUPS ]] || fail "signal: a backup was made"
        ;;
    eleventh)
        for n in 01 02 03 04 05 06 07 08 09 10; do seed "quarvel-backup-202001${n}-120000.tar.gz"; done
        seed quarvel-backup-20190101-120000-manual.tar.gz
        e2e_start "$binary" "$fixture"
        add_record
        quit
        mapfile -t left < <(quit_backups "$E2E_DIR")
        ((${#left[@]} == 11)) || fail "eleventh: ${#left[@]} left: ${left[*]}"
        [[ ! -e $(backups_of "$E2E_DIR")/quarvel-backup-20200101-120000.tar.gz ]] ||
            fail "eleventh: the oldest is still there"
        [[ -e $(backups_of "$E2E_DIR")/quarvel-backup-20200102-120000.tar.gz ]] ||
            fail "eleventh: the second oldest went too"
        [[ $(cat "$(backups_of "$E2E_DIR")/quarvel-backup-20190101-120000-manual.tar.gz") == "seed"* ]] ||
            fail "eleventh: the manual backup was removed"
        expect_sound_backup "${left[-1]}"
        ;;
    same-second)
        # Every second the Quit may fall in is taken already.
        export QUARVEL_BACKUPS=100
        now=$(date +%s)
        for s in $(seq 0 60); do seed "$(date -d "@$((now + s))" +quarvel-backup-%Y%m%d-%H%M%S.tar.gz)"; done
        e2e_start "$binary" "$fixture"
        add_record
        quit
        mapfile -t new < <(quit_backups "$E2E_DIR" | grep -- '-2\.tar\.gz$')
        ((${#new[@]} == 1)) || fail "same-second: no second backup of one second: $(ls "$(backups_of "$E2E_DIR")")"
        expect_sound_backup "${new[0]}"
        first=${new[0]%-2.tar.gz}.tar.gz
        [[ $(cat "$first") == "seed"* ]] || fail "same-second: the first of that second was replaced"
        ;;
    off)
        export QUARVEL_BACKUPS=0
        e2e_start "$binary" "$fixture"
        add_record
        quit
        [[ ! -e $E2E_BACKUPS && ! -s $E2E_STDERR ]] || fail "off: a backup or a message: $(cat "$E2E_STDERR")"
        ;;
    here-wins | named | data-folder)
        # Three collections: the current folder's, QUARVEL_DATA's and the data folder's.
        # Each is told apart by its description.
        mkdir -p "$XDG_DATA_HOME/quarvel" "$E2E_ROOT/named"
        sed 's/INDIAN HEAD/USUAL FOLDR/' "$fixture/COINMSTR" >"$XDG_DATA_HOME/quarvel/COINMSTR"
        sed 's/INDIAN HEAD/NAMED FOLDR/' "$fixture/COINMSTR" >"$E2E_ROOT/named/COINMSTR"
        start_in="" want="USUAL FOLDR"
        if [[ $case != data-folder ]]; then
            export QUARVEL_DATA=$E2E_ROOT/named
            want="NAMED FOLDR"
        fi
        if [[ $case == here-wins ]]; then
            start_in=$fixture
            want="INDIAN HEAD"
        fi
        e2e_start "$binary" "$start_in"
        wait_menu
        send F
        wait_for "LIST TO"
        send Enter
        wait_for "$want"
        ;;
    data-folder-link | data-folder-fifo)
        # A COINMSTR in the data folder that is no regular file is no collection there: the
        # program asks in the current folder and leaves the planted name as it was.
        mkdir -p "$XDG_DATA_HOME/quarvel"
        planted=$XDG_DATA_HOME/quarvel/COINMSTR
        if [[ $case == data-folder-link ]]; then
            ln -s "$fixture/COINMSTR" "$planted"
        else
            mkfifo "$planted"
        fi
        e2e_start "$binary"
        wait_for "MASTER FILE NOT FOUND"
        answer 2
        wait_exit >/dev/null
        expect_same "$(cat "$E2E_STDERR")" "quarvel: no collection here; start one with: quarvel init DIR, or use one elsewhere with: quarvel --data DIR" \
            "$case: standard error"
        [[ -z $(ls -A "$E2E_DIR") ]] || fail "$case: files were made here"
        [[ $(ls -A "$XDG_DATA_HOME/quarvel") == COINMSTR ]] || fail "$case: the data folder changed"
        if [[ $case == data-folder-link ]]; then
            [[ -L $planted ]] || fail "$case: the link was replaced"
        else
            [[ -p $planted ]] || fail "$case: the FIFO was replaced"
        fi
        ;;
    no-collection)
        e2e_start "$binary"
        wait_for "MASTER FILE NOT FOUND"
        answer 2
        status=$(wait_exit)
        # Nothing was opened: a script that started it learns so.
        [[ $status == 1 ]] || fail "no-collection: exit status $status"
        expect_same "$(cat "$E2E_STDERR")" "quarvel: no collection here; start one with: quarvel init DIR, or use one elsewhere with: quarvel --data DIR" \
            "no-collection: standard error"
        [[ -z $(ls -A "$E2E_DIR") && ! -e $E2E_BACKUPS ]] || fail "no-collection: files were made"
        ;;
esac
echo "PASS: quit backup: $case"
