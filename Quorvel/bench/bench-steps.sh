#!/usr/bin/env bash
# The measurements of scripts/bench-app.sh, inside the private D-Bus session.
set -euo pipefail
pids=()
stop_all() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap stop_all EXIT
until dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; do sleep 0.05; done
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
printf '%s' bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1
openbox >/dev/null 2>&1 & pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; done
trayer --edge top --align right --widthtype request --height 24 --SetDockType true >/dev/null 2>&1 & pids+=($!)
until xdotool search --class trayer >/dev/null 2>&1; do sleep 0.05; done
python3 "$BENCH_ENGINE" "$BENCH_WORK/engine.port" "$BENCH_WORK/engine.log" & pids+=($!)
until [ -s "$BENCH_WORK/engine.port" ]; do sleep 0.05; done
export QT_QPA_PLATFORM=xcb QUORVEL_LOCAL_MODEL_URL=http://127.0.0.1:$(cat "$BENCH_WORK/engine.port")/v1

settle=2  # seconds after the icon shows before memory and wake-ups are read
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "—"; else printf "%.2f", a / b }'; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
# "TID NAME SWITCHES" for every thread of PID (voluntary and involuntary context switches).
thread_switches() {
    for task in /proc/"$1"/task/*; do
        printf '%s %s %s\n' "${task##*/}" "$(tr ' ' _ <"$task/comm")" \
            "$(awk '/ctxt_switches/ {s += $2} END {print s}' "$task/status")"
    done 2>/dev/null | sort
}
icon_embedded() {  # PID: one of its windows sits inside trayer's panel
    xwininfo -root -tree 2>/dev/null | awk -v pid_class="$2" '/"panel": \("panel" "trayer"\)/ {inside = 1; next}
        inside && index($0, pid_class) {found = 1} END {exit !found}'
}
# Starts BINARY (its WM_CLASS given), prints "PID RSS WAKEUPS"; per-thread wake-ups go to FILE.
idle() {
    local pid
    "$1" >/dev/null 2>&1 & pid=$!
    pids+=("$pid")
    until icon_embedded "$pid" "$2"; do sleep 0.05; done
    sleep "$settle"
    thread_switches "$pid" >"$3.before"
    sleep "$BENCH_IDLE"
    thread_switches "$pid" >"$3.after"
    join "$3.before" "$3.after" | awk -v s="$BENCH_IDLE" '{d = $5 - $3; if (d) printf "  %s %s %.1f/min\n", $1, $2, d * 60 / s}' >"$3"
    echo "$pid $(rss_kb "$pid") $(join "$3.before" "$3.after" | awk -v s="$BENCH_IDLE" '{d += $5 - $3} END {printf "%.1f", d * 60 / s}')"
}

echo "start-up, $BENCH_STARTS launches each, alternating"
for _ in $(seq "$BENCH_STARTS"); do
    "$BENCH_DRIVER" startup 60 "$BENCH_BARE" >>"$BENCH_WORK/start.bare"
    "$BENCH_DRIVER" startup 60 "$BENCH_QUORVEL" >>"$BENCH_WORK/start.quorvel"
done
bare_start=$(median <"$BENCH_WORK/start.bare")
q_start=$(median <"$BENCH_WORK/start.quorvel")

echo "idle, ${BENCH_IDLE}s each"
read -r bare_pid bare_rss bare_wake < <(idle "$BENCH_BARE" '("QuorvelBareTray" "QuorvelBareTray")' "$BENCH_WORK/wake.bare")
bare_fds=$(ls "/proc/$bare_pid/fd" | wc -l)
kill "$bare_pid"
read -r q_pid q_rss q_wake < <(idle "$BENCH_QUORVEL" '("quorvel" "Quorvel")' "$BENCH_WORK/wake.quorvel")

echo "$BENCH_REWRITES rewrites in mousepad"
GNOME_ACCESSIBILITY=1 NO_AT_BRIDGE=0 mousepad "$BENCH_WORK/note.txt" >/dev/null 2>&1 & pids+=($!)
mousepad_pid=$!
until xdotool search --onlyvisible --pid "$mousepad_pid" >/dev/null 2>&1; do sleep 0.05; done
xdotool windowactivate --sync "$(xdotool search --onlyvisible --pid "$mousepad_pid" | head -n1)"
sleep "$settle"
# The history keeps 50 entries: from 60 rewrites on, any growth is not the history's.
"$BENCH_DRIVER" rewrites "$BENCH_REWRITES" "20,60,$BENCH_REWRITES" "$q_pid" >"$BENCH_WORK/rewrites"
shortcut=$(awk '$1 == "shortcut" {print $3}' "$BENCH_WORK/rewrites" | median)
shortcut_worst=$(awk '$1 == "shortcut" {print $3}' "$BENCH_WORK/rewrites" | sort -n | tail -n1)
pick=$(awk '$1 == "pick" {print $3}' "$BENCH_WORK/rewrites" | median)
pick_worst=$(awk '$1 == "pick" {print $3}' "$BENCH_WORK/rewrites" | sort -n | tail -n1)
# The first rewrite after start also loads the HTTP module (libcurl and its libraries).
pick_first=$(awk '$1 == "pick" {print $3; exit}' "$BENCH_WORK/rewrites")
engine=$(awk '{print $2}' "$BENCH_WORK/engine.log" | median)

