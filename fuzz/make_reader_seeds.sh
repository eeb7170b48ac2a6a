#!/usr/bin/env bash
# Seeds for the reader targets from a collection folder, one folder of seeds per target.
set -euo pipefail
src=$1 out=$2
for t in master_file coin_file archive_index numbers key_decoder line_input import_rows backup_archive snapshot; do
    mkdir -p "$out/$t"
done
cp "$src/COINMSTR" "$out/master_file/samples"
head -c 102 "$src/COINMSTR" >"$out/master_file/half-record"
files=("$src"/0*)
for f in "${files[@]:0:3}"; do cp "$f" "$out/coin_file/$(basename "$f")"; done
{ head -c 136 "$src/COINMSTR"; printf '|||'; head -c 120 "${files[0]}"; } >"$out/archive_index/two"
# Three descriptions, each followed by the coin file it names.
{
    head -c 204 "$src/COINMSTR"
    for k in 0 1 2; do
        name=$(tail -c +$((68 * k + 61)) "$src/COINMSTR" | head -c 8 | tr -d ' ')
        printf '|||'
        cat "$src/$name"
    done
} >"$out/snapshot/three"
printf '12.50' >"$out/numbers/money"
printf '.5' >"$out/numbers/half"
printf '1E+39' >"$out/numbers/large"
printf '60' >"$out/numbers/grade"
printf '\x05\x1b[A\x1b[<0;10;5M\x1bOP\xc3\xa9q' >"$out/key_decoder/mixed"
printf '\x10COIN\x08\x08INS\x1b\x00' >"$out/line_input/edit"
header='file,denomination,series,face_value,first_year,record,date,variety,grade,grade_name,quantity,value,cost'
printf '%s\r\n,QUARTER,WASHINGTON,25,1932,,1932,"S, ""MINT""",6,,1,5.5,4\r\n,HALF CENT,DRAPED,.5,1800,,1800,\xc3\x89,,,1,20,10\r\n' \
    "$header" >"$out/import_rows/new-files"
printf 'date,variety,grade,quantity,value,cost\n" 1900",,70,-3,1e38,nan\n' >"$out/import_rows/no-file-column"
# A backup as quarvel backup writes it: MANIFEST and SHA256SUMS first, then the files.
(
    seeds=$(cd "$out/backup_archive" && pwd)
    work=$(mktemp -d)
    trap 'rm -rf -- "$work"' EXIT
    cp "$src/COINMSTR" "${files[0]}" "$work/"
    cd "$work"
    names=(COINMSTR "$(basename "${files[0]}")")
    for n in "${names[@]}"; do
        printf '%s  %s  %s\n' "$(sha256sum <"$n" | cut -c1-64)" "$(wc -c <"$n")" "$n"
    done >MANIFEST
    sha256sum "${names[@]}" >SHA256SUMS
    tar --format=ustar -czf "$seeds/two-files.tar.gz" MANIFEST SHA256SUMS "${names[@]}"
    # A drive folder's files under their own folder name beside a coin file called A, and a
    # drive as earlier backups named it.
    seed() {
        local name=$1 n
        shift
        for n in "$@"; do
            printf '%s  %s  %s\n' "$(sha256sum <"$n" | cut -c1-64)" "$(wc -c <"$n")" "$n"
        done >MANIFEST
        sha256sum "$@" >SHA256SUMS
        tar --format=ustar -czf "$seeds/$name.tar.gz" MANIFEST SHA256SUMS "$@"
    }
    mkdir archive-drive-A
    printf '%68s' '' >archive-drive-A/COINMSTR.NDX
    cp "${names[1]}" A
    seed drive-beside-a-coin-file COINMSTR A archive-drive-A/COINMSTR.NDX
    rm A && mkdir A && cp archive-drive-A/COINMSTR.NDX A/
    seed drive-named-as-before COINMSTR A/COINMSTR.NDX
)
