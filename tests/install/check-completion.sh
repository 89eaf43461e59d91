#!/usr/bin/env bash
# The orbisco-cli completion on command lines a user types, in a folder of its own.
# Usage: check-completion.sh COMPLETION_FILE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$1"
. "$here/complete.sh"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" && mkdir roms "roms two" rest && touch rom.gb

# Each case: the expected candidates joined by "|" and, after " ; ", the words after
# orbisco-cli, the last one being completed ("_" stands for an empty word).
cases=(
    '--format ; --form'
    '--force|--format ; --fo'
    '--dupes ; --recursive --du'
    'gameboy-color|gameboy-color-only ; --only gameboy-c'
    'mbc1|mbc2|mbc3|mbc5|mmm01 ; -c --only m'
    'table|tsv ; -f t'
    'csv|json|table|tsv ; --format _'
    'json ; --format = j'
    'csv|json|table|tsv ; --format ='
    ' ; --crc _'
    ' ; --producer Nin'
    'rest|roms|roms two ; r'
    'roms|roms two ; --checks roms'
    'rest|roms|roms two ; --only rom _'
    ' ; -- --f'
    'rest|roms|roms two ; -- --only r'
)

status=0
for case in "${cases[@]}"; do
    expected=${case%% ; *}
    read -ra words <<<"${case#* ; }"
    words=("${words[@]/#_/}")
    actual=$(complete_words orbisco-cli "${words[@]}" | paste -sd '|')
    if [[ $actual != "$expected" ]]; then
        echo "orbisco-cli ${case#* ; }: expected '$expected', got '$actual'"
        status=1
    fi
done
exit $status
