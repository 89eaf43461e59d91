#!/usr/bin/env bash
# The header diagnosis against the same search without it: orbisco-cli with and without
# --diagnose, alternating, over 100,000 header-sized files (no checks, and with --checks), over
# full-size images with --checks, and the repeat of a search with a catalogue filled by the
# same search (with --diagnose, kept records stand in for reading the files). The floor beside
# them: walking the tree and reading 512 bytes of each file against reading every byte, with
# nothing else (orbisco-floor-parallel, one thread per core). With --baseline, an earlier
# orbisco-cli's --diagnose against this one's, alternating too.
#
#   bench/diagnose.sh [--runs N] [--files N] [--full-files N] [--work DIR] [--baseline CLI]
#
# The collections are generated into --work (default /tmp/orbisco-bench-diagnose) once and
# kept. Medians of the ratios of side-by-side runs; paste the output into bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/samples.sh

runs=7
files=100000
full_files=3000
work=/tmp/orbisco-bench-diagnose
baseline=
while [ $# -gt 0 ]; do
    case "$1" in
        --baseline) baseline="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --files) files="$2"; shift 2 ;;
        --full-files) full_files="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        *) echo "usage: bench/diagnose.sh [--runs N] [--files N] [--full-files N] [--work DIR]" \
                "[--baseline CLI]" >&2
           exit 2 ;;
    esac
done

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBISCO_BUILD_BENCH=ON \
      -DORBISCO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 >/dev/null
cli="$build/orbisco-cli"
gen="$build/bench/orbisco-gen-collection"
floor="$build/bench/orbisco-floor-parallel"
mkdir -p "$work"
[ -d "$work/small" ] || "$gen" --out "$work/small" --count "$files" --seed 24 >&2
[ -d "$work/full" ] || "$gen" --out "$work/full" --count "$full_files" --seed 25 --full >&2

small=("$cli" --recursive --format json "$work/small")
small_checks=("${small[@]}" --checks)
full=("$cli" --recursive --checks --format json "$work/full")
full_plain=("$cli" --recursive --format json "$work/full")
db="$work/catalogue"
mkdir -p "$db"
rm -f "$db"/*.sqlite3*
"${small_checks[@]}" --catalog "$db/plain.sqlite3" >/dev/null 2>&1 || true
"${small_checks[@]}" --diagnose --catalog "$db/diagnose.sqlite3" >/dev/null 2>&1 || true
"${full[@]}" >/dev/null 2>&1 || true  # warms the page cache

pair() {  # key, command...: one run without --diagnose and one with, in alternating order
    local key=$1 a b
    shift
    if (( r % 2 )); then
        a=$(seconds "$@"); b=$(seconds "$@" --diagnose)
    else
        b=$(seconds "$@" --diagnose); a=$(seconds "$@")
    fi
    record "${key}_off" "$a"; record "${key}_on" "$b"
    record "${key}_ratio" "$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')"
}

# key, command A..., --, command B...: both, in alternating order.
versus() {
    local key=$1 a b
    shift
    local -a one=() two=()
    while [ "$1" != "--" ]; do one+=("$1"); shift; done
    shift
    two=("$@")
    if (( r % 2 )); then
        a=$(seconds "${one[@]}"); b=$(seconds "${two[@]}")
    else
        b=$(seconds "${two[@]}"); a=$(seconds "${one[@]}")
    fi
    record "${key}_off" "$a"; record "${key}_on" "$b"
    record "${key}_ratio" "$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')"
}

for ((r = 1; r <= runs; r++)); do
    pair small "${small[@]}"
    pair small_checks "${small_checks[@]}"
    pair full "${full[@]}"
    pair full_plain "${full_plain[@]}"
    versus floor_small "$floor" catalog 0 "$work/small" -- "$floor" checks 0 "$work/small"
    versus floor_full "$floor" catalog 0 "$work/full" -- "$floor" checks 0 "$work/full"
    if [ -n "$baseline" ]; then
        versus before "$baseline" --recursive --format json --diagnose "$work/small" -- \
            "${small[@]}" --diagnose
    fi
    # The repeat: each catalogue filled by the search it serves.
    if (( r % 2 )); then
        a=$(seconds "${small_checks[@]}" --catalog "$db/plain.sqlite3")
        b=$(seconds "${small_checks[@]}" --diagnose --catalog "$db/diagnose.sqlite3")
    else
        b=$(seconds "${small_checks[@]}" --diagnose --catalog "$db/diagnose.sqlite3")
        a=$(seconds "${small_checks[@]}" --catalog "$db/plain.sqlite3")
    fi
    record repeat_off "$a"; record repeat_on "$b"
    record repeat_ratio "$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')"
done

echo "Orbisco header diagnosis: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $runs runs each, medians"
printf '%-58s %9s %9s %7s\n' "search (orbisco-cli --recursive --format json)" "without" "with" "ratio"
row() { printf '%-58s %9.3f %9.3f %7.3f   %s\n' "$1" "$(med "$2_off")" "$(med "$2_on")" "$(med "$2_ratio")" "$3"; }
row "$files header-sized files" small "goal <= 1.05"
row "$files header-sized files, --checks" small_checks "goal <= 1.05"
row "$full_files full-size images, --checks" full "goal <= 1.05"
row "$full_files full-size images" full_plain "every byte against 512"
row "$files files, --checks, repeat with its catalogue" repeat "goal: as fast"
echo
printf '%-58s %9s %9s %7s\n' "floor (orbisco-floor-parallel, a thread per core)" "512 bytes" "every byte" "ratio"
row "$files header-sized files" floor_small "the floor of the first row"
row "$full_files full-size images" floor_full "the floor of the last row"
if [ -n "$baseline" ]; then
    echo
    printf '%-58s %9s %9s %7s\n' "--diagnose, $files header-sized files" "before" "after" "ratio"
    row "$baseline against $cli" before ""
fi
