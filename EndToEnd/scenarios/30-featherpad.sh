# featherpad (Qt 5): the selection is replaced in place.
original="Your patch is wrong, fix it today."
rewritten="Your patch needs one more fix; could you look at it today?"
printf '%s\n' "$original" >"$E2E_WORK/patch.txt"
start_app featherpad patch.txt featherpad "$E2E_WORK/patch.txt"
wait_text "pid:$featherpad_pid" "$original" 30
xdotool key --clearmodifiers ctrl+Home shift+End
wait_lion badge
badge_beside_selection "pid:$featherpad_pid"
rewrite_selection "pid:$featherpad_pid" "$original" "$rewritten"
