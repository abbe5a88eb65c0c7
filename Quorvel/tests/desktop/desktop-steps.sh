#!/bin/sh
# The steps of run-desktop-test.sh, inside the private D-Bus session.
set -eu
. "$QUORVEL_DESKTOP_LIB"
pids=
stop_all() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $pids; do wait "$pid" 2>/dev/null || true; done
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
log=$QUORVEL_WORK/quorvel.log

enable_accessibility_bus
printf '%s' test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1
openbox >"$QUORVEL_WORK/openbox.log" 2>&1 &
pids="$pids $!"
wait_for_window_manager
trayer --edge top --align right --widthtype request --height 24 --SetDockType true >"$QUORVEL_WORK/trayer.log" 2>&1 &
pids="$pids $!"
wait_for 30 "trayer did not take the tray selection" sh -c 'xprop -root 2>/dev/null >/dev/null; xdotool search --class trayer >/dev/null 2>&1'
"$QUORVEL_NOTIFY" "$QUORVEL_WORK/notices" &
pids="$pids $!"
wait_for 30 "the notification server did not start" sh -c \
    'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q true'

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ASAN_OPTIONS=detect_leaks=0
step() { echo "== $*"; }

step "start-up with access: the tray icon is embedded and its menu opens"
# One rewrite in the history, for the tray menu's recent row.
rewrite="Could you send it when you have a moment?"
mkdir -p -m 700 "$XDG_DATA_HOME/Quorvel"
printf '[{"id":"0F4E1B6A-2C3D-4E5F-8A9B-0C1D2E3F4A5B","date":787654321.25,"toneID":"softer","original":"Send it now!","rewritten":"%s"}]' \
    "$rewrite" >"$XDG_DATA_HOME/Quorvel/history.json"
chmod 600 "$XDG_DATA_HOME/Quorvel/history.json"
"$QUORVEL_BIN" >"$log" 2>&1 &
quorvel=$!
pids="$pids $quorvel"
# The icon is embedded once a quorvel window sits inside trayer's panel.
icon_window() {
    xwininfo -root -tree 2>/dev/null | awk '/"panel": \("panel" "trayer"\)/ {inside = 1; next}
        inside && /\("quorvel" "Quorvel"\)/ {print $1; exit}'
}
icon_embedded() { [ -n "$(icon_window)" ]; }
wait_for 60 "the tray icon was not embedded" icon_embedded
icon=$(icon_window)
eval "$(xdotool getwindowgeometry --shell "$icon")"
# Qt keeps popup menus off the accessibility bus: the menu's texts and order are checked by the
# builder's tests; here the menu opens on a click and is driven by the keyboard.
visible_windows() { xdotool search --onlyvisible --pid "$quorvel" 2>/dev/null | wc -l; }
# A right click that comes right after a menu closed is sometimes not taken (the closing menu's
# pointer grab may still be held): a click that opens nothing is made again, at most three times.
menu_opened() { [ "$(visible_windows)" -gt "$before" ]; }
open_menu() {
    before=$(visible_windows)
    for attempt in 1 2 3; do
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
        wait_for 5 "" menu_opened 2>/dev/null && return 0
    done
    echo "FAIL: the tray menu did not open" >&2
    return 1
}
open_menu
xdotool key Escape
wait_for 10 "the tray menu did not close" sh -c "[ \$(xdotool search --onlyvisible --pid $quorvel 2>/dev/null | wc -l) -le $before ]"

step "a recent row copies its rewrite and a short notice says so"
open_menu
xdotool key Down Return  # from no active entry, Down selects the first row under "Recent"
copied() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$rewrite" ]; }
wait_for 10 "the recent row did not copy its rewrite" copied
wait_for 10 "no notice said the rewrite was copied" \
    grep -qx "Rewrite copied|Paste it with Ctrl+V." "$QUORVEL_WORK/notices"
: >"$QUORVEL_WORK/notices"  # the quit step counts its own notice alone

