# A first start without access: the first-run window opens on its access step; its button
# turns accessibility on after its own confirmation, and the user goes on to the engine
# choice and the trial rewrite. SIGTERM then ends quorvel without a notice.
if ! quorvel_ended; then  # run on its own, after no quit
    kill -TERM "$quorvel_pid"
    wait_for 20 "quorvel did not end on SIGTERM" quorvel_ended || fail "SIGTERM"
fi
notices=$(wc -l <"$E2E_WORK/notices")
set_accessibility false
export XDG_CONFIG_HOME="$HOME/.config-first-run"  # no settings: the introduction not seen
mkdir -p "$XDG_CONFIG_HOME"
start_quorvel
# The tray icon's window is also named "Quorvel": the first-run window is the other one.
onboarding_window() {
    icon=$(icon_window)
    for window in $(xdotool search --all --onlyvisible --pid "$quorvel_pid" --name '^Quorvel$' 2>/dev/null); do
        [ "$window" -ne "$((${icon:-0}))" ] && { echo "$window"; return 0; }
    done
    return 1
}
onboarding_shown() { onboarding_window >/dev/null; }
wait_for 30 "the first-run window did not open" onboarding_shown || fail "first run"
onboarding=$(onboarding_window)
picture_window() {
    set -- "$1" $(window_box "$onboarding")
    picture "$1" $(($2 - 4)) $(($3 - 26)) $(($4 + 8)) $(($5 + 30))
}
press() {
    wait_for 20 "no \"$1\" in the first-run window" "$E2E_A11Y" press "$quorvel_pid" "$1" || fail "press $1"
}
listed() { "$E2E_A11Y" names "$quorvel_pid" 2>/dev/null | grep -q "|$1\$"; }
wait_for 20 "the access step is not shown" listed "Turn on accessibility" || fail "access step"
picture_window e2e-first-run-access
press "Turn on accessibility"
press "Turn On"
accessibility_on() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Get \
        string:org.a11y.Status string:IsEnabled 2>/dev/null | grep -q "boolean true"
}
wait_for 20 "accessibility was not turned on" accessibility_on || fail "access"
wait_for 20 "the access step did not see the access" listed "Accessibility access granted" ||
    fail "access granted"
picture_window e2e-first-run-access-granted
press Next
wait_for 20 "the engine step is not shown" listed "Where should the rewriting happen?" || fail "engine step"
picture_window e2e-first-run-engine

kill -TERM "$quorvel_pid"
wait_for 20 "quorvel did not end on SIGTERM" quorvel_ended || fail "SIGTERM"
wait "$quorvel_pid" || fail "exit status after SIGTERM $?"
[ "$(wc -l <"$E2E_WORK/notices")" -eq "$notices" ] || fail "SIGTERM posted a notice"
