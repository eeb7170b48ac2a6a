#!/usr/bin/env bash
# How the program behaves as a terminal program, each case in a fresh terminal: keys typed
# while the terminal is too small are dropped and Ctrl+C still ends it; Ctrl+L redraws a
# spoilt screen; mouse reporting is on only while a box with buttons shows; NO_COLOR keeps
# the highlights by reverse video; a locale that is not UTF-8 gets the terminal's own lines.
binary=$(realpath "$1")
if [[ -z ${2:-} ]]; then
    for case in small redraw-mouse no-color locale; do
        bash "$0" "$binary" "$case" || exit 1
    done
    echo "terminal manners: ok"
    exit 0
fi
case=$2
[[ $case == no-color ]] && export NO_COLOR=1
[[ $case == locale ]] && export E2E_LOCALE=C
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

# The screen with its attributes as escape sequences.
screen_styled() { e2e_tmux capture-pane -p -e -t "$E2E_SESSION"; }
pane_flag() { e2e_tmux display-message -p -t "$E2E_SESSION" "#{$1}"; }

quit() {
    send Q
    wait_for "[ QUIT ]"
    send Tab Enter
    status=$(wait_exit)
    [[ $status == 0 ]] || fail "$case: exit status $status"
}

e2e_start "$binary" "$root/samples"
wait_menu
case $case in
    small)
        e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
        wait_for "Please enlarge the terminal to 80x25"
        # Delete One File, then a stray answer: none of it may reach the hidden screen.
        type_text "OY"
        sleep 0.5
        e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
        wait_menu
        sleep 0.3
        expect_at 11 40 " "
        # The keys were dropped, not queued: the menu still takes a key.
        send F
        wait_at 1 32 "PRINT FILE LIST"
        send Escape
        wait_menu
        e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
        wait_for "Please enlarge the terminal to 80x25"
        send C-c
        status=$(wait_exit)
        [[ $status == 130 ]] || fail "Ctrl+C at the notice: exit status $status"
        ;;
    redraw-mouse)
        [[ $(pane_flag mouse_any_flag) == 0 ]] || fail "mouse reporting is on at the menu"
        # Something else writes over the screen; Ctrl+L brings the menu back whole.
        printf '\033[5;10HSPOILT BY ANOTHER PROGRAM' >"$(pane_flag pane_tty)"
        wait_for "SPOILT BY ANOTHER PROGRAM"
        send C-l
        wait_gone "SPOILT BY ANOTHER PROGRAM"
        expect_at 5 15 " Print coin files     "
        expect_at 11 40 " "
        # Ctrl+L in line input is not typed.
        send F
        wait_for "[ SCREEN ]"
        [[ $(pane_flag mouse_any_flag) == 1 ]] || fail "mouse reporting is off in a box"
        send Escape
        wait_menu
        [[ $(pane_flag mouse_any_flag) == 0 ]] || fail "mouse reporting stayed on after the box"
        quit
        ;;
    no-color)
        # The Change Coin Data pointer: its five marks in reverse video, and only those.
        send E
        wait_for "FACE VALUE OF DESIRED SERIES"
        answer 1
        wait_for "ENTER ITEM NUMBER OF DESIRED FILE"
        answer 1
        wait_for "ENTER = NEXT SCREEN"
        send c
        wait_for "MOVE POINTER TO THE ITEM TO BE CHANGED"
        # Each stretch of reverse video on the pointer row, as the text it covers.
        esc=$'\033' reversed=$'\033''\[([0-9;]*;)?7(;[0-9;]*)?m'
        stretches() {
            screen_styled | sed -n "${1}p" | sed -e "s/$esc\\[39m//g" -e "s/$esc\\[49m//g" |
                { grep -oE "${reversed}[^${esc}]*" || true; } | sed -E 's/^.*m//' | paste -sd ' ' -
        }
        marks=$(stretches 4)
        [[ $marks == '> > > > <' ]] || fail "the pointer row's reverse video covers '$marks'"
        [[ -z $(stretches 5) ]] || fail "the row under the pointer is in reverse video"
        send Down
        for _ in $(seq 50); do
            [[ -n $(stretches 5) ]] && break
            sleep 0.1
        done
        [[ $(stretches 5) == '> > > > <' && -z $(stretches 4) ]] ||
            fail "after Down: row 4 '$(stretches 4)', row 5 '$(stretches 5)'"
        send '?'
        wait_menu
        send Q
        wait_for "[ QUIT ]"
        styled=$(screen_styled)
        # No colour at all, foreground or background, 8, 16 or 256 of them.
        if grep -qE $'\033\\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38;5;[0-9]+|48;5;[0-9]+)(;[0-9;]*)?m' <<<"$styled"; then
            fail "colours were sent: $(grep -oE $'\033\\[[0-9;]*m' <<<"$styled" | sort -u | tr '\n\033' ' E')"
        fi
        # The box and its other button in reverse video, the chosen one not (the default
        # colours that tmux writes after each change of attributes are left out).
        styled=$(sed -e $'s/\033\\[39m//g' -e $'s/\033\\[49m//g' <<<"$styled")
        grep -qE $'\033\\[([0-9;]*;)?7(;[0-9;]*)?m[^\033]*\\[ QUIT \\]' <<<"$styled" ||
            fail "the QUIT button is not in reverse video"
        grep -qE $'\033\\[([0-9;]*;)?7(;[0-9;]*)?m[^\033]*\\[ CONTINUE \\]' <<<"$styled" &&
            fail "the chosen button is in reverse video like the others"
        send Tab Enter
        status=$(wait_exit)
        [[ $status == 0 ]] || fail "exit status $status"
        ;;
    locale)
        # The frame at its places, in the terminal's alternate (line-drawing) characters:
        # the pane keeps them as the letters of that set, shifted out with SO and SI.
        expect_at 2 5 "l"
        expect_at 2 6 "qqqqq"
        expect_at 2 75 "k"
        expect_at 20 5 "m"
        expect_at 20 75 "j"
        expect_at 10 5 "x x"
        expect_at 5 15 " Print coin files     "
        expect_at 5 45 " Sort One File         "
        e2e_tmux capture-pane -p -e -t "$E2E_SESSION" | sed -n 2p | grep -q $'\016lqqq' ||
            fail "the frame is not drawn in the terminal's line characters"
        screen | grep -q "═\|║" && fail "UTF-8 double lines were sent to a terminal that is not UTF-8"
        quit
        ;;
esac
