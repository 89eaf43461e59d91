#!/usr/bin/env bash
# The first search of the day: orbisco-cli against the parallel floor with the page cache
# emptied before every run (echo 3 > /proc/sys/vm/drop_caches, which needs root), and the
# warm-cache catalogue against the same floor on five threads.
#
#   bench/cold.sh [--runs N] [--work DIR] [--threads "1 4 8 16 32"] [--baseline CLI]
#
# --baseline names a second orbisco-cli (an earlier build) run in the same rounds, alternating
# with this one, so the two are compared side by side on a machine whose load changes.
# --work is the folder bench/run.sh generates its collections into (catalog/ and full/);
# run bench/run.sh once first. Medians of alternating runs; paste the output into
# bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/samples.sh

runs=5
work=/tmp/orbisco-bench-work
threads="1 4 8 16 32"
baseline=""
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        --threads) threads="$2"; shift 2 ;;
        --baseline) baseline="$2"; shift 2 ;;
        *) echo "usage: bench/cold.sh [--runs N] [--work DIR] [--threads LIST] [--baseline CLI]" >&2; exit 2 ;;
    esac
done
for folder in catalog full; do
    [ -d "$work/$folder" ] || { echo "bench/cold.sh: no $work/$folder; run bench/run.sh --work $work first" >&2; exit 1; }
done

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBISCO_BUILD_BENCH=ON \
      -DORBISCO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 8 >/dev/null
floor="$build/bench/orbisco-floor-parallel"
cli="$build/orbisco-cli"

cold=1
if ! { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    cold=0
    echo "bench/cold.sh: cannot empty the page cache (not root?): cold runs skipped" >&2
fi
drop() { sync; echo 3 >/proc/sys/vm/drop_caches; }


for ((r = 1; r <= runs; r++)); do
    if [ "$cold" -eq 1 ]; then
        for t in $threads; do
            drop; record "floor_cat_$t" "$(seconds "$floor" catalog "$t" "$work/catalog")"
            drop; record "floor_chk_$t" "$(seconds "$floor" checks "$t" "$work/full")"
        done
        drop; record cli_cat "$(seconds "$cli" --recursive --format json "$work/catalog")"
        drop; record cli_chk "$(seconds "$cli" --recursive --checks --format json "$work/full")"
        if [ -n "$baseline" ]; then
            drop; record base_cat "$(seconds "$baseline" --recursive --format json "$work/catalog")"
            drop; record base_chk "$(seconds "$baseline" --recursive --checks --format json "$work/full")"
        fi
    fi
    "$floor" catalog 5 "$work/catalog" >/dev/null  # warm
    record warm_floor "$(seconds "$floor" catalog 5 "$work/catalog")"
    record warm_cli "$(seconds "$cli" --recursive --format json "$work/catalog")"
    if [ -n "$baseline" ]; then
        record warm_base "$(seconds "$baseline" --recursive --format json "$work/catalog")"
    fi
done

echo "Orbisco cold-cache benchmarks: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -sr), $runs runs each"
best() {  # prefix; prints "seconds threads" of the fastest median
    for t in $threads; do echo "$(med "$1_$t") $t"; done | sort -g | head -n 1
}
if [ "$cold" -eq 1 ]; then
    for t in $threads; do
        printf 'parallel floor, cold, %2d threads: catalogue %.3f s, checks %.3f s\n' "$t" \
            "$(med "floor_cat_$t")" "$(med "floor_chk_$t")"
    done
    read -r bc tc < <(best floor_cat)
    read -r bk tk < <(best floor_chk)
    printf 'cold catalogue, orbisco-cli json %.3f s / floor %.3f s (%d threads): %.3f   goal <= 1.3\n' \
        "$(med cli_cat)" "$bc" "$tc" "$(awk -v a="$(med cli_cat)" -v b="$bc" 'BEGIN { print a / b }')"
    printf 'cold checks, orbisco-cli --checks json %.3f s / floor %.3f s (%d threads): %.3f   goal <= 1.3\n' \
        "$(med cli_chk)" "$bk" "$tk" "$(awk -v a="$(med cli_chk)" -v b="$bk" 'BEGIN { print a / b }')"
fi
printf 'warm catalogue, orbisco-cli json %.3f s / floor %.3f s (5 threads): %.3f   goal <= 1.6\n' \
    "$(med warm_cli)" "$(med warm_floor)" "$(awk -v a="$(med warm_cli)" -v b="$(med warm_floor)" 'BEGIN { print a / b }')"
if [ -n "$baseline" ]; then
    echo "baseline $baseline, the same rounds:"
    if [ "$cold" -eq 1 ]; then
        printf '  cold catalogue %.3f s (%.3f of the floor), cold checks %.3f s (%.3f)\n' \
            "$(med base_cat)" "$(awk -v a="$(med base_cat)" -v b="$bc" 'BEGIN { print a / b }')" \
            "$(med base_chk)" "$(awk -v a="$(med base_chk)" -v b="$bk" 'BEGIN { print a / b }')"
    fi
    printf '  warm catalogue %.3f s (%.3f of the floor)\n' "$(med warm_base)" \
        "$(awk -v a="$(med warm_base)" -v b="$(med warm_floor)" 'BEGIN { print a / b }')"
fi
