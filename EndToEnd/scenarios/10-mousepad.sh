# The main road in mousepad (GTK 3): a selection shows the badge beside it; the badge opens the
# menu with the tone meter's reading; the first tone replaces the selection with the agent's
# rewrite while the working ring turns; the rewrite is in the history file and the tray menu's
# recent rows; the editor's own undo brings the original back.
original="Send me the report by noon or we have a problem."
rewritten="Could you send me the report by noon? That would help a lot."
printf '%s\n' "$original" >"$E2E_WORK/notes.txt"
start_app mousepad notes.txt mousepad "$E2E_WORK/notes.txt"
mousepad_window=$app_window
wait_text "pid:$mousepad_pid" "$original" 30

xdotool key --clearmodifiers ctrl+Home shift+End
wait_lion badge
badge_beside_selection "pid:$mousepad_pid"
picture_with_lion e2e-badge "$mousepad_window"

# The agent takes its time, so that the working ring shows (long enough for its picture).
[ "${E2E_WRITE_IMAGES:-0}" = 1 ] && echo 4 >"$HOME/fake-claude-delay" || echo 1.5 >"$HOME/fake-claude-delay"
open_menu_from_badge
park_pointer
curt_gauge=$(gauge_settled)  # read again by the tone meter's scenario
picture_with_lion e2e-menu "$mousepad_window"
click_menu_row 0
working_or_done() { lion_is badge || text_is "pid:$mousepad_pid" "$rewritten"; }
wait_for 30 "the lion showed no working ring" working_or_done || fail "no working ring"
lion_is badge && picture_with_lion e2e-working "$mousepad_window"
wait_text "pid:$mousepad_pid" "$rewritten" 30
rm -f "$HOME/fake-claude-delay"
wait_for 10 "the lion did not hide after the rewrite" lion_hidden || fail "lion stays"
wait_for 10 "the history has no entry of the rewrite" history_has "$original" "$rewritten" ||
    fail "history: $(cat "$(history_file)" 2>/dev/null)"

# The tray menu's first recent row copies its rewrite.
open_tray_menu
picture_tray_menu e2e-tray-recent
xdotool key Down Return
wait_for 10 "the recent row did not copy the rewrite" clipboard_is "$rewritten" ||
    fail "clipboard holds \"$(clipboard)\""

# The replacement was a delete and an insert: up to two undo steps in GTK.
activate "$mousepad_window"
undo_until "pid:$mousepad_pid" "$original"
