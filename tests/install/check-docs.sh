#!/usr/bin/env bash
# The man pages and the completion keep up with the programs: every option that
# `orbisco-cli --help` and `orbisco --help` list is in the man page's OPTIONS, every box and
# format in its BOXES and FORMATS, and the completion offers exactly those options, boxes
# and formats.
# Usage: check-docs.sh ORBISCO_CLI ORBISCO MAN_DIR COMPLETION_FILE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$1 gui=$2 man_dir=$3 completion=$4
. "$completion"
. "$here/complete.sh"

# The option names of a --help text, one a line.
help_options() {
    sed -n '/^Options:/,/^$/p' | grep -oE '^  -[^ ]+(, -[^ ]+)*' | sed 's/^  //; s/, /\n/g'
}
# A list such as "a, b, c or d" or "a, b, c.", one item a line.
list_items() {
    sed -E 's/ or /, /; s/\.$//; s/, /\n/g'
}
# One section of a rendered man page, its lines joined.
man_section() {
    LC_ALL=C MANWIDTH=1000 man -l "$1" 2>/dev/null |
        awk -v s="$2" '/^[A-Z]/ { f = ($0 == s); next } f' | tr -s ' \n' ' '
}
sorted_lines() { LC_ALL=C sort -u; }

status=0
fail() { echo "$*"; status=1; }

cli_help=$("$cli" --help) || fail "orbisco-cli --help failed"
gui_help=$("$gui" --help) || fail "orbisco --help failed"
cli_options=$(help_options <<<"$cli_help" | sorted_lines)
gui_options=$(help_options <<<"$gui_help" | sorted_lines)
help_line=$(tr -s ' \n' ' ' <<<"$cli_help")
boxes=$(sed -E 's/.*BOX is one of ([^.]*\.).*/\1/' <<<"$help_line" | list_items | sorted_lines)
formats=$(sed -E 's/.*Output format: ([^.]*\.).*/\1/' <<<"$help_line" | list_items | sorted_lines)
[[ $(wc -l <<<"$cli_options") -ge 10 ]] || fail "too few options read from orbisco-cli --help"
[[ $(wc -l <<<"$boxes") -ge 10 ]] || fail "too few boxes read from orbisco-cli --help"
[[ $(wc -l <<<"$formats") -ge 2 ]] || fail "too few formats read from orbisco-cli --help"

# in_section TEXT WORD: WORD stands on its own in TEXT (not as part of a longer option).
in_section() { grep -qE -- "(^|[ ,(])$2([ ,.)]|$)" <<<"$1"; }

check_page() {  # PAGE SECTION WORDS
    local text word
    text=$(man_section "$man_dir/$1" "$2")
    [[ -n $text ]] || { fail "$1 has no $2 section"; return; }
    while read -r word; do
        in_section "$text" "$word" || fail "$1: $2 does not name $word"
    done <<<"$3"
}
check_page orbisco-cli.1 OPTIONS "$cli_options"
check_page orbisco-cli.1 BOXES "$boxes"
check_page orbisco-cli.1 FORMATS "$formats"
check_page orbisco.1 OPTIONS "$gui_options"

same() {  # WHAT EXPECTED ACTUAL
    [[ $2 == "$3" ]] || fail "the completion's $1 differ from --help:"$'\n'"$(diff <(echo "$2") <(echo "$3"))"
}
same options "$cli_options" "$(complete_words orbisco-cli - | sorted_lines)"
same boxes "$boxes" "$(complete_words orbisco-cli --only '' | sorted_lines)"
same formats "$formats" "$(complete_words orbisco-cli --format '' | sorted_lines)"

# An option that takes a value (<VALUE> in --help) is followed by its value, never by
# another option; one that takes none is.
while read -r line; do
    value=0
    [[ $line == *'<'* ]] && value=1
    for option in $(grep -oE '(^|, )-[^ ,]+' <<<"$line" | sed 's/^, //'); do
        offered=$(complete_words orbisco-cli "$option" - | grep -c -- '^-')
        if ((value == 1 && offered > 0)); then
            fail "the completion offers options after $option, which takes a value"
        elif ((value == 0 && offered == 0)); then
            fail "the completion offers no options after $option, which takes no value"
        fi
    done
done < <(sed -n '/^Options:/,/^$/p' <<<"$cli_help" | grep -E '^  -' | sed 's/^  //')
if ((status)); then
    echo "An option of orbisco-cli has one entry in res/man/orbisco-cli.1.scd (OPTIONS) and one"
    echo "word in the options list of res/completion/orbisco-cli (NAME:KIND when it takes a value)."
fi
exit $status
