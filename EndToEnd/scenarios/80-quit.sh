# Quit Quorvel from the tray menu: the process ends at once and exactly one notice is posted
# (earlier scenarios may have posted others, such as a recent row's "Rewrite copied").
notices_before=$(wc -l <"$E2E_WORK/notices")
open_tray_menu
xdotool key Up Return  # from no active entry, Up selects the last one: "Quit Quorvel"
wait_for 20 "quorvel did not end" quorvel_ended || fail "quit"
wait "$quorvel_pid" || fail "quorvel exit status $?"
quit_notices=$(tail -n +$((notices_before + 1)) "$E2E_WORK/notices")
[ "$(printf '%s\n' "$quit_notices" | grep -c .)" -eq 1 ] || fail "notices at quit: $quit_notices"
[ "$quit_notices" = "Quorvel is off|The rewrite shortcut and the lion won't appear until you open Quorvel again." ] ||
    fail "notice text: $quit_notices"
