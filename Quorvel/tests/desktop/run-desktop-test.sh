#!/bin/sh
# Runs the real quorvel binary inside a private headless desktop: Xvfb, openbox, trayer (an
# XEmbed tray host), a private D-Bus session with the accessibility bus turned on, an unlocked
# keyring and a notification server of our own. Checks start-up (tray icon embedded, menu
# entries), the shortcut over the fixture application, a second launch, launch at login, quit
# with its one notice, and a first start without accessibility (the first-run window, whose
# access step turns it on and so starts the program). Everything it starts is ended by process
# id when it exits.
# Usage: run-desktop-test.sh QUORVEL NOTIFY-SERVER A11Y-PROBE FIXTURE
set -eu
export QUORVEL_BIN=$1 QUORVEL_NOTIFY=$2 QUORVEL_PROBE=$3 QUORVEL_FIXTURE=$4
for tool in Xvfb dbus-run-session dbus-send openbox trayer xdotool xprop xwininfo gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || { echo "missing $tool: install the packages of Quorvel/packages.txt" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-app-desktop.XXXXXX")
export QUORVEL_WORK=$work
cat >"$work/wait.sh" <<'WAIT'
# Usage: wait_for SECONDS MESSAGE CONDITION...  (polls every 0.05 s)
wait_for() {
    limit=$(($1 * 20)); message=$2; shift 2
    n=0
    until "$@"; do
        n=$((n + 1))
        [ $n -gt $limit ] && { echo "FAIL: $message" >&2; return 1; }
        sleep 0.05
    done
}
WAIT
. "$work/wait.sh"
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 30 "Xvfb did not start" test -s "$work/display"
DISPLAY=:$(head -n1 "$work/display"); export DISPLAY
mkdir -p "$work/run" "$work/config" "$work/cache" "$work/data/applications" "$work/state"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
       XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
printf '[Desktop Entry]\nType=Application\nName=Capture Fixture\nExec=%s\nStartupWMClass=CaptureFixture\n' \
    "$QUORVEL_FIXTURE" >"$work/data/applications/com.vq.CaptureFixture.desktop"

dbus-run-session -- sh "$(dirname "$0")/desktop-steps.sh"