step "the shortcut over the fixture application opens the lion's menu"
# In a fresh profile the first-run switch keeps the fixture off (installed seed applications such
# as firefox-esr are on, every other one off): the shortcut first asks to switch it on, and after
# "Turn On for Capture Fixture" the lion's menu opens over the fixture.
# xdotool's search matches any of its conditions unless told --all.
lion_window_shown() { xdotool search --all --onlyvisible --pid "$quorvel" --name '^Quorvel lion$' >/dev/null 2>&1; }
turn_on_offered() { "$QUORVEL_PROBE" names "$quorvel" 2>/dev/null | grep -q "|Turn On for Capture Fixture\$"; }
shortcut_opens_lion() {
    xdotool key --clearmodifiers ctrl+shift+t
    wait_for 20 "the shortcut did not offer to switch the fixture on" turn_on_offered
    "$QUORVEL_PROBE" press "$quorvel" "Turn On for Capture Fixture"
    wait_for 20 "the lion's menu did not open on the shortcut" lion_window_shown
    xdotool key Escape
}
# Starts the fixture application with its command pipe on descriptor 7, focuses it and selects
# the start of a line. $1 names the pipe.
start_fixture() {
    mkfifo "$QUORVEL_WORK/$1.in"
    "$QUORVEL_FIXTURE" <"$QUORVEL_WORK/$1.in" >>"$QUORVEL_WORK/fixture.out" 2>&1 &
    pids="$pids $!"
    exec 7>"$QUORVEL_WORK/$1.in"
    wait_for 30 "the fixture ($1) did not show" sh -c "xdotool search --onlyvisible --name 'Capture fixture' >/dev/null 2>&1"
    fixture_window=$(xdotool search --onlyvisible --name 'Capture fixture' | head -n1)
    xdotool windowactivate --sync "$fixture_window"
    echo "set line Send the report by noon, thanks" >&7
    echo "select line 0 15" >&7
}
start_fixture fixture
shortcut_opens_lion
exec 7>&-

step "a second launch ends at once and the first opens its settings"
"$QUORVEL_BIN" >"$QUORVEL_WORK/second.log" 2>&1
settings_shown() { xdotool search --onlyvisible --name 'Quorvel Settings' >/dev/null 2>&1; }
wait_for 30 "the settings window did not open" settings_shown

step "launch at login: the autostart entry is written and removed"
entry=$XDG_CONFIG_HOME/autostart/com.vq.Quorvel.desktop
switch_listed() { "$QUORVEL_PROBE" names "$quorvel" 2>/dev/null | grep -q "|Start Quorvel when I log in\$"; }
wait_for 20 "the launch-at-login switch is not on the accessibility bus" switch_listed
# The switch acts on a click (an accessibility toggle would not reach it): click its centre.
click_switch() {
    settings=$(xdotool search --onlyvisible --name 'Quorvel Settings' | head -n1)
    xdotool windowactivate --sync "$settings"
    eval "$(xdotool getwindowgeometry --shell "$settings" | sed 's/^/S_/')"
    n=0
    while :; do
        set -- $("$QUORVEL_PROBE" center "$quorvel" "Start Quorvel when I log in")
        [ "$2" -gt "$S_Y" ] && [ "$2" -lt $((S_Y + S_HEIGHT - 10)) ] && break
        n=$((n + 1)); [ $n -gt 40 ] && { echo "FAIL: the switch could not be scrolled into view"; exit 1; }
        # The pane scrolls: wheel down over its middle until the switch shows.
        xdotool mousemove $((S_X + S_WIDTH * 2 / 3)) $((S_Y + S_HEIGHT / 2)) click 5
    done
    xdotool mousemove "$1" "$2" click 1
}
click_switch
wait_for 10 "the autostart entry was not written" test -f "$entry"
grep -q "^Exec=\"$QUORVEL_BIN\"\$" "$entry" || { echo "FAIL: Exec line"; cat "$entry"; exit 1; }
click_switch
wait_for 10 "the autostart entry was not removed" sh -c "! test -e '$entry'"

step "a minimized settings window comes back from the tray's Settings… and from a second launch"
settings=$(xdotool search --onlyvisible --name 'Quorvel Settings' | head -n1)
window_state_is() { xprop -id "$settings" WM_STATE 2>/dev/null | grep -q "window state: $1"; }
minimize_settings() {
    xdotool windowminimize --sync "$settings"
    wait_for 10 "the settings window did not minimize" window_state_is Iconic
}
minimize_settings
open_menu
xdotool key Up Up Return  # from the bottom: "Quit Quorvel", then "Settings…" ("Check for Updates…" is disabled)
wait_for 10 "the tray's Settings… left the minimized settings window minimized" window_state_is Normal
wait_for 10 "the settings window is not shown" settings_shown
minimize_settings
"$QUORVEL_BIN" >>"$QUORVEL_WORK/second.log" 2>&1
wait_for 10 "a second launch left the minimized settings window minimized" window_state_is Normal
wait_for 10 "the settings window is not shown" settings_shown

