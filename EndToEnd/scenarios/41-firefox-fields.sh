# Firefox's address bar and a page's search field: "Stay out of search and address fields" is
# on in the suite's settings, so a selection there shows no badge. The same selection made in
# the page's textarea right after shows it, so the lion is awake throughout.
start_firefox

# The page's search input.
select_field query
stays_for $absence_seconds "a badge showed over the page's search field" lion_hidden

# The address bar: Ctrl+L selects the whole address.
xdotool key --clearmodifiers ctrl+l
stays_for $absence_seconds "a badge showed over the address bar" lion_hidden
xdotool key Escape

select_field area
wait_lion badge
xdotool key Escape
wait_for 10 "Escape did not dismiss the badge" lion_hidden || fail "badge stays"
