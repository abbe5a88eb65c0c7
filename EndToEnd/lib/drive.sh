# Helpers of the scenarios: processes, windows, the lion on screen, text read through AT-SPI,
# the clipboard, and pictures. Sourced by session.sh; every wait is a bounded poll.

pids=
# background NAME COMMAND...: starts COMMAND, remembers its process id as ${NAME}_pid.
background() {
    name=$1; shift
    "$@" >"$E2E_WORK/$name.log" 2>&1 &
    pids="$pids $!"
    eval "${name}_pid=$!"
}
stop_all() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $pids; do wait "$pid" 2>/dev/null || true; done
}
fail() {
    echo "FAIL: $*" >&2
    [ -n "${E2E_FAILURE_SHOT:-}" ] && "$E2E_PROBE" shot "$E2E_FAILURE_SHOT" 0 0 1280 800
    echo "--- windows of quorvel" >&2
    for window in $(xdotool search --pid "${quorvel_pid:-0}" 2>/dev/null); do
        echo "$window \"$(xdotool getwindowname "$window" 2>/dev/null)\" $(xwininfo -id "$window" 2>/dev/null |
            awk '/Absolute upper-left X|Absolute upper-left Y|Width|Height|Map State/ {printf "%s ", $NF}')" >&2
    done
    echo "--- quorvel log (tail)" >&2
    tail -n 150 "$E2E_WORK/quorvel.log" >&2 2>/dev/null || true
    exit 1
}

set_accessibility() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled "variant:boolean:$1" >/dev/null
}

# The settings of the suite: the claude agent engine at the fake's path, three favourite tones,
# every application switched on, history on, the introduction seen.
write_settings() {
    mkdir -p "$(dirname "$1")"
    chmod 700 "$(dirname "$1")"
    /usr/bin/python3 - "$1" "$E2E_HERE/fake-claude" <<'PY'
import base64, json, sys
def data(value):
    return {"$binary": base64.b64encode(json.dumps(value).encode()).decode()}
settings = {
    "hasSeenIntroduction": True,
    "primarySource": "claudeCode",
    "cliPaths": data({"claudeCode": sys.argv[2]}),
    "favoriteToneIDs": ["softer", "professional", "shorter"],
    "appFilter": data({"apps": [], "othersEnabled": True, "skipsSearchFields": True}),
    "historyEnabled": True,
}
with open(sys.argv[1], "w") as out:
    json.dump(settings, out, indent=2)
PY
    chmod 600 "$1"
}

# The tray icon's window once quorvel sits inside trayer's panel.
icon_window() {
    xwininfo -root -tree 2>/dev/null | awk '/"panel": \("panel" "trayer"\)/ {inside = 1; next}
        inside && /\("quorvel" "Quorvel"\)/ {print $1; exit}'
}
icon_embedded() { [ -n "$(icon_window)" ]; }

start_quorvel() {
    "$E2E_QUORVEL" >>"$E2E_WORK/quorvel.log" 2>&1 &
    quorvel_pid=$!
    pids="$pids $quorvel_pid"
    wait_for 60 "the tray icon was not embedded" icon_embedded || fail "quorvel did not start"
}

quorvel_ended() { ! kill -0 "$quorvel_pid" 2>/dev/null; }

# "WINDOW X Y WIDTH HEIGHT" of the lion's content on screen when it is shown: a badge or the
# working ring is 26 wide, the menu 216, a receipt or an error 320. Where a compositing manager
# runs its window adds a 14-pixel shadow margin on every side; without one (this session) the
# window is the content alone, cut to the lion's outline.
lion_geometry() {
    for window in $(xdotool search --onlyvisible --pid "$quorvel_pid" --name '^Quorvel lion$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)" || continue
        case $WIDTH in
        26 | 216 | 320) echo "$window $X $Y $WIDTH $HEIGHT"; return 0 ;;
        54 | 244 | 348) echo "$window $((X + 14)) $((Y + 14)) $((WIDTH - 28)) $((HEIGHT - 28))"; return 0 ;;
        esac
    done
    return 1
}
lion_state() {
    geometry=$(lion_geometry) || { echo none; return; }
    set -- $geometry
    case $4 in 26) echo badge ;; 216) echo menu ;; 320) echo pane ;; *) echo none ;; esac
}
lion_is() { [ "$(lion_state)" = "$1" ]; }
wait_lion() { wait_for "${2:-20}" "the lion did not show as $1 (it is $(lion_state))" lion_is "$1" || fail "lion state"; }
# Clicks the badge until the menu opens, at most three times: a selection reported again
# while the pointer moves there places the badge anew (by the pointer where the application
# gives no bounds), and the click lands where it was.
open_menu_from_badge() {
    for attempt in 1 2 3; do
        click_badge
        wait_for 5 "" lion_is menu 2>/dev/null && return 0
        [ "$(lion_state)" = badge ] || break
    done
    fail "the badge did not open the menu (the lion is $(lion_state))"
}

