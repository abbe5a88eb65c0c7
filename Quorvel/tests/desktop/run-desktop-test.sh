#!/bin/sh
# Runs the real quorvel binary inside a private headless desktop: Xvfb, openbox, trayer (an
# XEmbed tray host), a private D-Bus session with the accessibility bus turned on, an unlocked
# keyring and a notification server of our own. GROUP names the steps of desktop-steps.sh that
# this session runs:
#   TrayMenu           start-up (tray icon embedded, menu opens), a recent row's copy and its
#                      notice, the shortcut over the fixture application, quit with its one notice;
#   Settings           a second launch opens the settings, launch at login;
#   MinimizedSettings  a minimized settings window brought back by the tray menu and by a second
#                      launch;
#   TwoStarts          two launches at once, then SIGTERM, neither with a notice;
#   FirstRun           a first start without accessibility (the first-run window, whose access
#                      step turns it on and so starts the program).
# Everything it starts is ended by process id when it exits.
# Usage: run-desktop-test.sh GROUP QUORVEL NOTIFY-SERVER A11Y-PROBE FIXTURE
set -eu
export QUORVEL_GROUP=$1 QUORVEL_BIN=$2 QUORVEL_NOTIFY=$3 QUORVEL_PROBE=$4 QUORVEL_FIXTURE=$5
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
