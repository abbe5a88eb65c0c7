# The studio in mousepad, after the main road there. Expand on a new selection opens the
# studio on it, not on the text the lion rewrote last; Collapse closes it. Expand again opens
# it with a first rewrite of that selection; Refresh asks the agent again; Replace text closes
# it and writes the draft back into mousepad, recorded in the history.
original="Your release notes are late again."
paste_into_mousepad "$original"
xdotool key --clearmodifiers ctrl+Home shift+End
wait_lion badge
open_menu_from_badge
# Expand is the last row, under an 11-high separator: three tones above it.
click_expand() {
    set -- $(shown_lion)
    xdotool mousemove $(($2 + 100)) $(($3 + 49 + 30 * 3 + 11 + 15)) click 1
}
studio_open() { "$E2E_A11Y" names "$quorvel_pid" 2>/dev/null | grep -q "|Replace text\$"; }
studio_closed() { ! studio_open; }
click_expand
wait_for 30 "the studio did not open" studio_open || fail studio
wait_for 20 "Collapse did not close the studio" sh -c \
    "\"$E2E_A11Y\" press $quorvel_pid Collapse >/dev/null 2>&1; ! \"$E2E_A11Y\" names $quorvel_pid | grep -q '|Replace text\$'" ||
    fail collapse
activate "$mousepad_window"
xdotool key --clearmodifiers ctrl+End ctrl+Home shift+End
wait_lion badge
open_menu_from_badge
runs=$(agent_runs)
click_expand
wait_for 30 "the studio did not open again" studio_open || fail studio
more_runs_than() { [ "$(agent_runs)" -gt "$1" ]; }
wait_for 30 "the studio did not rewrite the selection" more_runs_than "$runs" || fail "studio rewrite"
runs=$(agent_runs)
wait_for 20 "the studio's Refresh did not run" sh -c \
    "\"$E2E_A11Y\" press $quorvel_pid Refresh >/dev/null 2>&1 && [ \$(grep -c '\"draft\"' '$HOME/fake-claude.log') -gt $runs ]" ||
    fail "refresh"
draft=$(/usr/bin/python3 -c 'import json,sys; print(json.loads(open(sys.argv[1]).readlines()[-1])["answer"])' \
    "$HOME/fake-claude.log")
studio_window=$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | while read -r w; do
    set -- $(window_box "$w"); [ "$3" -gt 200 ] && echo "$w"; done | tail -n1)
[ -n "$studio_window" ] && picture_with_lion e2e-studio "$studio_window"
# Replace text waits until the rewrite has finished: pressed until the studio closes.
replaced() { "$E2E_A11Y" press "$quorvel_pid" "Replace text" >/dev/null 2>&1; ! studio_open; }
wait_for 30 "Replace text did not close the studio" replaced || fail "replace"
wait_text "pid:$mousepad_pid" "$draft" 30
studio_shown() { [ -n "$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | while read -r w; do
    set -- $(window_box "$w"); [ "$3" -gt 200 ] && echo "$w"; done)" ]; }
studio_gone() { ! studio_shown; }
wait_for 10 "the studio's window stayed on screen after Replace text" studio_gone || fail "studio stays"
wait_for 10 "the history has no entry of the studio's rewrite" history_has "$original" "$draft" ||
    fail "history: $(cat "$(history_file)" 2>/dev/null)"