# The lion's geometry, or a failure when it is not shown.
shown_lion() { lion_geometry || fail "the lion is not shown"; }
# Clicks the centre of the badge.
click_badge() {
    set -- $(shown_lion)
    xdotool mousemove $(($2 + 13)) $(($3 + 13)) click 1
}
# Clicks menu row N (0 = the first tone) of the open menu: rows start 49 below the content's
# top and are 30 high.
click_menu_row() {
    set -- $(shown_lion) "$1"
    xdotool mousemove $(($2 + 100)) $(($3 + 49 + 30 * $6 + 15)) click 1
}
# Moves the pointer out of the way (a hovered row is drawn highlighted).
park_pointer() { xdotool mousemove 1270 790; }

# The text of an AT-SPI target (see tools/E2EProbe.cpp) and a wait until it is EXPECTED.
text_of() { "$E2E_PROBE" text "$1" 2>/dev/null; }
text_is() { [ "$(text_of "$1")" = "$2" ]; }
wait_text() {
    wait_for "${3:-20}" "$1 did not read \"$2\"" text_is "$1" "$2" ||
        fail "$1 reads \"$(text_of "$1")\""
}

# The newest visible window of PID whose title contains TITLE.
window_of() {
    for window in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null | tac); do
        case $(xdotool getwindowname "$window" 2>/dev/null) in *"$2"*) echo "$window"; return 0 ;; esac
    done
    return 1
}
has_window() { window_of "$1" "$2" >/dev/null; }
activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"; }

# The badge shows beside the selection of TARGET: within 60 pixels of its extents.
badge_beside_selection() {
    selection=$("$E2E_PROBE" selection "$1") || fail "no selection in $1"
    set -- $selection
    sx=$3 sy=$4 sw=$5 sh=$6
    set -- $(shown_lion)
    bx=$2 by=$3
    [ $bx -lt $((sx + sw + 60)) ] && [ $((bx + 26)) -gt $((sx - 60)) ] &&
        [ $by -lt $((sy + sh + 60)) ] && [ $((by + 26)) -gt $((sy - 60)) ] ||
        fail "badge at $bx,$by is not beside the selection at $sx,$sy ${sw}x$sh"
}

# The badge shows within 60 pixels of the pointer: where the lion sits when the application
# gives no usable bounds of the selection (GTK 4.8).
badge_beside_pointer() {
    eval "$(xdotool getmouselocation --shell)"
    set -- $(shown_lion)
    bx=$2 by=$3
    [ $bx -lt $((X + 60)) ] && [ $((bx + 26)) -gt $((X - 60)) ] &&
        [ $by -lt $((Y + 60)) ] && [ $((by + 26)) -gt $((Y - 60)) ] ||
        fail "badge at $bx,$by is not beside the pointer at $X,$Y"
}

