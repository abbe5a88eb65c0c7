# Firefox ESR on a local page. Gecko's accessibility writes report success and change
# nothing, so the rewrite is pasted: the textarea, the input and the contenteditable are
# replaced and the user's clipboard is back afterwards.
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
