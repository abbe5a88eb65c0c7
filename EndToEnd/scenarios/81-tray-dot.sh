# The tray icon's orange dot follows the engine without the tray menu being opened: switching
# Settings › Provider to the OpenAI API with no key stored shows it, switching back to the
# signed-in agent takes it away.
if quorvel_ended; then start_quorvel; fi  # the quit scenario ended it

# The dot's orange pixels in the embedded icon (the mark itself is grey, white and black).
dot_pixels() {
    set -- $(window_box "$(icon_window)")
    "$E2E_PROBE" count 255 149 0 40 "$1" "$2" "$3" "$4"
}
dot_shown() { [ "$(dot_pixels)" -gt 0 ]; }
no_dot() { [ "$(dot_pixels)" -eq 0 ]; }
listed() { "$E2E_A11Y" names "$quorvel_pid" 2>/dev/null | grep -q "|$1\$"; }

# A second start opens the running one's settings.
"$E2E_QUORVEL" >>"$E2E_WORK/quorvel.log" 2>&1
wait_for 30 "the settings window did not open" has_window "$quorvel_pid" "Quorvel Settings" ||
    fail "settings"
settings_window=$(window_of "$quorvel_pid" "Quorvel Settings")
activate "$settings_window"
wait_for 20 "no Provider section in the sidebar" listed Provider || fail "sidebar"
set -- $("$E2E_A11Y" center "$quorvel_pid" Provider)
xdotool mousemove "$1" "$2" click 1
wait_for 20 "the Provider pane is not shown" listed "Rewrite with" || fail "provider pane"

# "Rewrite with": its combo box is named by its current entry. The popup opens on that entry;
# the OpenAI API is the entry above the agent's.
pick_engine() {
    wait_for 20 "no engine entry \"$1\"" listed "$1" || fail "engine combo"
    set -- "$1" "$2" $("$E2E_A11Y" center "$quorvel_pid" "$1")
    xdotool mousemove "$3" "$4" click 1
    sleep 0.5  # the popup opens
    xdotool key "$2" Return
}
no_dot || fail "a dot before any change ($(dot_pixels) orange pixels)"
pick_engine "Claude Code" Up
wait_for 20 "the engine did not become the OpenAI API" listed "No OpenAI key yet, so rewrites can't run." ||
    fail "engine change"
wait_for 10 "the dot did not appear after the engine changed to an API without a key" dot_shown ||
    fail "no dot"
pick_engine "OpenAI API" Down
wait_for 10 "the dot stayed after the engine changed back to the signed-in agent" no_dot ||
    fail "dot stays ($(dot_pixels) orange pixels)"