clipboard() { xclip -o -selection clipboard 2>/dev/null; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
# Makes the user's clipboard TEXT, held by an xclip of ours until someone else takes it.
own_clipboard() {
    printf '%s' "$1" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
    pids="$pids $!"
    wait_for 10 "xclip did not take the clipboard" clipboard_is "$1" || fail clipboard
}

history_file() { echo "$XDG_DATA_HOME/Quorvel/history.json"; }
# The history holds an entry rewriting ORIGINAL into REWRITTEN.
history_has() {
    /usr/bin/python3 - "$(history_file)" "$1" "$2" <<'PY'
import json, sys
try:
    entries = json.load(open(sys.argv[1]))
except (OSError, ValueError):
    sys.exit(1)
if isinstance(entries, dict):
    entries = entries.get("entries", [])
sys.exit(0 if any(e.get("original") == sys.argv[2] and e.get("rewritten") == sys.argv[3]
                  for e in entries) else 1)
PY
}

# The number of runs of the fake agent that rewrote text.
agent_runs() { grep -c '"draft"' "$HOME/fake-claude.log" 2>/dev/null || true; }

# Writes docs/images/NAME.png from the screen region X Y W H, only with E2E_WRITE_IMAGES=1.
picture() {
    [ "${E2E_WRITE_IMAGES:-0}" = 1 ] || return 0
    x=$2 y=$3 w=$4 h=$5
    [ $x -lt 0 ] && x=0; [ $y -lt 0 ] && y=0
    [ $((x + w)) -gt 1280 ] && w=$((1280 - x)); [ $((y + h)) -gt 800 ] && h=$((800 - y))
    mkdir -p "$E2E_HERE/../docs/images"
    "$E2E_PROBE" shot "$E2E_HERE/../docs/images/$1.png" $x $y $w $h || fail "picture $1"
}
# "X Y WIDTH HEIGHT" of WINDOW's client area on the screen (xdotool's geometry of a window
# that openbox reparented is off by the frame).
window_box() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ *Width/ {w = $NF} /^ *Height/ {h = $NF} END {print x, y, w, h}'
}

# A picture of the lion with the part of the screen around it.
picture_around_lion() {
    set -- "$1" $(shown_lion)
    picture "$1" $(($3 - 200)) $(($4 - 150)) $(($5 + 400)) $(($6 + 200))
}

# A picture of the lion and the application window WINDOW together, with a small margin.
picture_with_lion() {
    name=$1
    set -- $(window_box "$2")
    left=$1 top=$(($2 - 26)) right=$(($1 + $3)) bottom=$(($2 + $4))
    if geometry=$(lion_geometry); then
        set -- $geometry
        [ $2 -lt $left ] && left=$2; [ $3 -lt $top ] && top=$3
        [ $(($2 + $4)) -gt $right ] && right=$(($2 + $4))
        [ $(($3 + $5)) -gt $bottom ] && bottom=$(($3 + $5))
    fi
    picture "$name" $((left - 10)) $((top - 10)) $((right - left + 20)) $((bottom - top + 20))
}

