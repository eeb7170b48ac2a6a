#!/usr/bin/env bash
# Prints three listings of the collection FIXTURE (Print One File and the checklist of its
# file of face value 100, and the file list), each job saved in OUT as NAME.pdf, taken from
# the queue's file device at JOB_PDF, when QUARVEL_PRINTER is a command, else as NAME.txt.
#   print_listings.sh QUARVEL FIXTURE OUT
binary=$(realpath "$1")
fixture=$2
out=$3
printer=${QUARVEL_PRINTER:-}
source "$(dirname "$0")/../e2e/lib.sh"
# A queue turning a job into a PDF takes its time.
export E2E_TIMEOUT=60
if [[ -n $printer ]]; then export QUARVEL_PRINTER=$printer; fi

# The job of listing NAME, once the program is back at its menu.
keep_job() {
    local name=$1 tries=600
    if [[ -z ${JOB_PDF:-} ]]; then
        mv "$E2E_PRINTER" "$out/$name.txt"
        return
    fi
    # The program has seen lp end; the queue still has to turn the job into a PDF.
    while [[ -n $(lpstat -o 2>/dev/null) ]] && ((tries-- > 0)); do sleep 0.1; done
    [[ -s $JOB_PDF ]] || fail "$name: the queue made no PDF (lpstat: $(lpstat -W completed -o 2>&1 | tail -n 1))"
    mv "$JOB_PDF" "$out/$name.pdf"
}

choose_file() {
    wait_at 10 20 "FACE VALUE OF DESIRED SERIES "
    answer 100
    wait_at 23 20 "ENTER ITEM NUMBER OF DESIRED FILE "
    answer 1
}

e2e_start "$binary" "$fixture"
wait_menu
send P
choose_file
wait_for "[ SCREEN ]"
send Tab Enter
wait_menu
keep_job one_file

send C
choose_file
wait_at 12 20 "LIST COINS BELOW GRADE"
answer 71
wait_for "[ PRINTER ]"
send Enter
wait_menu
keep_job checklist

send F
wait_for "[ SCREEN ]"
send Tab Enter
wait_menu
keep_job file_list

send Q
wait_for "[ QUIT ]"
send Tab Enter
status=$(wait_exit)
[[ $status == 0 ]] || fail "exit status $status"
