# The tone meter: the menu's gauge fills past the heated mark for a hostile sentence, pasted
# into mousepad after the main road, and further than for the main road's curt sentence.
hostile="You idiots broke the build again, this is absolutely pathetic and I am sick of it!!!"
paste_into_mousepad "$hostile"
xdotool key --clearmodifiers ctrl+Home shift+End
wait_lion badge
open_menu_from_badge
park_pointer
gauge=$(gauge_settled)
[ "$gauge" -ge $heated_percent ] || fail "the gauge reads $gauge % for \"$hostile\""
# Against the main road's curt sentence, when that ran first.
[ -z "${curt_gauge:-}" ] || [ "$gauge" -gt "$curt_gauge" ] ||
    fail "the hostile sentence reads $gauge %, no more than the curt one ($curt_gauge %)"
picture_with_lion e2e-gauge-heated "$mousepad_window"
xdotool key Escape
wait_for 10 "Escape did not close the menu" lion_hidden || fail "menu stays"
