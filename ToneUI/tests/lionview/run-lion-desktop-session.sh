#!/bin/sh
# Runs the lion's desktop tests (LionDesktopTests) inside a private headless desktop: Xvfb, a
# private D-Bus session with the accessibility bus turned on, and openbox. Everything it
# starts is ended by process id when it exits. A missing X server or bus fails the test.
# Every wait polls for its condition with a generous bound, for slow machines.
# Usage: run-desktop-session.sh TEST-BINARY FIXTURE-BINARY
set -eu
tests=$1
fixture=$2
for tool in Xvfb dbus-run-session dbus-send openbox xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "missing $tool: install the packages of ToneCapture/packages.txt and ToneUI/packages.txt" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-lion-desktop.XXXXXX")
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
printf '[Desktop Entry]\nType=Application\nName=Lion Fixture\nExec=%s\nStartupWMClass=LionFixture\n' "$fixture" \
    >"$work/data/applications/com.vq.LionFixture.desktop"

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
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QUORVEL_DESKTOP_SESSION=1 \
    "$QUORVEL_TESTS"
INNER
QUORVEL_TESTS=$tests QUORVEL_LION_FIXTURE=$fixture QUORVEL_SESSION_DIR=$work \
    dbus-run-session -- sh "$work/inner.sh"
