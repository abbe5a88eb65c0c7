# Quit Quorvel from the tray menu: the process ends at once and exactly one notice is posted.
open_tray_menu
xdotool key Up Return  # from no active entry, Up selects the last one: "Quit Quorvel"
wait_for 20 "quorvel did not end" quorvel_ended || fail "quit"
wait "$quorvel_pid" || fail "quorvel exit status $?"
[ "$(wc -l <"$E2E_WORK/notices")" -eq 1 ] || fail "notices: $(cat "$E2E_WORK/notices")"
grep -q "^Quorvel is off|The rewrite shortcut and the lion won't appear until you open Quorvel again.\$" \
    "$E2E_WORK/notices" || fail "notice text: $(cat "$E2E_WORK/notices")"
