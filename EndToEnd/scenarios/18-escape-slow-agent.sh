# A slow agent. Escape while the lion works cancels the rewrite: the agent's process ends at
# once, and with the caret moved to the end afterwards nothing lands there when the agent would
# have answered, and nothing is recorded. Without Escape, a rewrite whose selection is gone
# by the time it arrives goes to the clipboard with its receipt, not to the caret. Needs
# mousepad's scenario first.
original="Send the report by noon, thanks"
late="Kindly: $original"
paste_into_mousepad "$original"
agent_children() { ps --ppid "$quorvel_pid" -o args= 2>/dev/null | grep -c fake-claude; }
agent_started() { [ "$(agent_runs)" -gt "$1" ] && [ "$(agent_children)" -gt 0 ]; }
agent_ended() { [ "$(agent_children)" -eq 0 ]; }
# Picks the first tone on the selected line and waits until the agent runs.
rewrite_slowly() {
    echo "$1" >"$HOME/fake-claude-delay"
    xdotool key --clearmodifiers ctrl+Home shift+End
    wait_lion badge
    open_menu_from_badge
    runs=$(agent_runs)
    click_menu_row 0
    wait_for 20 "the agent did not start" agent_started "$runs" || fail "no agent"
    lion_is badge || fail "the lion shows no working ring (it is $(lion_state))"
}

# The agent would take 20 s: ending within seconds of Escape, it was ended by it.
rewrite_slowly 20
xdotool key Escape
wait_for 5 "Escape did not hide the working lion" lion_hidden || fail "lion stays"
wait_for 3 "the agent still ran after Escape" agent_ended || fail "$(ps --ppid "$quorvel_pid" -o pid=,args=)"
xdotool key --clearmodifiers ctrl+End
sleep 1
text_is "pid:$mousepad_pid" "$original" || fail "mousepad reads \"$(text_of "pid:$mousepad_pid")\""
! history_has "$original" "$late" || fail "the cancelled rewrite is in the history"

rewrite_slowly 2
xdotool key --clearmodifiers ctrl+End
wait_lion pane 20
wait_for 5 "the rewrite is not on the clipboard" clipboard_is "$late" ||
    fail "clipboard holds \"$(clipboard)\""
text_is "pid:$mousepad_pid" "$original" || fail "mousepad reads \"$(text_of "pid:$mousepad_pid")\""
rm -f "$HOME/fake-claude-delay"
xdotool key Escape
wait_for 10 "Escape did not dismiss the receipt" lion_hidden || fail "receipt stays"
