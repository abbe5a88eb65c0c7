#!/bin/sh
# Inside the private D-Bus session of run-e2e.sh: turns the accessibility bus on, starts the
# keyring, openbox, trayer and the notification server, writes the throwaway settings, starts
# the installed quorvel and runs the scenarios in the order of their file names.
set -eu
. "$E2E_DESKTOP_LIB"
. "$E2E_HERE/lib/drive.sh"
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

enable_accessibility_bus
printf '%s' e2e | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1
background openbox openbox
wait_for_window_manager
background trayer trayer --edge top --align right --widthtype request --height 24 --SetDockType true
wait_for 30 "trayer did not start" sh -c 'xdotool search --class trayer >/dev/null 2>&1'
: >"$E2E_WORK/notices"
background notify "$E2E_NOTIFY" "$E2E_WORK/notices"
wait_for 30 "the notification server did not start" sh -c \
    'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q true'

# The applications the suite drives: what run-desktop-session.sh gives ToneCapture's tests.
export GNOME_ACCESSIBILITY=1 NO_AT_BRIDGE=0 QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

write_settings "$XDG_CONFIG_HOME/Quorvel/settings.json"
start_quorvel

started=$(date +%s)
run_scenario() {
    name=$(basename "$1" .sh)
    name=${name#*-}
    echo "== $name ($(($(date +%s) - started)) s)"
    . "$1"
}

if [ -n "${E2E_SERVE:-}" ]; then
    # Serves e2e-ctl.sh: one scenario per request, in this shell, so that what a scenario
    # leaves (applications started, windows found) is there for the next, as in a whole run.
    # A failing scenario ends the session; "stop" ends it after the last.
    : >"$E2E_SERVE/ready"
    while :; do
        request=
        read -r request <"$E2E_SERVE/requests" || continue
        [ "$request" = stop ] && break
        for scenario in "$E2E_HERE"/scenarios/*-"$request".sh; do
            [ -f "$scenario" ] || fail "no scenario named $request"
            run_scenario "$scenario"
        done
        : >"$E2E_SERVE/done-$request"
    done
    exit 0
fi

for scenario in "$E2E_HERE"/scenarios/*.sh; do
    name=$(basename "$scenario" .sh)
    name=${name#*-}
    if [ -n "${E2E_ONLY:-}" ]; then
        case " $E2E_ONLY " in *" $name "*) ;; *) continue ;; esac
    fi
    run_scenario "$scenario"
done
echo "PASS ($(($(date +%s) - started)) s)"
