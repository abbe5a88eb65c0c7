# Shell functions shared by the scripts that run tests on a private headless desktop
# (ToneCapture's and the lion's desktop tests, the application's desktop test, the end-to-end
# suite). Sourced, not run; POSIX sh.

# Polls CONDITION every 0.05 s for at most SECONDS; fails with MESSAGE. Every wait polls with a
# generous bound, for slow and loaded machines.
# Usage: wait_for SECONDS MESSAGE CONDITION...
wait_for() {
    limit=$(($1 * 20)); message=$2; shift 2
    n=0
    until "$@"; do
        n=$((n + 1))
        [ $n -gt $limit ] && { echo "FAIL: $message" >&2; return 1; }
        sleep 0.05
    done
}

# Makes the session's scratch folder (sets `work`) and ends Xvfb and removes the folder on exit.
# Usage: begin_session_work NAME
begin_session_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap end_session_work EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
end_session_work() {
    stop_xvfb
    rm -rf "$work"
}

# Starts Xvfb on a free display (-displayfd, so parallel sessions never collide), waits for
# it and exports DISPLAY. Sets xvfb_pid for stop_xvfb. WORK holds its log.
# Usage: start_xvfb WORK
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$1/display" 2>"$1/xvfb.log" &
    xvfb_pid=$!
    xvfb_work=$1
    wait_for 30 "Xvfb did not start" xvfb_display_known || { cat "$1/xvfb.log" >&2; exit 1; }
    DISPLAY=:$(head -n1 "$1/display")
    export DISPLAY
}
xvfb_display_known() {
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$xvfb_work/xvfb.log" >&2; echo "Xvfb exited" >&2; exit 1; }
    [ -s "$xvfb_work/display" ]
}
stop_xvfb() {
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}

# Throwaway session folders: turning accessibility on is persisted by dconf, sockets land in the
# cache. Usage: use_session_folders RUNTIME CONFIG CACHE DATA STATE
use_session_folders() {
    mkdir -p "$1" "$2" "$3" "$4" "$5"
    chmod 700 "$1"
    export XDG_RUNTIME_DIR="$1" XDG_CONFIG_HOME="$2" XDG_CACHE_HOME="$3" XDG_DATA_HOME="$4" \
        XDG_STATE_HOME="$5"
}

# Inside the private D-Bus session: waits for the accessibility bus launcher and turns
# accessibility on (a fresh session starts with it off).
enable_accessibility_bus() {
    wait_for 30 "the accessibility bus did not answer" accessibility_bus_answers
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
}
accessibility_bus_answers() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1
}

# Waits until a window manager has taken over the screen.
wait_for_window_manager() {
    wait_for 30 "openbox did not take over the screen" window_manager_running
}
window_manager_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
