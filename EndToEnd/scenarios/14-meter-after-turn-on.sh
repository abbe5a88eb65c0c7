# The tone meter where Quorvel was switched off: mousepad is switched off from the tray menu,
# so a selection there shows no badge; the shortcut asks to turn Quorvel on for it, and once
# the user agrees the menu opens and its gauge measures the selected sentence (a hostile one
# past the heated mark), not "Risk —". Needs mousepad's scenario first.
hostile="You idiots broke the build again, this is absolutely pathetic and I am sick of it!!!"
paste_into_mousepad "$hostile"
# The tray menu ends with "Work in Mousepad", Settings…, Check for Updates… and Quit, about
# 25 pixels apart (its own rows are not on the accessibility bus).
mousepad_switched() {
    /usr/bin/python3 - "$XDG_CONFIG_HOME/Quorvel/settings.json" "$1" <<'PY'
import base64, json, sys
settings = json.load(open(sys.argv[1]))
apps = json.loads(base64.b64decode(settings["appFilter"]["$binary"]))["apps"]
sys.exit(0 if any(a["bundleID"] == "org.xfce.mousepad" and a["isEnabled"] == (sys.argv[2] == "on")
                  for a in apps) else 1)
PY
}
open_tray_menu
menu_height=0
for window in $(xdotool search --onlyvisible --pid "$quorvel_pid" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$HEIGHT" -gt "$menu_height" ] && menu_x=$X menu_y=$Y menu_height=$HEIGHT
done
xdotool mousemove $((menu_x + 60)) $((menu_y + menu_height - 90)) click 1
wait_for 5 "the tray menu's row did not switch mousepad off" mousepad_switched off ||
    fail "switching off"
activate "$mousepad_window"
xdotool key --clearmodifiers ctrl+Home shift+End
stays_for $absence_seconds "a badge showed in mousepad switched off" lion_hidden
xdotool key --clearmodifiers ctrl+shift+t
pressed() { "$E2E_A11Y" press "$quorvel_pid" "$1" >/dev/null 2>&1; }
wait_for 20 "the shortcut did not offer to turn Quorvel on" pressed "Turn On for Mousepad" ||
    fail "no alert"
wait_lion menu
mousepad_switched on || fail "mousepad is still switched off"
park_pointer
gauge=$(gauge_settled)
[ "$gauge" -ge $heated_percent ] || fail "the gauge reads $gauge % for \"$hostile\""
xdotool key Escape
wait_for 10 "Escape did not close the menu" lion_hidden || fail "menu stays"
