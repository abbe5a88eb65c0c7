# The tone meter: the menu's gauge reads heated (its red end filled) for a hostile sentence,
# typed into mousepad after the main road.
hostile="You idiots broke the build again, this is absolutely pathetic and I am sick of it!!!"
activate "$mousepad_window"
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 2 "$hostile"
wait_text "pid:$mousepad_pid" "$hostile"
xdotool key --clearmodifiers ctrl+Home shift+End
wait_lion badge
click_badge
wait_lion menu
park_pointer
heated() { [ "$(gauge_red_pixels)" -gt 20 ]; }
wait_for 10 "the gauge did not read heated" heated || fail "red pixels: $(gauge_red_pixels)"
picture_around_lion e2e-gauge-heated
xdotool key Escape
wait_for 10 "Escape did not close the menu" lion_hidden || fail "menu stays"
