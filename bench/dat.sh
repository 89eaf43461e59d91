#!/usr/bin/env bash
# DAT verification against the checks alone: orbisco-cli --checks with and without the two
# No-Intro DATs over the full-size collection, alternating, warm and (as root) with the page
# cache emptied before every run. Then the same searches repeated with a catalogue filled by
# them: with a DAT of the collection itself (orbisco-bench-dat-of: every file a good dump,
# which its record settles) and with the No-Intro DATs (every file unknown and longer than
# their shortest rom, so each is read again).
#
#   bench/dat.sh [--runs N] [--work DIR] [--dats DIR]
#
# --work is the folder bench/run.sh generates its collections into (its full/ is used); run
# bench/run.sh --full-files 3000 --work DIR once first. Medians; paste into bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/samples.sh

runs=5
work=/tmp/orbisco-bench-work
dats="../shared/data/dats"
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        --dats) dats="$2"; shift 2 ;;
        *) echo "usage: bench/dat.sh [--runs N] [--work DIR] [--dats DIR]" >&2; exit 2 ;;
    esac
done
[ -d "$work/full" ] || { echo "bench/dat.sh: no $work/full; run bench/run.sh --work $work first" >&2; exit 1; }
gb="$dats/no-intro - Nintendo - Game Boy.dat"
gbc="$dats/no-intro - Nintendo - Game Boy Color.dat"
for dat in "$gb" "$gbc"; do
    [ -f "$dat" ] || { echo "bench/dat.sh: no $dat" >&2; exit 1; }
done

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBISCO_BUILD_BENCH=ON \
      -DORBISCO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 8 >/dev/null
cli="$build/orbisco-cli"

cold=1
if ! { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    cold=0
    echo "bench/dat.sh: cannot empty the page cache (not root?): cold runs skipped" >&2
fi
drop() { sync; echo 3 >/proc/sys/vm/drop_caches; }

checks=("$cli" --recursive --checks --format json "$work/full")
with_dats=("${checks[@]}" --dat "$gb" --dat "$gbc")
own="$work/full-own.dat"
[ -s "$own" ] || "$build/bench/orbisco-bench-dat-of" "$work/full" >"$own"
with_own=("${checks[@]}" --dat "$own")
db="$work/dat-bench"
mkdir -p "$db"
rm -f "$db/own.sqlite3"* "$db/nointro.sqlite3"*
"${with_own[@]}" --catalog "$db/own.sqlite3" >/dev/null 2>&1 || true
"${with_dats[@]}" --catalog "$db/nointro.sqlite3" >/dev/null 2>&1 || true
"${with_dats[@]}" >/dev/null 2>&1 || true  # warms the cache for the warm rounds
for ((r = 1; r <= runs; r++)); do
    a=$(seconds "${checks[@]}"); b=$(seconds "${with_dats[@]}")
    record warm_checks "$a"; record warm_dat "$b"
    record warm_ratio "$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')"
    if [ "$cold" -eq 1 ]; then
        drop; a=$(seconds "${checks[@]}"); drop; b=$(seconds "${with_dats[@]}")
        record cold_checks "$a"; record cold_dat "$b"
        record cold_ratio "$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')"
    fi
    a=$(seconds "${with_own[@]}"); b=$(seconds "${with_own[@]}" --catalog "$db/own.sqlite3")
    record warm_own "$a"; record warm_own_cat "$b"
    record warm_own_ratio "$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')"
    a=$(seconds "${with_dats[@]}"); b=$(seconds "${with_dats[@]}" --catalog "$db/nointro.sqlite3")
    record warm_nointro "$a"; record warm_nointro_cat "$b"
    record warm_nointro_ratio "$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')"
    if [ "$cold" -eq 1 ]; then
        drop; a=$(seconds "${with_own[@]}"); drop; b=$(seconds "${with_own[@]}" --catalog "$db/own.sqlite3")
        record cold_own "$a"; record cold_own_cat "$b"
        record cold_own_ratio "$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')"
        "${with_dats[@]}" >/dev/null 2>&1 || true  # warm again for the next round
    fi
done

files=$(find "$work/full" -type f | wc -l)
echo "Orbisco DAT verification: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $runs runs each, medians"
for cache in warm cold; do
    [ "$cache" = cold ] && [ "$cold" -eq 0 ] && continue
    printf '%s cache, %d files: --checks --dat GB --dat GBC %.3f s / --checks %.3f s: %.3f   goal <= 1.15\n' \
        "$cache" "$files" "$(med "${cache}_dat")" "$(med "${cache}_checks")" "$(med "${cache}_ratio")"
done
printf 'repeat with the catalogue, warm: --dat OWN %.3f s / without %.3f s: %.3f; --dat GB --dat GBC %.3f s / without %.3f s: %.3f\n' \
    "$(med warm_own_cat)" "$(med warm_own)" "$(med warm_own_ratio)" \
    "$(med warm_nointro_cat)" "$(med warm_nointro)" "$(med warm_nointro_ratio)"
if [ "$cold" -eq 1 ]; then
    printf 'repeat with the catalogue, cold: --dat OWN %.3f s / without %.3f s: %.3f\n' \
        "$(med cold_own_cat)" "$(med cold_own)" "$(med cold_own_ratio)"
fi
