#!/usr/bin/env bash
# The header diagnosis against the same search without it: orbisco-cli with and without
# --diagnose, alternating, over 100,000 header-sized files (no checks, and with --checks), over
# full-size images with --checks, and the repeat of a search with a catalogue filled by the
# same search (with --diagnose, kept records stand in for reading the files).
#
#   bench/diagnose.sh [--runs N] [--files N] [--full-files N] [--work DIR]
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
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --files) files="$2"; shift 2 ;;
        --full-files) full_files="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        *) echo "usage: bench/diagnose.sh [--runs N] [--files N] [--full-files N] [--work DIR]" >&2
           exit 2 ;;
    esac
done

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBISCO_BUILD_BENCH=ON \
      -DORBISCO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 >/dev/null
cli="$build/orbisco-cli"
gen="$build/bench/orbisco-gen-collection"
mkdir -p "$work"
[ -d "$work/small" ] || "$gen" --out "$work/small" --count "$files" --seed 24 >&2
[ -d "$work/full" ] || "$gen" --out "$work/full" --count "$full_files" --seed 25 --full >&2

small=("$cli" --recursive --format json "$work/small")
small_checks=("${small[@]}" --checks)
full=("$cli" --recursive --checks --format json "$work/full")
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

for ((r = 1; r <= runs; r++)); do
    pair small "${small[@]}"
    pair small_checks "${small_checks[@]}"
    pair full "${full[@]}"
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
row "$files files, --checks, repeat with its catalogue" repeat "goal: as fast"
