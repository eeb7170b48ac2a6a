#!/usr/bin/env bash
# Prints through a real CUPS queue: a cupsd of its own, on a private configuration in the
# scratch folder and listening only on a socket there, with one queue that turns text into
# PDF on a file device. Print One File, the checklist and the file list of a file of more
# than 66 lines holding É ½ Ñ ° go through every lp line the README and the manual page
# give; each PDF must have the listing's lines / 66 sheets (rounded up), each sheet must
# begin with its page's first line, and the four characters must arrive.
#   cups_test.sh QUARVEL
# The last line printed is the stage's note: what was printed, or why it was skipped.
# Without CUPS and poppler-utils it is skipped, unless QUARVEL_CUPS=1 asks for them.
set -euo pipefail

binary=$(realpath "${1:?usage: cups_test.sh QUARVEL}")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
scratch=${TMPDIR:-$root/build-tmp}
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
export PATH=$PATH:/usr/sbin:/sbin

skip() {
    if [[ ${QUARVEL_CUPS:-} == 1 ]]; then
        echo "QUARVEL_CUPS=1, but $1" >&2
        exit 1
    fi
    echo "skipped: $1${2:+ ($2)}"
    exit 0
}
missing="QUARVEL_CUPS=1 installs CUPS and poppler-utils"
for tool in cupsd lpadmin lp lpstat pdfinfo pdftotext python3 tmux; do
    command -v "$tool" >/dev/null 2>&1 || skip "no $tool" "$missing"
done
[[ -x /usr/lib/cups/filter/texttopdf ]] || skip "no CUPS text filter" "$missing"
[[ -f $ppd ]] || skip "no PDF printer driver $ppd" "$missing"
# cupsd runs its filters as another user, which only root may do.
[[ $(id -u) == 0 ]] || skip "not root: cupsd cannot run its filters as another user"

work=$scratch/cups
rm -rf -- "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
made_outside=
# The filters run as lp and must reach the spool: a checkout under a private folder (a home
# of mode 0700, say) keeps them out, so the stage then works in a folder of its own in /tmp,
# which it makes and removes.
if ! setpriv --reuid=lp --regid=lp --clear-groups test -x "$work" 2>/dev/null; then
    rm -rf -- "$work"
    work=$(mktemp -d /tmp/quarvel-cups.XXXXXX)
    chmod 755 "$work"
    made_outside=$work
