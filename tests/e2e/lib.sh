# Helpers for end-to-end tests: the real binary in a detached tmux session of 80x25.
# A test sources this file, calls e2e_start, then drives it with send/type_text/wait_for.
# shellcheck shell=bash

set -euo pipefail

if ! command -v tmux >/dev/null 2>&1; then
    if [[ -n ${CI:-} ]]; then
        echo "FAIL: tmux is not installed (test.sh installs it)" >&2
        exit 1
    fi
    echo "SKIP: tmux is not installed"
    exit 0
fi

e2e_name=$(basename "${BASH_SOURCE[1]:-e2e}" .sh)
E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-e2e.XXXXXX")
E2E_DIR=$E2E_ROOT/data          # the program's data directory; tests check files here
E2E_STDERR=$E2E_ROOT/stderr.log # the program's standard error (sanitizer reports land here)
E2E_SOCKET=quarvel-$e2e_name-$$-$RANDOM
E2E_SESSION=quarvel
E2E_TIMEOUT=${E2E_TIMEOUT:-10}
mkdir -p "$E2E_DIR"
: >"$E2E_STDERR"
# The program's log stays in the test's root too.
export XDG_STATE_HOME=$E2E_ROOT/state
E2E_LOG=$XDG_STATE_HOME/quarvel/quarvel.log

# The program's own folders (the backups, the collection it looks for when the current
# folder holds none) lie in the test's root, never in the home folder of whoever runs it.
export XDG_DATA_HOME=$E2E_ROOT/xdg-data
E2E_BACKUPS=$XDG_DATA_HOME/quarvel-backups
unset QUARVEL_DATA QUARVEL_BACKUPS

# Status bar off so the pane is the whole 80x25; no escape-time so Escape reaches the
# program at once; the pane stays after the program ends so its last screen can be read.
{
    echo 'set -g status off'
    echo 'set -s escape-time 0'
    echo 'set -g remain-on-exit on'
    echo 'set -g history-limit 0'
    if infocmp tmux-256color >/dev/null 2>&1; then
        echo 'set -g default-terminal tmux-256color'
    fi
} >"$E2E_ROOT/tmux.conf"

e2e_tmux() { tmux -u -L "$E2E_SOCKET" -f "$E2E_ROOT/tmux.conf" "$@"; }

# The whole screen as 25 lines of text (trailing blanks of a line dropped).
screen() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }

# Row N of the screen, counted from 1 like the program's rows.
screen_row() {
    local n=$1
    screen | sed -n "${n}p"
}

# Prints the screen and the program's standard error, then fails the test.
fail() {
    echo "FAIL: $*" >&2
    echo "---- screen ----" >&2
    screen >&2 || true
    echo "----------------" >&2
    if [[ -s $E2E_STDERR ]]; then
        echo "---- stderr ----" >&2
        cat "$E2E_STDERR" >&2
    fi
    exit 1
}

