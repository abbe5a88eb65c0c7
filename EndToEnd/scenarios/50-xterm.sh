# xterm: a terminal never receives a synthesized keystroke (Ctrl+C, Ctrl+V or Ctrl+Z would
# signal its processes). The shell in it prints a line to select, then records every byte that
# reaches it in raw mode; after a selection, the shortcut and a tone pick that file is empty.
keys=$E2E_WORK/terminal-keys
start_app xterm e2e-terminal xterm -title e2e-terminal -geometry 80x10+100+100 -e sh -c \
    "echo 'Select these words in the terminal'; stty raw -echo; : >'$keys'; exec cat >>'$keys'"
wait_for 20 "the terminal's shell did not start" test -e "$keys" || fail xterm
eval "$(xdotool getwindowgeometry --shell "$app_window" | sed 's/^/TERM_/')"
# A triple click selects the first line (xterm's default font is 6 by 13 pixels).
xdotool mousemove $((TERM_X + 30)) $((TERM_Y + 8)) click --repeat 3 --delay 80 1
xdotool key --clearmodifiers ctrl+shift+t
menu_open() { lion_is menu; }
if wait_for 5 "" menu_open 2>/dev/null; then
    click_menu_row 0
    settled() { ! lion_is badge && ! lion_is menu; }
    wait_for 30 "the lion kept working in xterm" settled || fail "lion busy"
    echo "   the shortcut opened the menu; after the pick the lion shows: $(lion_state)"
else
    echo "   the shortcut opened no menu over xterm"
fi
stays_for $absence_seconds "xterm received a keystroke" test ! -s "$keys"
kill -0 "$xterm_pid" 2>/dev/null || fail "xterm ended"
xdotool key Escape
wait_for 10 "the lion did not hide" lion_hidden || fail "lion stays"