printf '\n%-40s %10s %10s %8s\n' figure bare quorvel ratio
row() { printf '%-40s %10s %10s %8s\n' "$1" "$2" "$3" "$4"; }
row "start-up to tray icon (ms, median)" "$bare_start" "$q_start" "$(ratio "$q_start" "$bare_start")"
row "resident memory at idle (kB)" "$bare_rss" "$q_rss" "$(ratio "$q_rss" "$bare_rss")"
row "idle wake-ups per minute" "$bare_wake" "$q_wake" "—"
while read -r _ count kb; do
    row "resident memory after $count rewrites (kB)" "—" "$kb" "$(ratio "$kb" "$bare_rss")"
done < <(awk '$1 == "rss"' "$BENCH_WORK/rewrites")
# What a long run could leak besides memory: descriptors and processes left behind.
row "open descriptors after the rewrites" "$bare_fds" "$(ls "/proc/$q_pid/fd" | wc -l)" "—"
row "child processes after the rewrites" "—" "$(ps --ppid "$q_pid" --no-headers | wc -l)" "—"
row "shortcut to lion mapped (ms, median/max)" "—" "$shortcut/$shortcut_worst" "—"
row "pick to text replaced (ms, median/max)" "—" "$pick/$pick_worst" "—"
row "first pick after start (ms)" "—" "$pick_first" "—"
row "fake engine's own time per request (ms)" "—" "$engine" "—"
echo "quorvel's threads that woke at idle:"; cat "$BENCH_WORK/wake.quorvel"

# The tone meter in a fresh quorvel: two messages of the benchmark corpus in each language,
# then two selections whose language the detector cannot name. CPU: every thread of quorvel
# from the shortcut until it is idle again (the lion's window drawn, the text measured); the
# first message of a language also reads its lists.
echo
echo "the tone meter, two messages per language, then an unknown-language selection"
kill "$q_pid"
wait "$q_pid" 2>/dev/null || true
# The menu measures the selection the lion follows, which it does with its badge on.
python3 - "$XDG_CONFIG_HOME/Quorvel/settings.json" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
settings["bubbleEnabled"] = True
json.dump(settings, open(sys.argv[1], "w"))
PY
python3 - "$BENCH_CORPUS" >"$BENCH_WORK/tones" <<'PY'
import json, sys
corpus = json.load(open(sys.argv[1]))
taken = {}
for message in corpus["short"]:
    taken.setdefault(message["language"], [])
    if len(taken[message["language"]]) < 2:
        taken[message["language"]].append(message["text"].replace("\n", " "))
for language in sorted(taken):
    for text in taken[language]:
        print(f"{language}\t{text}")
print("unknown\tFix it by noon.")
print("unknown\tYou idiot")
PY
read -r t_pid t_rss _ < <(idle "$BENCH_QUORVEL" '("quorvel" "Quorvel")' "$BENCH_WORK/wake.tones")
xdotool windowactivate --sync "$(xdotool search --onlyvisible --pid "$mousepad_pid" | head -n1)"
sleep "$settle"
"$BENCH_DRIVER" tones "$BENCH_WORK/tones" "$t_pid" >"$BENCH_WORK/tone-results"
printf '\n%-10s %11s %11s %10s %10s %10s %10s %10s\n' language "first (ms)" "second (ms)" \
    "RSS (kB)" "over idle" "heap" "files" "lists"
awk -v idle="$t_rss" '$1 == "tone" {
        if ($2 != last) { first[$2] = $3; order[++n] = $2; last = $2 }
        else { second[$2] = $3; rss[$2] = $4; anon[$2] = $5; file[$2] = $6; lists[$2] = $7 }
    }
    END { for (i = 1; i <= n; ++i) { l = order[i]
        printf "%-10s %11.1f %11.1f %10d %10d %10d %10d %10d\n", l, first[l], second[l], rss[l],
            rss[l] - idle, anon[l], file[l], lists[l] } }' "$BENCH_WORK/tone-results"
row "resident memory at idle, tone step (kB)" "$bare_rss" "$t_rss" "$(ratio "$t_rss" "$bare_rss")"
tone_last=$(awk '$1 == "tone" {kb = $4} END {print kb}' "$BENCH_WORK/tone-results")
row "after ten languages and unknown (kB)" "—" "$tone_last" "$(ratio "$tone_last" "$bare_rss")"
echo "the bare app's threads that woke at idle:"; cat "$BENCH_WORK/wake.bare"
