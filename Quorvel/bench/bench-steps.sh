#!/usr/bin/env bash
# The measurements of scripts/bench-app.sh, inside the private D-Bus session.
set -euo pipefail
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
until dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; do sleep 0.05; done
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
printf '%s' bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
openbox >/dev/null 2>&1 & pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; done
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 & pids+=($!)
until xdotool search --class trayer >/dev/null 2>&1; do sleep 0.05; done
export QT_QPA_PLATFORM=xcb

now_ms() { date +%s%3N; }
icon_mapped() {  # PID: a viewable window of that process
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do return 0; done
    return 1
}
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END {print s}'; }

measure() {  # NAME BINARY: prints start-up ms, RSS kB, wake-ups per minute
    local start pid ready rss before after
    start=$(now_ms)
    "$2" >/dev/null 2>&1 & pid=$!
    pids+=("$pid")
    until icon_mapped "$pid"; do sleep 0.005; done
    ready=$(( $(now_ms) - start ))
    sleep 2
    rss=$(rss_kb "$pid")
    before=$(switches "$pid"); sleep "$BENCH_IDLE"; after=$(switches "$pid")
    echo "$1 $ready $rss $(( (after - before) * 60 / BENCH_IDLE )) $pid"
}

read -r _ bare_start bare_rss bare_wake bare_pid < <(measure bare "$BENCH_BARE")
kill "$bare_pid"
read -r _ q_start q_rss q_wake q_pid < <(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 measure quorvel "$BENCH_QUORVEL")

# Shortcut to menu: the fixture's line selected, Ctrl+Shift+T, until a new window of quorvel maps.
mkfifo "$BENCH_WORK/fixture.in"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$BENCH_FIXTURE" <"$BENCH_WORK/fixture.in" >/dev/null 2>&1 & pids+=($!)
exec 7>"$BENCH_WORK/fixture.in"
until xdotool search --onlyvisible --name 'Capture fixture' >/dev/null 2>&1; do sleep 0.05; done
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name 'Capture fixture' | head -n1)"
echo "set line Send the report by noon, thanks" >&7
best=
for _ in 1 2 3 4 5; do
    echo "select line 0 15" >&7
    sleep 0.5
    before=$(xdotool search --onlyvisible --pid "$q_pid" | wc -l)
    start=$(now_ms)
    xdotool key --clearmodifiers ctrl+shift+t
    until [ "$(xdotool search --onlyvisible --pid "$q_pid" | wc -l)" -gt "$before" ]; do
        [ $(( $(now_ms) - start )) -gt 3000 ] && break
        sleep 0.002
    done
    took=$(( $(now_ms) - start ))
    [ -z "$best" ] || [ "$took" -lt "$best" ] && best=$took
    xdotool key Escape
    sleep 0.5
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "—"; else printf "%.2f", a / b }'; }
printf '%-28s %10s %10s %8s\n' figure bare quorvel ratio
printf '%-28s %10s %10s %8s\n' "start-up to tray icon (ms)" "$bare_start" "$q_start" "$(ratio "$q_start" "$bare_start")"
printf '%-28s %10s %10s %8s\n' "resident memory (kB)" "$bare_rss" "$q_rss" "$(ratio "$q_rss" "$bare_rss")"
printf '%-28s %10s %10s %8s\n' "idle wake-ups per minute" "$bare_wake" "$q_wake" "$(ratio "$q_wake" "$bare_wake")"
printf '%-28s %10s %10s %8s\n' "shortcut to lion menu (ms)" "—" "$best" "—"
