#!/usr/bin/env bash
# Starting where the screen cannot be drawn, and failing at start-up: a clear line on
# standard error, status 1 before any file is touched (no escape codes, no COINMSTR made);
# a start-up failure names the file and the reason after the terminal is put back.
binary=$(realpath "$1")
if [[ -z ${2:-} ]]; then
    for case in pipe dumb unknown master-is-folder; do
        bash "$0" "$binary" "$case" || exit 1
    done
    # Without a terminal at all; --help and --version need none.
    folder=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-e2e.XXXXXX")
    trap 'rm -rf "$folder"' EXIT
    status=0
    (cd "$folder" && "$binary" </dev/null >"$folder.out" 2>"$folder.err") || status=$?
    out=$(cat "$folder.out") err=$(cat "$folder.err")
    rm -f "$folder.out" "$folder.err"
    [[ $status == 1 ]] || { echo "FAIL: no terminal: status $status" >&2; exit 1; }
    [[ -z $out ]] || { echo "FAIL: no terminal: wrote to stdout: $out" >&2; exit 1; }
    [[ $err == *"standard input is not a terminal"* ]] || { echo "FAIL: said: $err" >&2; exit 1; }
    [[ -z $(ls -A "$folder") ]] || { echo "FAIL: no terminal: files made" >&2; exit 1; }
    "$binary" --help </dev/null | grep -q "^Usage: quarvel" || { echo "FAIL: --help" >&2; exit 1; }
    [[ $("$binary" --version </dev/null) == "quarvel 1.1" ]] || { echo "FAIL: --version" >&2; exit 1; }
    echo "start-up: ok"
    exit 0
fi
case=$2
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

fixture=
case $case in
    pipe) E2E_STDOUT_PIPE=1 want="standard output is not a terminal" ;;
    dumb) E2E_TERM=dumb want="TERM=dumb cannot place the cursor" ;;
    unknown) E2E_TERM=quarvel-no-such-terminal want="is not a terminal type known here" ;;
    master-is-folder)
        want="COINMSTR: Is a directory (error 75)"
        fixture=$E2E_ROOT/fixture
        mkdir -p "$fixture/COINMSTR"
        ;;
esac
e2e_start "$binary" "$fixture"
status=$(wait_exit)
if [[ $case == master-is-folder ]]; then
    [[ $status == 74 ]] || fail "$case: exit status $status"
    screen | grep -q "MASTER FILE\|QUARVEL" && fail "$case: the screen was left drawn"
else
    [[ $status == 1 ]] || fail "$case: exit status $status"
    [[ -z $(ls -A "$E2E_DIR") ]] || fail "$case: files were made: $(ls -A "$E2E_DIR")"
    [[ -z $(screen | grep -v "^Pane is dead" | tr -d ' \n') ]] || fail "$case: something was drawn"
fi
grep -q "$want" "$E2E_STDERR" || fail "$case: stderr is: $(cat "$E2E_STDERR")"
[[ $(wc -l <"$E2E_STDERR") == 1 ]] || fail "$case: more than one line: $(cat "$E2E_STDERR")"
