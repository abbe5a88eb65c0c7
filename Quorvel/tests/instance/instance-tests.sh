#!/bin/sh
# The single instance on a private session bus, through InstanceProbe (quorvel's own start
# without its desktop): two starts at the same moment, five times over, end with one running
# and the other handing over; a name owned by a program that is not Quorvel (answering with
# errors, or never answering) is said on stderr and in the log, and the start refused.
# Every process started here is ended by its process id.
# Usage: instance-tests.sh INSTANCE-PROBE
set -eu
probe=$1

if [ "${2:-}" != --inside ]; then
    command -v dbus-run-session >/dev/null || { echo "missing dbus-run-session" >&2; exit 1; }
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
    QUORVEL_INSTANCE_WORK=$work dbus-run-session -- "$0" "$probe" --inside
    exit
fi

work=$QUORVEL_INSTANCE_WORK
lock=$work/instance.lock
export ASAN_OPTIONS=detect_leaks=0
pids=
stop_all() { for pid in $pids; do kill "$pid" 2>/dev/null || true; done; }
trap stop_all EXIT
fail() {
    echo "FAIL: $*"
    for f in "$work"/out.*; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; }; done
    exit 1
}
count() { cat "$work"/out.* | grep -c "^$1\$" || true; }

# Building takes a second: the start that lost the lock looks for the name before the other
# has its event loop running, and mostly before it has taken the name.
for round in 1 2 3 4 5; do
    echo "== two starts at once, round $round"
    rm -f "$work"/out.*
    "$probe" start "$lock" 800 500 >"$work/out.a" 2>&1 &
    a=$!
    "$probe" start "$lock" 800 500 >"$work/out.b" 2>&1 &
    b=$!
    pids="$a $b"
    wait "$a" || fail "the first start ended with $?"
    wait "$b" || fail "the second start ended with $?"
    pids=
    [ "$(count running)" -eq 1 ] || fail "not exactly one start ran"
    [ "$(count 'handed over')" -eq 1 ] || fail "the other start did not hand over"
    [ "$(count 'open settings')" -eq 1 ] || fail "the running one did not open its settings once"
done

name_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:com.vq.Quorvel 2>/dev/null | grep -q true
}
for kind in answering silent; do
    echo "== a name owned by a program that is not Quorvel ($kind)"
    rm -f "$work"/out.*
    if [ "$kind" = silent ]; then "$probe" squat 20 silent >"$work/out.squatter" 2>&1 &
    else "$probe" squat 20 >"$work/out.squatter" 2>&1 &
    fi
    squatter=$!
    pids=$squatter
    n=0
    until name_owned; do
        n=$((n + 1)); [ $n -le 100 ] || fail "the squatter did not take the name"
        sleep 0.1
    done
    status=0
    "$probe" start "$lock" 0 500 >"$work/out.start" 2>"$work/out.stderr" || status=$?
    [ "$status" -eq 1 ] || fail "a start under a squatted name ended with $status"
    [ "$(count running)" -eq 0 ] || fail "it ran without its name"
    expected="Quorvel cannot start: another program (process $squatter) owns its D-Bus name com.vq.Quorvel and does not answer as Quorvel."
    grep -qF "$expected" "$work/out.stderr" || fail "stderr does not say who owns the name"
    grep -qF "log: app: $expected" "$work/out.start" || fail "the log does not say who owns the name"
    kill "$squatter"
    wait "$squatter" 2>/dev/null || true
    pids=
done
echo PASS