fi
mkdir -p "$work"/{conf,spool,tmp,cache,state,log,out,listings}
socket=$work/cups.sock
((${#socket} < 100)) || skip "the scratch folder's path is too long for a socket: $socket"
# The filters run as lp: they need to reach the scratch folder and write their own files.
chmod 1777 "$work/tmp" "$work/out"

cat >"$work/conf/cupsd.conf" <<CONF
LogLevel info
Listen $socket
Browsing Off
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
cat >"$work/conf/cups-files.conf" <<CONF
ServerRoot $work/conf
RequestRoot $work/spool
TempDir $work/tmp
CacheDir $work/cache
StateDir $work/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
FileDevice Yes
SystemGroup root
Printcap $work/printcap
CONF

cupsd_pid=
stop_cupsd() {
    if [[ -n $cupsd_pid ]]; then
        kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
        cupsd_pid=
    fi
}
show_log() {
    echo "---- cupsd error_log (last lines) ----" >&2
    tail -n 30 "$work/log/error_log" >&2 2>/dev/null || true
}
on_exit() {
    local status=$?
    stop_cupsd
    ((status == 0)) || show_log
    [[ -z $made_outside ]] || rm -rf -- "$made_outside"
    exit "$status"
}
trap on_exit EXIT

cupsd -f -c "$work/conf/cupsd.conf" -s "$work/conf/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER=$socket
for _ in $(seq 100); do
    [[ -S $socket ]] && lpstat -r >/dev/null 2>&1 && break
    kill -0 "$cupsd_pid" 2>/dev/null || { cat "$work/log/cupsd.out" >&2; exit 1; }
    sleep 0.1
done
lpstat -r >/dev/null || { echo "cupsd did not answer on $socket" >&2; exit 1; }
queue=quarvel-pdf
lpadmin -p "$queue" -E -v "file://$work/out/job.pdf" -P "$ppd" 2>&1 | grep -v deprecated || true
export LPDEST=$queue

# The collection: one file of 80 coins whose texts hold the four characters.
fixture=$work/collection
"$binary" init "$fixture" >/dev/null
{
    echo "file,denomination,series,face_value,first_year,record,date,variety,grade,grade_name,quantity,value,cost"
    for i in $(seq 80); do
        echo "000100A1,ÉCU ½ DOLLAR,SEÑOR 90°,100,1900,$i,$((1900 + i)),Ñ ½ É ° $i,45,EF,1,2.5,1.25"
    done
} >"$work/coins.csv"
"$binary" --data "$fixture" import "$work/coins.csv" >/dev/null

# The lp lines of the README and of the manual page, which must agree.
readme_lines=$(sed -nE "s/^QUARVEL_PRINTER='\\|(lp [^']*)' \\.\\/run\\.sh\$/\\1/p" "$root/README.md")
man_lines=$(sed -nE "s/^QUARVEL_PRINTER='\\|(lp [^']*)' quarvel\$/\\1/p" "$root/doc/quarvel.1" | sed 's/\\-/-/g')
[[ -n $readme_lines ]] || { echo "no lp lines in the README" >&2; exit 1; }
if [[ $readme_lines != "$man_lines" ]]; then
    echo "the README and the manual page give different lp lines:" >&2
    diff <(echo "$readme_lines") <(echo "$man_lines") >&2 || true
    exit 1
fi

# What the program prints, as a printer file: the lines each PDF must hold.
mkdir -p "$work/listings/file"
QUARVEL_PRINTER='' bash "$here/print_listings.sh" "$binary" "$fixture" \
    "$work/listings/file"

# The lines that hold something, blanks squeezed: what a sheet must show of its page.
squeezed() { { grep -v '^[[:space:]]*$' || true; } | tr -s ' ' | sed 's/^ //; s/ $//'; }
first_line() { squeezed | head -n 1; }
forms=0 sheets_seen=0
while IFS= read -r form; do
    forms=$((forms + 1))
    out=$work/listings/$forms
    mkdir -p "$out"
    echo "== $form"
    QUARVEL_PRINTER="|$form" JOB_PDF=$work/out/job.pdf bash "$here/print_listings.sh" "$binary" \
        "$fixture" "$out"
    case $form in
        *media=Letter*) size="612 x 792" ;;
        *media=A4*) size="595 x 842" ;;
        *) size= ;;
    esac
    for listing in one_file checklist file_list; do
        lines=$(wc -l <"$work/listings/file/$listing.txt")
        want=$(((lines + 65) / 66))
        pdf=$out/$listing.pdf
        pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
        [[ $pages == "$want" ]] ||
            { echo "$form, $listing: $pages sheets for $lines lines, not $want" >&2; exit 1; }
        [[ -z $size ]] || pdfinfo "$pdf" | grep -q "^Page size: *$size pts" ||
            { echo "$form, $listing: $(pdfinfo "$pdf" | grep 'Page size')" >&2; exit 1; }
        # pdftotext finds the sheets; the text filter's font carries no character map, so the
        # characters are read back through the font's own table.
        [[ $(pdftotext "$pdf" - | tr -cd '\f' | wc -c) == "$pages" ]] ||
            { echo "$form, $listing: pdftotext does not see $pages sheets" >&2; exit 1; }
        python3 "$here/pdf_text.py" "$pdf" >"$out/$listing.text"
        for ((sheet = 1; sheet <= pages; sheet++)); do
            heading=$(sed -n "$((66 * (sheet - 1) + 1)),$((66 * sheet))p" \
                "$work/listings/file/$listing.txt" | first_line)
            got=$(awk -v n="$sheet" 'BEGIN { RS = "\f" } NR == n' "$out/$listing.text" | first_line)
            [[ $got == "$heading" ]] ||
                { echo "$form, $listing, sheet $sheet begins '$got', not '$heading'" >&2; exit 1; }
            # And the rest of the page is on it, no line cut short at the side.
            if ! diff <(sed -n "$((66 * (sheet - 1) + 1)),$((66 * sheet))p" \
                "$work/listings/file/$listing.txt" | squeezed) \
                <(awk -v n="$sheet" 'BEGIN { RS = "\f" } NR == n' "$out/$listing.text" | squeezed) \
                >&2; then
                echo "$form, $listing, sheet $sheet differs from its page (< printed > on paper)" >&2
                exit 1
            fi
        done
        for c in É ½ Ñ °; do
            grep -q "$c" "$out/$listing.text" ||
                { echo "$form, $listing: no $c on the paper" >&2; exit 1; }
        done
        sheets_seen=$((sheets_seen + pages))
    done
    echo "$form: sheets and headings as printed"
done <<<"$readme_lines"

# One sheet's text, kept for the record.
mkdir -p "$root/build"
awk 'BEGIN { RS = "\f" } NR == 1' "$work/listings/1/one_file.text" >"$root/build/cups-sheet.txt"
echo "3 listings through $forms lp lines, $sheets_seen sheets, 66 lines each; a sheet in build/cups-sheet.txt"
