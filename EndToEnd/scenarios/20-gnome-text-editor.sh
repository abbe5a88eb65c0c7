# gnome-text-editor (GTK 4): the selection is replaced in place.
original="The build is broken again and nobody cares."
rewritten="The build is failing again; could we look at it together?"
printf '%s\n' "$original" >"$E2E_WORK/build.txt"
start_app gte build.txt gnome-text-editor --standalone "$E2E_WORK/build.txt"
wait_text "pid:$gte_pid" "$original" 30
xdotool key --clearmodifiers ctrl+Home shift+End
rewrite_selection "pid:$gte_pid" "$original" "$rewritten"
