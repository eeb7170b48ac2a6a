#!/usr/bin/env bash
# How the program behaves as a terminal program: keys typed while the terminal is too small
# are dropped, not kept for later, and Ctrl+C still ends it there.
binary=$(realpath "$1")
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

e2e_start "$binary" "$root/samples"
wait_menu
e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
wait_for "Please enlarge the terminal to 80x25"
# Delete One File, then a stray answer: none of it may reach the hidden screen.
type_text "OY"
sleep 0.5
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
wait_menu
sleep 0.3
expect_at 11 40 " "
expect_at 1 33 "QUARVEL v1.1"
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
echo "terminal manners: ok"
