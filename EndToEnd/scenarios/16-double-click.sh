# A double-click on the badge opens the menu and nothing more: the menu grows from the badge
# and puts Expand under the pointer, and the second click must neither open the studio nor
# make the badge open it from then on. Needs mousepad's scenario first.
paste_into_mousepad "Please look at my patch before lunch."
xdotool key --clearmodifiers ctrl+Home shift+End
wait_lion badge
set -- $(shown_lion)
xdotool mousemove $(($2 + 13)) $(($3 + 13)) click --repeat 2 --delay 250 1
sleep 1  # what the second click does has happened by now
stays_for 1 "the double-click's second click acted on the menu (the lion is $(lion_state))" lion_is menu
settings_file=$XDG_CONFIG_HOME/Quorvel/settings.json
! grep -q '"opensStudioDirectly": *true' "$settings_file" ||
    fail "the double-click made the badge open the studio"
xdotool key Escape
wait_for 10 "Escape did not close the menu" lion_hidden || fail "menu stays"
