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
    command -v "$tool" >/dev/null || { echo "missing $tool: install the packages of ToneCapture/packages-test.txt" >&2; exit 1; }
done

lib=$(cd "$(dirname "$0")/../../scripts/lib" && pwd)/desktop-session.sh
. "$lib"
begin_session_work quorvel-desktop

start_xvfb "$work"
use_session_folders "$work/run" "$work/config" "$work/cache" "$work/data" "$work/state"
mkdir -p "$work/data/applications"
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
. "$QUORVEL_DESKTOP_LIB"
enable_accessibility_bus
openbox >"$XDG_CACHE_HOME/openbox.log" 2>&1 &
openbox_pid=$!
trap 'kill $openbox_pid 2>/dev/null || true; wait $openbox_pid 2>/dev/null || true' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
wm_running() {
    kill -0 "$openbox_pid" 2>/dev/null || { cat "$XDG_CACHE_HOME/openbox.log" >&2; echo "openbox exited" >&2; exit 1; }
    window_manager_running
}
wait_for 30 "openbox did not take over the screen" wm_running
# The real applications: GTK ones and Gecko reach the accessibility bus, LibreOffice through its GTK 3 plug-in.
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QUORVEL_DESKTOP_SESSION=1 \
    GNOME_ACCESSIBILITY=1 NO_AT_BRIDGE=0 SAL_USE_VCLPLUGIN=gtk3 \
    "$QUORVEL_TESTS" --gtest_filter="$QUORVEL_FILTER"
INNER
QUORVEL_TESTS=$tests QUORVEL_CAPTURE_FIXTURE=$fixture QUORVEL_DESKTOP_LIB=$lib QUORVEL_FILTER=$filter \
    QUORVEL_SILENT_OWNER=$(dirname "$fixture")/SilentClipboardOwner \
    dbus-run-session -- sh "$work/inner.sh"
