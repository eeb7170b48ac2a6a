#!/usr/bin/env bash
# The edges of two terminal manners, each case in a fresh terminal: a terminal too small in
# one direction only (narrow but tall enough, or wide but too short) gets the notice like
# one too small in both; NO_COLOR set but empty leaves the colours on.
binary=$(realpath "$1")
if [[ -z ${2:-} ]]; then
    for case in narrow short empty-no-color; do
        bash "$0" "$binary" "$case" || exit 1
    done
    echo "terminal edges: ok"
    exit 0
fi
case=$2
[[ $case == empty-no-color ]] && export NO_COLOR=
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

screen_styled() { e2e_tmux capture-pane -p -e -t "$E2E_SESSION"; }

quit() {
    send Q
    wait_for "[ QUIT ]"
    send Tab Enter
    status=$(wait_exit)
    [[ $status == 0 ]] || fail "$case: exit status $status"
}

# too_small COLUMNS ROWS: the notice at that size, keys dropped meanwhile, and the menu
# back whole at 80x25.
too_small() {
    e2e_tmux resize-window -t "$E2E_SESSION" -x "$1" -y "$2"
    wait_for "Please enlarge the terminal to 80x25"
    screen | grep -q "QUARVEL v1.1" && fail "$1x$2: the menu still shows beside the notice"
    type_text "F"
    # Time for the key to be read (and dropped) before the terminal grows again.
    sleep 0.5
    e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
    wait_menu
    sleep 0.3
    screen | grep -q "PRINT FILE LIST" && fail "$1x$2: a key typed at the notice was taken"
    expect_at 5 15 " Print coin files     "
}

e2e_start "$binary" "$root/samples"
wait_menu
case $case in
    narrow)
        too_small 79 40
        quit
        ;;
    short)
        too_small 120 24
        quit
        ;;
    empty-no-color)
        send Q
        wait_for "[ QUIT ]"
        # An empty NO_COLOR asks for nothing: the colours are sent as without it.
        screen_styled | grep -qE $'\033\\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38;5;[0-9]+|48;5;[0-9]+)(;[0-9;]*)?m' ||
            fail "no colours were sent with NO_COLOR set but empty"
        send Tab Enter
        status=$(wait_exit)
        [[ $status == 0 ]] || fail "exit status $status"
        ;;
esac
