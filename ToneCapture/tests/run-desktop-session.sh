#!/bin/sh
# Runs the desktop tests of ToneCaptureTests inside a private headless desktop: Xvfb, a
# private D-Bus session with the accessibility bus turned on, and openbox. Everything it
# starts is ended by process id when it exits. A missing X server or bus fails the test.
# Every wait polls for its condition with a generous bound, for slow machines.
# Usage: run-desktop-session.sh TEST-BINARY FIXTURE-BINARY [GTEST-FILTER]
# The filter defaults to the Qt fixture's tests; "App.*" runs the real applications' suite,
# "Browser*" the browser tests (Firefox ESR and Chromium); "*" runs every test of the binary.
# QUORVEL_FIXTURE_ENTRY="ID|NAME|WM-CLASS" adds a desktop entry ID.desktop that starts
# FIXTURE-BINARY, for another module's fixture (the lion's desktop tests use it).
set -eu
tests=$1
fixture=$2
filter=${3:-Desktop*}
tools="Xvfb dbus-run-session dbus-send openbox xdotool xprop zenity xclip"
case $filter in
App*) tools="$tools soffice gnome-text-editor mousepad featherpad lxterminal /usr/bin/python3" ;;
*Browser*) tools="$tools firefox-esr chromium" ;;
esac
for tool in $tools; do
    command -v "$tool" >/dev/null || { echo "missing $tool: install the packages of ToneCapture/packages.txt" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-desktop.XXXXXX")
# Shared with the script that runs inside the D-Bus session.
cat >"$work/wait.sh" <<'WAIT'
# Polls CONDITION every 0.05 s for at most SECONDS; fails with MESSAGE.
# Usage: wait_for SECONDS MESSAGE CONDITION...
wait_for() {
    limit=$(($1 * 20)); message=$2; shift 2
    n=0
    until "$@"; do
        n=$((n + 1))
        [ $n -gt $limit ] && { echo "$message" >&2; return 1; }
        sleep 0.05
    done
}
WAIT
. "$work/wait.sh"
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display_known() {
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb exited" >&2; exit 1; }
    [ -s "$work/display" ]
}
wait_for 30 "Xvfb did not start" display_known || { cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n1 "$work/display"); export DISPLAY

# Throwaway session folders: turning accessibility on is persisted, sockets land in the cache.
mkdir -p "$work/run" "$work/config" "$work/cache" "$work/data/applications" "$work/state"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
       XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
# Desktop entries for the two targets, so that their windows map to application ids.
printf '[Desktop Entry]\nType=Application\nName=Capture Fixture\nExec=%s\nStartupWMClass=CaptureFixture\n' "$fixture" \
    >"$work/data/applications/com.vq.CaptureFixture.desktop"
printf '[Desktop Entry]\nType=Application\nName=Zenity Text\nExec=zenity\nCategories=Utility;\n' \
    >"$work/data/applications/zenity.desktop"
printf '[Desktop Entry]\nType=Application\nName=Example Terminal\nExec=sh\nCategories=System;TerminalEmulator;\n' \
    >"$work/data/applications/org.example.Terminal.desktop"
printf '[Desktop Entry]\nType=Application\nName=Hidden\nExec=sh\nNoDisplay=true\n' \
    >"$work/data/applications/org.example.Hidden.desktop"
if [ -n "${QUORVEL_FIXTURE_ENTRY:-}" ]; then
    IFS='|' read -r entry_id entry_name entry_class <<ENTRY
$QUORVEL_FIXTURE_ENTRY
ENTRY
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nStartupWMClass=%s\n' \
        "$entry_name" "$fixture" "$entry_class" >"$work/data/applications/$entry_id.desktop"
fi

cat >"$work/inner.sh" <<'INNER'
set -eu
. "$QUORVEL_SESSION_DIR/wait.sh"
bus_answers() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1
}
wait_for 30 "the accessibility bus did not answer" bus_answers
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
openbox >"$XDG_CACHE_HOME/openbox.log" 2>&1 &
openbox_pid=$!
trap 'kill $openbox_pid 2>/dev/null || true; wait $openbox_pid 2>/dev/null || true' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
wm_running() {
    kill -0 "$openbox_pid" 2>/dev/null || { cat "$XDG_CACHE_HOME/openbox.log" >&2; echo "openbox exited" >&2; exit 1; }
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wait_for 30 "openbox did not take over the screen" wm_running
# The real applications: GTK ones and Gecko reach the accessibility bus, LibreOffice through its GTK 3 plug-in.
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QUORVEL_DESKTOP_SESSION=1 \
    GNOME_ACCESSIBILITY=1 NO_AT_BRIDGE=0 SAL_USE_VCLPLUGIN=gtk3 \
    "$QUORVEL_TESTS" --gtest_filter="$QUORVEL_FILTER"
INNER
QUORVEL_TESTS=$tests QUORVEL_CAPTURE_FIXTURE=$fixture QUORVEL_SESSION_DIR=$work QUORVEL_FILTER=$filter \
    QUORVEL_SILENT_OWNER=$(dirname "$fixture")/SilentClipboardOwner \
    dbus-run-session -- sh "$work/inner.sh"
