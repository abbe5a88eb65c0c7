#!/bin/sh
# Runs the end-to-end suite under CTest one scenario per test. `start` brings up the private
# desktop and quorvel in the background (run-e2e.sh serving requests) and returns once quorvel
# sits in the tray; `run NAME` has that session run one scenario and prints what it printed;
# `stop` ends the session and everything it started. The scenarios share the one session in the
# order of their numbers, as when run-e2e.sh runs them all, so a scenario may rely on what an
# earlier one left (mousepad open, the main road's rewrite in the history); a failing scenario
# ends the session, and the later ones then fail at once, naming it.
# Usage: e2e-ctl.sh start STATE BUILD-DIR E2E-PROBE NOTIFY-SERVER A11Y-PROBE
#        e2e-ctl.sh run STATE NAME
#        e2e-ctl.sh stop STATE
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/lib/desktop-session.sh"
command=$1 state=$2
shift 2
log=$state/session.log

session_alive() { [ -s "$state/pid" ] && kill -0 "$(cat "$state/pid")" 2>/dev/null; }
session_ready() {
    session_alive || { echo "FAIL: the end-to-end session ended while starting" >&2; tail -n 80 "$log" >&2; exit 1; }
    [ -e "$state/ready" ]
}
# Ends the session this script started (its own process group) when asking it to stop fails.
end_session() {
    session_alive || return 0
    pid=$(cat "$state/pid")
    timeout 10 sh -c 'echo stop >"$1"' sh "$state/requests" 2>/dev/null || true
    wait_for 60 "the end-to-end session did not stop" sh -c "! kill -0 $pid 2>/dev/null" ||
        kill -TERM -- "-$pid" 2>/dev/null || true
}
# The requests are read by the session's shell from a FIFO: opening it for writing waits for
# that reader, so a write is bounded and the session is checked first.
request() {
    session_alive || { echo "FAIL: the end-to-end session is not running (an earlier scenario failed or it did not start)" >&2
        tail -n 60 "$log" >&2 2>/dev/null; exit 1; }
    timeout 60 sh -c 'printf "%s\n" "$2" >"$1"' sh "$state/requests" "$1" ||
        { echo "FAIL: the end-to-end session did not take the request $1" >&2; exit 1; }
}

case $command in
start)
    mkdir -p "$state"
    end_session  # one left by an interrupted run of this build
    rm -f "$state"/*
    mkfifo "$state/requests"
    E2E_SERVE=$state setsid "$here/run-e2e.sh" "$@" </dev/null >"$log" 2>&1 &
    echo $! >"$state/pid"
    wait_for 180 "the end-to-end session did not start" session_ready || { tail -n 80 "$log" >&2; end_session; exit 1; }
    cat "$log"
    ;;
run)
    name=$1
    offset=$(wc -c <"$log")
    rm -f "$state/done-$name"
    request "$name"
    finished() { [ -e "$state/done-$name" ] || ! session_alive; }
    until finished; do sleep 0.1; done
    tail -c +$((offset + 1)) "$log"
    [ -e "$state/done-$name" ] || { echo "FAIL: the scenario $name ended the session" >&2; exit 1; }
    ;;
stop)
    end_session
    rm -f "$state/requests"
    ;;
*)
    echo "usage: e2e-ctl.sh start|run|stop STATE ..." >&2
    exit 2
    ;;
esac
