# xterm: a terminal never receives a synthesized keystroke (Ctrl+C, Ctrl+V or Ctrl+Z would
# signal its processes). The shell in it prints a line to select, then records every byte that
# reaches it in raw mode. After a selection, the shortcut and a tone pick that file is still
# empty: with no accessibility text and no copy keystroke there is nothing to read, the agent
# is not run and the lion answers with a receipt.
keys=$E2E_WORK/terminal-keys
runs=$(agent_runs)
start_app xterm e2e-terminal xterm -title e2e-terminal -geometry 80x10+100+100 -e sh -c \
    "echo 'Select these words in the terminal'; stty raw -echo; : >'$keys'; exec cat >>'$keys'"
wait_for 20 "the terminal's shell did not start" test -e "$keys" || fail xterm
set -- $(window_box "$app_window")
# A triple click selects the first line (xterm's default font is 6 by 13 pixels).
xdotool mousemove $(($1 + 30)) $(($2 + 6)) click --repeat 3 --delay 80 1
xdotool key --clearmodifiers ctrl+shift+t
wait_lion menu
click_menu_row 0
wait_lion pane 30
stays_for $absence_seconds "xterm received a keystroke" test ! -s "$keys"
[ "$(agent_runs)" = "$runs" ] || fail "the agent was run for the terminal"
kill -0 "$xterm_pid" 2>/dev/null || fail "xterm ended"
xdotool key Escape
wait_for 10 "the lion did not hide" lion_hidden || fail "lion stays"
