# gnome-text-editor (GTK 4): the selection is replaced in place. GTK 4.8 gives no usable
# screen extents of text, so the badge sits by the pointer, which the user left on the line.
original="The build is broken again and nobody cares."
rewritten="The build is failing again; could we look at it together?"
printf '%s\n' "$original" >"$E2E_WORK/build.txt"
start_app gte build.txt gnome-text-editor --standalone "$E2E_WORK/build.txt"
wait_text "pid:$gte_pid" "$original" 30
eval "$(xdotool getwindowgeometry --shell "$app_window")"
xdotool mousemove $((X + 200)) $((Y + 60))
xdotool key --clearmodifiers ctrl+Home shift+End
wait_lion badge
badge_beside_pointer
rewrite_selection "pid:$gte_pid" "$original" "$rewritten"