# Opens the tray icon's menu with a click and waits until it is shown.
visible_windows() { xdotool search --onlyvisible --pid "$quorvel_pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
open_tray_menu() {
    eval "$(xdotool getwindowgeometry --shell "$(icon_window)" | sed 's/^/ICON_/')"
    shown=$(visible_windows)
    xdotool mousemove $((ICON_X + ICON_WIDTH / 2)) $((ICON_Y + ICON_HEIGHT / 2)) click 1
    wait_for 20 "the tray menu did not open" more_windows_than "$shown" || fail "tray menu"
}
# The region of the open tray menu under the icon: the tallest window of quorvel.
picture_tray_menu() {
    MENU_HEIGHT=0
    for window in $(xdotool search --onlyvisible --pid "$quorvel_pid" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        [ "$HEIGHT" -gt "$MENU_HEIGHT" ] && MENU_X=$X MENU_Y=$Y MENU_WIDTH=$WIDTH MENU_HEIGHT=$HEIGHT
    done
    picture "$1" $((MENU_X - 20)) 0 $((MENU_WIDTH + 40)) $((MENU_Y + MENU_HEIGHT + 20))
}

# Presses Ctrl+Z in the focused application, at most three times, until TARGET reads TEXT.
undo_until() {
    for press in 1 2 3; do
        xdotool key --clearmodifiers ctrl+z
        wait_for 2 "" text_is "$1" "$2" 2>/dev/null && { echo "   undone with $press Ctrl+Z"; return 0; }
    done
    fail "undo did not restore \"$2\"; $1 reads \"$(text_of "$1")\""
}

# Fails when CONDITION stops holding within SECONDS (polled every 0.05 s): for what must not
# happen, such as a badge over a password field.
stays_for() {
    limit=$(($1 * 20)); message=$2; shift 2
    n=0
    while [ $n -lt $limit ]; do
        "$@" || fail "$message"
        n=$((n + 1))
        sleep 0.05
    done
}
lion_hidden() { lion_is none; }
# True when the lion stays hidden for a whole second, longer than the selection monitor's
# 0.3 s settle time and its read: no report of an earlier selection is still on its way.
lion_hidden_a_second() {
    n=0
    while [ $n -lt 20 ]; do
        lion_hidden || return 1
        n=$((n + 1))
        sleep 0.05
    done
}
# Replaces the whole text of mousepad with TEXT, pasted (xdotool's typing can drop characters
# on a loaded machine), and waits until the lion has settled hidden on the empty selection the
# paste leaves. Only then does the next badge stand for the next selection: a badge left from
# an earlier one (mousepad's undo selects what it restores) still holds that earlier text until
# the monitor reports the new selection, and a click on it in that time opens the menu on it.
paste_into_mousepad() {
    own_clipboard "$1"
    activate "$mousepad_window"
    xdotool key --clearmodifiers ctrl+a ctrl+v
    wait_text "pid:$mousepad_pid" "$1"
    wait_for 15 "the lion did not hide once the paste left nothing selected" \
        lion_hidden_a_second || fail "lion stays ($(lion_state))"
}
# How long something that must not happen is watched for.
absence_seconds=2

# Starts APP (its arguments follow) once for the suite; waits for a window titled TITLE and
# activates it. Sets app_pid and app_window.
start_app() {
    key=$1 title=$2; shift 2
    background "$key" "$@"
    eval "app_pid=\$${key}_pid"
    wait_for 90 "$key did not show a window titled $title" has_window "$app_pid" "$title" ||
        fail "$key"
    app_window=$(window_of "$app_pid" "$title")
    activate "$app_window"
}

# The badge shows (beside the selection of TARGET); the menu's first tone replaces
# ORIGINAL with REWRITTEN (TARGET then reads EXPECTED, REWRITTEN by default), the lion hides
# and the history records it.
rewrite_selection() {
    target=$1 original=$2 rewritten=$3 expected=${4:-$3}
    wait_lion badge
    open_menu_from_badge
    click_menu_row 0
    wait_text "$target" "$expected" 30
    wait_for 10 "the lion did not hide after the rewrite" lion_hidden || fail "lion stays"
    wait_for 10 "the history has no entry of the rewrite" history_has "$original" "$rewritten" ||
        fail "history: $(cat "$(history_file)" 2>/dev/null)"
}

# How far the open menu's gauge is filled, in percent: the right-most coloured pixel of the
# bar, which runs from 12 to 204 across the 216-wide menu, 28 to 36 down (under the label).
gauge_percent() {
    set -- $(shown_lion)
    fill=$("$E2E_PROBE" fill $(($2 + 12)) $(($3 + 28)) 192 8)
    echo $(((fill + 1) * 100 / 192))
}
# A heated verdict scores 0.55 or more.
heated_percent=55
# Waits until the gauge shows a verdict and its fill has stopped easing; prints its percent.
gauge_settled() {
    previous=-1
    n=0
    while [ $n -lt 100 ]; do
        now=$(gauge_percent)
        [ "$now" -gt 0 ] && [ "$now" = "$previous" ] && { echo "$now"; return 0; }
        previous=$now
        n=$((n + 1))
        sleep 0.1
    done
    fail "the gauge did not settle (it reads $previous %)"
}

# Starts Firefox ESR on page.html once for the suite (the scenarios that use it may run alone)
# and waits until the page is on the accessibility bus. Sets firefox_window.
start_firefox() {
    if [ -n "${firefox_pid:-}" ] && kill -0 "$firefox_pid" 2>/dev/null; then
        activate "$firefox_window"
        return 0
    fi
    mkdir -p "$E2E_WORK/firefox"
    cat >"$E2E_WORK/firefox/user.js" <<'PREFS'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
PREFS
    # A loaded 2-core machine starts Firefox with a new profile in well over 30 s.
    start_app firefox "end-to-end page" firefox-esr -profile "$E2E_WORK/firefox" -no-remote \
        "file://$E2E_HERE/page.html"
    firefox_window=$app_window
    wait_for 120 "the page did not reach the accessibility bus" page_ready || fail firefox
}
page_ready() { "$E2E_PROBE" center name:area >/dev/null 2>&1; }

# Clicks into the field named NAME and selects its whole text.
select_field() {
    set -- $("$E2E_PROBE" center "name:$1") || fail "no field $1"
    xdotool mousemove "$1" "$2" click 1
    xdotool key --clearmodifiers ctrl+a
}
