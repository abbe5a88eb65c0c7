# Firefox ESR on a local page. Gecko's accessibility writes report success and change
# nothing, so the rewrite is pasted: the textarea, the input and the contenteditable are
# replaced and the user's clipboard is back afterwards. A read-only textarea takes no paste:
# the rewrite is left on the clipboard with its receipt. The password input shows no badge and
# is never read, not even through the shortcut and a tone pick.
keepsake="the user's own clipboard"
start_firefox

for field in area line rich; do
    case $field in
    area) original="This page is a mess and I hate it."
          rewritten="This page could be tidier; shall we improve it together?" ;;
    line) original="stop ignoring my emails"
          rewritten="could you get back to my emails when you can?" ;;
    rich) original="Nobody read the spec, obviously."
          rewritten="It looks like the spec was missed; could we go over it?" ;;
    esac
    own_clipboard "$keepsake"
    select_field $field
    wait_lion badge
    badge_beside_selection "name:$field"
    rewrite_selection "name:$field" "$original" "$rewritten"
    wait_for 10 "the clipboard was not given back after the paste into $field" clipboard_is "$keepsake" ||
        fail "clipboard holds \"$(clipboard)\""
done

# The read-only textarea: the clipboard receipt.
own_clipboard "$keepsake"
select_field fixed
wait_lion badge
open_menu_from_badge
click_menu_row 0
wait_lion pane 30
park_pointer
picture_around_lion e2e-receipt
wait_for 10 "the receipt's rewrite is not on the clipboard" clipboard_is \
    "Kindly: Read the manual before you ask me again." || fail "clipboard holds \"$(clipboard)\""
[ "$(text_of name:fixed)" = "Read the manual before you ask me again." ] || fail "the read-only field changed"
xdotool key Escape
wait_for 10 "Escape did not dismiss the receipt" lion_hidden || fail "receipt stays"

# The password input.
runs=$(agent_runs)
own_clipboard "$keepsake"
select_field secret
stays_for $absence_seconds "a badge showed over the password input" lion_hidden
xdotool key --clearmodifiers ctrl+shift+t
# The shortcut should open nothing here; when the field's kind could not be read in time it
# opens the menu, and a tone picked then must still read nothing.
menu_open() { lion_is menu; }
if wait_for $absence_seconds "" menu_open 2>/dev/null; then
    echo "   the shortcut opened the menu over the password input; picking a tone"
    click_menu_row 0
    settled() { ! lion_is badge && ! lion_is menu; }
    wait_for 30 "the lion kept working over the password input" settled || fail "lion busy"
    xdotool key Escape
fi
[ "$(agent_runs)" = "$runs" ] || fail "the agent was run for the password input"
clipboard_is "$keepsake" || fail "the password input was copied: the clipboard holds \"$(clipboard)\""
