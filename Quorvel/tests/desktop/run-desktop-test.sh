#!/bin/sh
# Runs the real quorvel binary inside a private headless desktop: Xvfb, openbox, trayer (an
# XEmbed tray host), a private D-Bus session with the accessibility bus turned on, an unlocked
# keyring and a notification server of our own. Checks start-up (tray icon embedded, menu
# entries), a recent row's copy and its notice, the shortcut over the fixture application, a
# second launch, launch at login, a minimized settings window brought back by the tray menu and
# by a second launch, quit with its one notice, two launches at once, and a first start without
# accessibility (the first-run window, whose access step turns it on and so starts the
# program). Everything it starts is ended by process id when it exits.
# Usage: run-desktop-test.sh QUORVEL NOTIFY-SERVER A11Y-PROBE FIXTURE
set -eu
export QUORVEL_BIN=$1 QUORVEL_NOTIFY=$2 QUORVEL_PROBE=$3 QUORVEL_FIXTURE=$4
for tool in Xvfb dbus-run-session dbus-send openbox trayer xclip xdotool xprop xwininfo gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || { echo "missing $tool: install the packages of Quorvel/packages-test.txt" >&2; exit 1; }
done

export QUORVEL_DESKTOP_LIB="$(cd "$(dirname "$0")/../../../scripts/lib" && pwd)/desktop-session.sh"
. "$QUORVEL_DESKTOP_LIB"
begin_session_work quorvel-app-desktop
export QUORVEL_WORK=$work

start_xvfb "$work"
use_session_folders "$work/run" "$work/config" "$work/cache" "$work/data" "$work/state"
mkdir -p "$work/data/applications"
printf '[Desktop Entry]\nType=Application\nName=Capture Fixture\nExec=%s\nStartupWMClass=CaptureFixture\n' \
    "$QUORVEL_FIXTURE" >"$work/data/applications/com.vq.CaptureFixture.desktop"

dbus-run-session -- sh "$(dirname "$0")/desktop-steps.sh"
