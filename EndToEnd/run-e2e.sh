#!/bin/sh
# The end-to-end suite. Installs the build tree into a scratch prefix with `cmake --install`,
# starts a private headless desktop (Xvfb, a private D-Bus session with the accessibility bus,
# openbox, trayer, an unlocked keyring, a notification server) and runs the scenarios of
# scenarios/ against the installed quorvel with a throwaway HOME whose settings choose the fake
# `claude` agent of this folder. Everything it starts is ended by process id when it exits.
# A missing application or service is a failure, not a skip.
# Usage: run-e2e.sh BUILD-DIR E2E-PROBE NOTIFY-SERVER A11Y-PROBE
# E2E_WRITE_IMAGES=1 also writes the pictures of the main road into docs/images/.
# E2E_PREFIX=DIR uses a prefix installed before instead of installing BUILD-DIR.
# E2E_FAILURE_SHOT=FILE.png keeps a picture of the whole screen at the first failure.
# E2E_ONLY="name ..." runs only the named scenarios (file names without number and .sh).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
export E2E_BUILD=$1 E2E_PROBE=$2 E2E_NOTIFY=$3 E2E_A11Y=$4 E2E_HERE=$here
for tool in Xvfb dbus-run-session dbus-send openbox trayer xdotool xprop xwininfo xclip \
    gnome-keyring-daemon cmake /usr/bin/python3 mousepad gnome-text-editor featherpad firefox-esr xterm; do
    command -v "$tool" >/dev/null || { echo "missing $tool: install the packages of EndToEnd/packages-test.txt" >&2; exit 1; }
done

export E2E_DESKTOP_LIB="$here/../scripts/lib/desktop-session.sh"
. "$E2E_DESKTOP_LIB"
begin_session_work quorvel-e2e
export E2E_WORK=$work

if [ -n "${E2E_PREFIX:-}" ]; then
    echo "== the installed prefix $E2E_PREFIX"
    export E2E_QUORVEL=$E2E_PREFIX/bin/quorvel
else
    echo "== install into a scratch prefix"
    cmake --install "$E2E_BUILD" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; exit 1; }
    export E2E_QUORVEL=$work/prefix/bin/quorvel
fi
test -x "$E2E_QUORVEL" || { echo "FAIL: no bin/quorvel in the prefix"; exit 1; }

start_xvfb "$work"

# A throwaway home and session folders: turning accessibility on is persisted by dconf,
# sockets otherwise land in ~/.cache, and the settings and history files live here.
export HOME="$work/home"
mkdir -p "$HOME"
use_session_folders "$work/run" "$HOME/.config" "$HOME/.cache" "$HOME/.local/share" "$HOME/.local/state"

dbus-run-session -- sh "$here/lib/session.sh"
