#!/usr/bin/env bash
# The catalogue file's costs, each beside what it is measured against:
#   fill      the first search with --catalog into a new file, against the same search
#             without it (goal: at most 1.15x);
#   repeat    the core's Search (with checks and subfolders, as both programs run it) of the
#             unchanged collection with the filled catalogue, page cache emptied first when
#             root, against the stat-only parallel
#             floor at its best thread count (goal: at most 1.3x); the same through
#             orbisco-cli, whose JSON report of every entry comes on top, for reference;
#   reverify  --reverify of the full-size images, against the checks pass without the
#             catalogue (goal: at most 1.15x), warm and, when root, with the page cache
#             emptied before each run.
#
#   bench/catalogue.sh [--runs N] [--work DIR] [--threads "1 4 8 16 32"]
#                      [--parts "fill repeat reverify"]
#
# --work holds the collections catalog/ and full/ that bench/run.sh generates (run it once
# with the same --work first). Medians of alternating runs; paste the output into
# bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/samples.sh

runs=5
work=/tmp/orbisco-bench-work
threads="1 4 8 16 32"
parts="fill repeat reverify"
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        --threads) threads="$2"; shift 2 ;;
        --parts) parts="$2"; shift 2 ;;
        *) echo "usage: bench/catalogue.sh [--runs N] [--work DIR] [--threads LIST] [--parts LIST]" >&2; exit 2 ;;
    esac
done
part() { [[ " $parts " == *" $1 "* ]]; }
for folder in catalog full; do
    [ -d "$work/$folder" ] || { echo "bench/catalogue.sh: no $work/$folder; run bench/run.sh --work $work first" >&2; exit 1; }
done

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBISCO_BUILD_BENCH=ON \
      -DORBISCO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 8 >/dev/null
floor="$build/bench/orbisco-floor-parallel"
cli="$build/orbisco-cli"
scan="$build/bench/orbisco-bench-scan"
db="$work/catalogue-bench"
mkdir -p "$db"

cold=1
drop() { [ "$cold" = 1 ] && sync && echo 3 >/proc/sys/vm/drop_caches; return 0; }
if ! { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    cold=0
    echo "bench/catalogue.sh: cannot empty the page cache (not root?): the repeat runs are warm" >&2
fi


cli_catalog=("$cli" --recursive --checks --format json)
# Warm the cache for the warm comparisons, again in every round after the cold runs.
warm() {
    (part fill || part repeat) && seconds "${cli_catalog[@]}" "$work/catalog" >/dev/null
    part reverify && seconds "${cli_catalog[@]}" "$work/full" >/dev/null
    return 0
}
warm
for ((r = 1; r <= runs; r++)); do
    [ "$r" -gt 1 ] && [ "$cold" = 1 ] && warm
    if part fill; then
        rm -f "$db/fill.sqlite3"*
        record without "$(seconds "${cli_catalog[@]}" "$work/catalog")"
        record fill "$(seconds "${cli_catalog[@]}" --catalog "$db/fill.sqlite3" "$work/catalog")"
    fi
    if part repeat; then
        [ -f "$db/fill.sqlite3" ] || seconds "${cli_catalog[@]}" --catalog "$db/fill.sqlite3" "$work/catalog" >/dev/null
        for t in $threads; do
            drop
            record "stat_$t" "$(seconds "$floor" stat "$t" "$work/catalog")"
        done
        drop
        record repeat "$(seconds "$scan" --search --checks --catalog "$db/fill.sqlite3" "$work/catalog")"
        drop
        record repeat_cli "$(seconds "${cli_catalog[@]}" --catalog "$db/fill.sqlite3" "$work/catalog")"
    fi
    if part reverify; then
        [ -f "$db/full.sqlite3" ] || seconds "${cli_catalog[@]}" --catalog "$db/full.sqlite3" "$work/full" >/dev/null
        # The repeat's runs above emptied the page cache: the warm pair needs it filled again.
        seconds "${cli_catalog[@]}" "$work/full" >/dev/null
        record checks "$(seconds "${cli_catalog[@]}" "$work/full")"
        record reverify "$(seconds "${cli_catalog[@]}" --catalog "$db/full.sqlite3" --reverify "$work/full")"
        if [ "$cold" = 1 ]; then
            drop
            record cold_checks "$(seconds "${cli_catalog[@]}" "$work/full")"
            drop
            record cold_reverify "$(seconds "${cli_catalog[@]}" --catalog "$db/full.sqlite3" --reverify "$work/full")"
        fi
    fi
done

best_t="" best=""
if part repeat; then
    for t in $threads; do
        m=$(med "stat_$t")
        if [ -z "$best" ] || awk -v a="$m" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$m best_t=$t; fi
    done
fi
files=$(find "$work/catalog" -type f | wc -l)
full=$(find "$work/full" -type f | wc -l)
cache=$([ "$cold" = 1 ] && echo "page cache emptied" || echo "warm cache")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
line() { printf '%-62s %9.3f %9.3f %7s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }
printf '%-62s %9s %9s %7s\n' "job (orbisco-cli --recursive --checks --format json)" "median s" "against" "ratio"
part fill && line "first fill of $files files vs the same search without" "$(med fill)" "$(med without)"
if part repeat; then
    line "core scan repeat, unchanged, $cache, vs stat floor ($best_t thr)" "$(med repeat)" "$best"
    line "  the same through orbisco-cli (JSON of every entry)" "$(med repeat_cli)" "$best"
fi
if part reverify; then
    line "--reverify of $full full-size images vs checks without, warm" "$(med reverify)" "$(med checks)"
    if [ "$cold" = 1 ]; then
        line "  the same, page cache emptied before each run" "$(med cold_reverify)" "$(med cold_checks)"
    fi
fi
echo "runs: $runs; load $(cut -d' ' -f1-3 /proc/loadavg) at the end$(part repeat && printf '; stat floor medians by threads:' && for t in $threads; do printf ' %s=%.3f' "$t" "$(med "stat_$t")"; done)"