step "quit from the menu posts exactly one notice and the process ends"
open_menu
xdotool key Up Return  # from no active entry, Up selects the last one: "Quit Quorvel"
ended() { ! kill -0 "$quorvel" 2>/dev/null; }
wait_for 20 "quorvel did not end" ended
wait "$quorvel" || { echo "FAIL: quorvel exit status $?"; cat "$log"; exit 1; }
[ "$(wc -l <"$QUORVEL_WORK/notices")" -eq 1 ] || { echo "FAIL: notices:"; cat "$QUORVEL_WORK/notices"; exit 1; }
grep -q "^Quorvel is off|The rewrite shortcut and the lion won't appear until you open Quorvel again.\$" \
    "$QUORVEL_WORK/notices" || { echo "FAIL: notice text"; exit 1; }

step "two starts at once: one runs, the other hands over and its settings open"
"$QUORVEL_BIN" >>"$log" 2>&1 &
first=$!
"$QUORVEL_BIN" >>"$log" 2>&1 &
second=$!
pids="$pids $first $second"
one_ended() { ! kill -0 "$first" 2>/dev/null || ! kill -0 "$second" 2>/dev/null; }
wait_for 60 "neither start handed over" one_ended
if kill -0 "$first" 2>/dev/null; then quorvel=$first other=$second; else quorvel=$second other=$first; fi
wait "$other" || { echo "FAIL: the start that handed over ended with $?"; cat "$log"; exit 1; }
wait_for 60 "the second run did not start" icon_embedded
wait_for 30 "the settings window did not open on the hand-over" settings_shown

step "SIGTERM ends it cleanly without a notice"
kill -TERM "$quorvel"
wait_for 20 "quorvel did not end on SIGTERM" ended
wait "$quorvel" || { echo "FAIL: exit status after SIGTERM $?"; exit 1; }
[ "$(wc -l <"$QUORVEL_WORK/notices")" -eq 1 ] || { echo "FAIL: SIGTERM posted a notice"; exit 1; }

step "start-up without access: the first-run window shows; turning access on starts the program"
set_access() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled "variant:boolean:$1" >/dev/null
}
set_access false
# A first start: settings of its own, so that the introduction counts as not seen.
mkdir -p "$QUORVEL_WORK/first-config"
XDG_CONFIG_HOME=$QUORVEL_WORK/first-config "$QUORVEL_BIN" >>"$log" 2>&1 &
quorvel=$!
pids="$pids $quorvel"
wait_for 60 "the tray icon was not embedded without access" icon_embedded
# The tray icon's window is also named "Quorvel": the first-run window is the other one.
first_run_window() {
    icon_id=$(($(icon_window)))
    for w in $(xdotool search --all --onlyvisible --pid "$quorvel" --name '^Quorvel$' 2>/dev/null); do
        [ "$w" -ne "$icon_id" ] && { echo "$w"; return 0; }
    done
    return 1
}
first_run_shown() {
    first_run_window >/dev/null &&
        "$QUORVEL_PROBE" names "$quorvel" 2>/dev/null | grep -q "|Quorvel needs Accessibility access\$"
}
wait_for 60 "the first-run window did not show its access step" first_run_shown
# Not started yet: the shortcut is not grabbed, so over the fixture it opens nothing.
start_fixture fixture2
xdotool key --clearmodifiers ctrl+shift+t
no_answer_seconds=1  # how long a shortcut that is not grabbed must stay without an answer
sleep "$no_answer_seconds"
! turn_on_offered && ! lion_window_shown || { echo "FAIL: the shortcut worked before access was on"; exit 1; }
# The access step's button, then its confirmation (Return takes the default "Turn On").
xdotool windowactivate --sync "$(first_run_window)"
turn_on_listed() { "$QUORVEL_PROBE" names "$quorvel" 2>/dev/null | grep -q "|Turn on accessibility\$"; }
wait_for 20 "the access step's button is not on the accessibility bus" turn_on_listed
set -- $("$QUORVEL_PROBE" center "$quorvel" "Turn on accessibility")
xdotool mousemove "$1" "$2" click 1
confirm_shown() { xdotool search --onlyvisible --name '^Turn on accessibility\?$' >/dev/null 2>&1; }
wait_for 20 "the confirmation did not show" confirm_shown
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Turn on accessibility\?$' | head -n1)"
xdotool key Return
access_on() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Get \
        string:org.a11y.Status string:IsEnabled 2>/dev/null | grep -q 'boolean true'
}
wait_for 20 "the access step did not turn accessibility on" access_on
granted_shown() { "$QUORVEL_PROBE" names "$quorvel" 2>/dev/null | grep -q "|Accessibility access granted\$"; }
wait_for 20 "the first-run window was not told that access is on" granted_shown
# Started: the shortcut over the fixture now opens the lion's menu.
xdotool windowactivate --sync "$fixture_window"
echo "select line 0 15" >&7
shortcut_opens_lion
exec 7>&-
echo "PASS"
