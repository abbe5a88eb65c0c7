#!/bin/sh
# Runs the desktop tests of ToneCaptureTests inside a private headless desktop: Xvfb, a
# private D-Bus session with the accessibility bus turned on, and openbox. Everything it
# starts is ended by process id when it exits. A missing X server or bus fails the test.
# Usage: run-desktop-session.sh TEST-BINARY FIXTURE-BINARY
set -eu
tests=$1
fixture=$2
for tool in Xvfb dbus-run-session dbus-send openbox xdotool zenity; do
    command -v "$tool" >/dev/null || { echo "missing $tool: install the packages of ToneCapture/packages.txt" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-desktop.XXXXXX")
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
i=0
while [ ! -s "$work/display" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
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

cat >"$work/inner.sh" <<'INNER'
set -eu
i=0
until dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "the accessibility bus did not answer" >&2; exit 1; }
    sleep 0.05
done
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
openbox >"$XDG_CACHE_HOME/openbox.log" 2>&1 &
openbox_pid=$!
trap 'kill $openbox_pid 2>/dev/null; wait $openbox_pid 2>/dev/null' EXIT
sleep 0.3
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QUORVEL_DESKTOP_SESSION=1 \
    "$QUORVEL_TESTS" --gtest_filter='Desktop*'
INNER
QUORVEL_TESTS=$tests QUORVEL_CAPTURE_FIXTURE=$fixture dbus-run-session -- sh "$work/inner.sh"
