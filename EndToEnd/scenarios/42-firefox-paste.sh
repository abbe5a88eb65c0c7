# Pastes that hold accents and emoji, in Firefox: the textarea, where the rewrite's last line
# holds an emoji (Gecko puts U+FEFF after it in the text it exposes), and one paragraph of an
# editable area of three (its root shows each paragraph as U+FFFC). Each paste lands, the lion
# shows no receipt, and the user's clipboard is back byte for byte.
start_firefox
printf 'caf\303\251 cr\303\250me \360\237\215\260\nsecond line\n' >"$E2E_WORK/keepsake"
# Makes the user's clipboard the bytes of FILE, held by an xclip of ours.
own_clipboard_bytes() {
    xclip -selection clipboard -quiet <"$1" >/dev/null 2>&1 &
    pids="$pids $!"
    wait_for 10 "xclip did not take the clipboard" clipboard_holds "$1" || fail clipboard
}
clipboard_holds() { xclip -o -selection clipboard 2>/dev/null | cmp -s - "$1"; }
# Waits until the lion has hidden after the tone pick; a receipt on the way fails.
hidden_without_receipt() {
    ! lion_is pane || fail "the lion showed a receipt: $(cat "$E2E_WORK/quorvel.log" | tail -n 3)"
    lion_hidden
}

for field in note notes; do
    case $field in
    note) original="The café menu is wrong again."
          rewritten=$(printf 'The café menu needs one more fix 🙏\nCould we look at it? 👍 merci')
          expected=$rewritten ;;
    notes) original="The coffee was cold and nobody cared."
           rewritten=$(printf 'The coffee had gone cold. 😕\nNext time I’ll bring café au lait 👍 for all.')
           expected=$(printf 'Nobody came to the meeting.\n%s\nSee you next week.' "$rewritten") ;;
    esac
    own_clipboard_bytes "$E2E_WORK/keepsake"
    if [ $field = note ]; then
        select_field note
    else
        # The middle paragraph: a click in the middle of the area, then the line.
        set -- $("$E2E_PROBE" center "name:notes") || fail "no field notes"
        xdotool mousemove "$1" "$2" click 1
        xdotool key --clearmodifiers Home shift+End
    fi
    wait_lion badge
    open_menu_from_badge
    click_menu_row 0
    wait_for 30 "$field did not read the rewrite" sh -c \
        '[ "$("$E2E_PROBE" paragraphs "name:$0")" = "$1" ]' "$field" "$expected" ||
        fail "$field reads \"$("$E2E_PROBE" paragraphs "name:$field")\""
    wait_for 10 "the lion did not hide after the paste into $field" hidden_without_receipt
    wait_for 10 "the history has no entry of the rewrite" history_has "$original" "$rewritten" ||
        fail "history: $(cat "$(history_file)" 2>/dev/null)"
    wait_for 10 "the user's clipboard did not come back byte for byte after the paste into $field" \
        clipboard_holds "$E2E_WORK/keepsake" || fail "clipboard holds \"$(clipboard)\""
done