# e2e_start BINARY [FIXTURE_DIR [ARG...]]: copies the fixture's files (none for an empty
# FIXTURE_DIR) into a fresh data directory and starts the binary there with the ARGs.
# Exported variables (QUARVEL_PRINTER, ...) reach the program; E2E_TERM sets its TERM and
# E2E_STDOUT_PIPE=1 sends its standard output through a pipe instead of the terminal.
e2e_start() {
    local binary fixture=${2:-}
    binary=$(realpath "$1")
    shift $(($# < 2 ? $# : 2))
    [[ -x $binary ]] || fail "not an executable: $1"
    if [[ -n $fixture ]]; then
        [[ -d $fixture ]] || fail "no fixture folder: $fixture"
        cp -R "$fixture"/. "$E2E_DIR"/
    fi
    {
        printf 'binary=%q\n' "$binary"
        printf 'data=%q\n' "$E2E_DIR"
        printf 'stderr_log=%q\n' "$E2E_STDERR"
        printf 'status_file=%q\n' "$E2E_ROOT/exit_status"
        printf 'locale=%q\n' "${E2E_LOCALE:-C.UTF-8}"
        printf 'term=%q\n' "${E2E_TERM:-}"
        printf 'pipe_out=%q\n' "${E2E_STDOUT_PIPE:-}"
        if (($# > 0)); then printf 'args=(%s)\n' "$(printf '%q ' "$@")"; else echo 'args=()'; fi
        # tmux does not always learn a dead pane's exit status, so the launcher keeps it.
        cat <<'EOF'
cd "$data" || exit 1
export LC_ALL=$locale
[[ -n $term ]] && export TERM=$term
if [[ -n $pipe_out ]]; then
    "$binary" "${args[@]}" 2>>"$stderr_log" | cat
    status=${PIPESTATUS[0]}
else
    "$binary" "${args[@]}" 2>>"$stderr_log"
    status=$?
fi
echo "$status" >"$status_file.tmp" && mv "$status_file.tmp" "$status_file"
exit "$status"
EOF
    } >"$E2E_ROOT/launch.sh"
    e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 "bash $E2E_ROOT/launch.sh"
}

# send KEY...: tmux key names or characters, e.g. send P, send Enter, send Escape BTab.
send() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

# type_text TEXT: the text as typed, each character literally (no key names).
type_text() { e2e_tmux send-keys -t "$E2E_SESSION" -l -- "$1"; }

# wait_for TEXT [TIMEOUT]: waits until TEXT appears anywhere on the screen.
wait_for() {
    local text=$1 timeout=${2:-$E2E_TIMEOUT} tries
    tries=$((timeout * 10))
    while ((tries-- > 0)); do
        [[ $(screen) == *"$text"* ]] && return 0
        sleep 0.1
    done
    fail "timed out after ${timeout}s waiting for: $text"
}

# wait_gone TEXT [TIMEOUT]: waits until TEXT is no longer on the screen.
wait_gone() {
    local text=$1 timeout=${2:-$E2E_TIMEOUT} tries
    tries=$((timeout * 10))
    while ((tries-- > 0)); do
        [[ $(screen) != *"$text"* ]] && return 0
        sleep 0.1
    done
    fail "timed out after ${timeout}s waiting for this to go: $text"
}

# expect_row N TEXT: row N holds TEXT (anywhere in the row).
expect_row() {
    local row
    row=$(screen_row "$1")
    [[ $row == *"$2"* ]] || fail "row $1 is '$row', expected it to hold '$2'"
}

# wait_exit [TIMEOUT]: waits for the program to end and prints its exit status (128 + the
# signal number when a signal ended it).
wait_exit() {
    local timeout=${1:-$E2E_TIMEOUT} tries
    tries=$((timeout * 10))
    while ((tries-- > 0)); do
        if [[ -s $E2E_ROOT/exit_status ]]; then
            cat "$E2E_ROOT/exit_status"
            return 0
        fi
        sleep 0.1
    done
    fail "the program did not end within ${timeout}s"
}

# Runs at the end of every test: ends the session, and fails the test when the program
# left a sanitizer report, even if every screen looked right.
e2e_cleanup() {
    local status=$?
    e2e_tmux kill-server >/dev/null 2>&1 || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
    if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$E2E_STDERR" 2>/dev/null; then
        echo "FAIL: sanitizer report from the program:" >&2
        cat "$E2E_STDERR" >&2
        status=1
    fi
    if [[ -n ${E2E_KEEP:-} ]]; then
        echo "kept: $E2E_ROOT" >&2
    else
        rm -rf "$E2E_ROOT"
    fi
    exit "$status"
}
trap e2e_cleanup EXIT

# ---- Positions, answers and the files a function leaves ----

# The text of row N from column COL, LEN characters long (columns counted from 1).
screen_at() {
    local LC_ALL=C.UTF-8 row
    # The capture drops trailing blanks; put them back so a text may end in blanks.
    row="$(screen_row "$1")$(printf '%80s' '')"
    printf '%s' "${row:$(($2 - 1)):$3}"
}

# expect_at ROW COL TEXT: TEXT stands at row ROW from column COL.
expect_at() {
    local LC_ALL=C.UTF-8 seen
    seen=$(screen_at "$1" "$2" "${#3}")
    [[ $seen == "$3" ]] || fail "row $1 column $2 holds '$seen', expected '$3'"
}

# wait_at ROW COL TEXT [TIMEOUT]: waits until TEXT stands at row ROW from column COL.
wait_at() {
    local LC_ALL=C.UTF-8 timeout=${4:-$E2E_TIMEOUT} tries
    tries=$((timeout * 10))
    while ((tries-- > 0)); do
        [[ $(screen_at "$1" "$2" "${#3}") == "$3" ]] && return 0
        sleep 0.1
    done
    fail "timed out after ${timeout}s waiting for '$3' at row $1 column $2"
}

# answer TEXT: types a line and ends it with Enter.
answer() {
    type_text "$1"
    send Enter
}

# wait_menu: the main menu is drawn again, with its clock running.
wait_menu() {
    wait_at 1 33 "QUARVEL v1.1"
    wait_at 23 12 " BRANTOS  - COIN INVENTORY PROGRAM "
    wait_at 22 37 "  -  "
}

# The records of a data file, one per line, fields joined by "|" (see records.py):
# records master FILE, records coins FILE; FILE is taken in the data directory.
records() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/records.py" "$1" "$E2E_DIR/$2" ||
        fail "cannot decode $2"
}

# expect_file_size NAME BYTES: a file of the data directory is BYTES long.
expect_file_size() {
    local size
    [[ -e $E2E_DIR/$1 ]] || fail "$1 is missing"
    size=$(stat -c %s "$E2E_DIR/$1")
    [[ $size == "$2" ]] || fail "$1 is $size bytes, expected $2"
}

# expect_same ACTUAL EXPECTED WHAT: two texts are equal, or the test fails with a diff.
expect_same() {
    if [[ $1 != "$2" ]]; then
        diff <(printf '%s\n' "$2") <(printf '%s\n' "$1") >&2 || true
        fail "$3 differs from what was expected (diff: expected < > seen)"
    fi
}

# The printer: QUARVEL_PRINTER points into the test's root, so every line the program
# prints lands in E2E_PRINTER (one text line per printer line).
E2E_PRINTER=$E2E_ROOT/printer.txt
export QUARVEL_PRINTER=$E2E_PRINTER

# printed_line N: line N of the printout, counted from 1.
printed_line() { sed -n "${1}p" "$E2E_PRINTER" 2>/dev/null; }

# expect_printed N COL TEXT: TEXT stands on printer line N from column COL.
expect_printed() {
    local LC_ALL=C.UTF-8 line
    line="$(printed_line "$1")$(printf '%80s' '')"
    [[ ${line:$(($2 - 1)):${#3}} == "$3" ]] ||
        fail "printer line $1 is '$(printed_line "$1")', expected '$3' at column $2"
}

# wait_printed LINES: waits until the printout holds LINES lines (the program writes them
# as it goes, so a test first waits for the whole printout).
wait_printed() {
    local tries=$((E2E_TIMEOUT * 10)) n=0
    while ((tries-- > 0)); do
        n=$(wc -l <"$E2E_PRINTER" 2>/dev/null || echo 0)
        ((n >= $1)) && break
        sleep 0.1
    done
    ((n == $1)) || fail "the printout has $n lines, expected $1"
}
