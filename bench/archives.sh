#!/usr/bin/env bash
# A search that looks in zip archives, against two yardsticks, in medians of alternating runs:
#   checks:    orbisco-cli --recursive --archives --checks over zips of one full-size deflated
#              image each, against orbisco-floor-zip (libzip, every member inflated once), on
#              one thread and on four, as many as orbisco-cli's read-ahead workers;
#   catalogue: orbisco-cli --recursive --archives over zips of one small image each, against
#              orbisco-cli --recursive over the same images loose (same seed, same names).
#
#   bench/archives.sh [--runs N] [--work DIR] [--full-files N] [--files N]
#
# The collections are generated into DIR once (zipfull/, zipsmall/ and small/) and kept while
# their arguments stay the same. Paste the output into bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/samples.sh

runs=5
work=/tmp/orbisco-bench-work
full_files=2000
files=100000
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        --full-files) full_files="$2"; shift 2 ;;
        --files) files="$2"; shift 2 ;;
        *) echo "usage: bench/archives.sh [--runs N] [--work DIR] [--full-files N] [--files N]" >&2
           exit 2 ;;
    esac
done

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBISCO_BUILD_BENCH=ON \
      -DORBISCO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 8 >/dev/null
bin="$build/bench"
cli="$build/orbisco-cli"
mkdir -p "$work"

generate() {  # folder, arguments...
    local folder="$1"; shift
    local stamp="$work/$folder.args"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ]; then return; fi
    rm -rf "${work:?}/$folder" "$stamp"
    "$bin/orbisco-gen-collection" --out "$work/$folder" "$@" >&2
    echo "$*" >"$stamp"
}
generate zipfull --count "$full_files" --seed 2 --dupes 100 --damaged 20 --full --zip
generate zipsmall --count "$files" --seed 1 --dupes 100 --damaged 20 --zip
generate small --count "$files" --seed 1 --dupes 100 --damaged 20

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# One untimed pass of each warms the page cache, so every timed run reads from memory.
"$bin/orbisco-floor-zip" "$work/zipfull" >/dev/null
"$cli" --recursive --archives --format json "$work/zipsmall" >/dev/null 2>&1 || true
"$cli" --recursive --format json "$work/small" >/dev/null 2>&1 || true
for ((r = 1; r <= runs; r++)); do
    record floor "$(seconds "$bin/orbisco-floor-zip" "$work/zipfull")"
    record floor4 "$(seconds "$bin/orbisco-floor-zip" --threads 4 "$work/zipfull")"
    record cli_chk "$(seconds "$cli" --recursive --archives --checks --format json "$work/zipfull")"
    record loose "$(seconds "$cli" --recursive --format json "$work/small")"
    record zipped "$(seconds "$cli" --recursive --archives --format json "$work/zipsmall")"
done

echo "Orbisco archive benchmarks: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $runs runs each"
printf 'checks, %d zips of one full-size image: orbisco-cli --archives --checks json %.3f s / orbisco-floor-zip %.3f s: %s   goal <= 1.25\n' \
    "$full_files" "$(med cli_chk)" "$(med floor)" "$(ratio "$(med cli_chk)" "$(med floor)")"
printf 'checks, %d zips of one full-size image: orbisco-cli --archives --checks json %.3f s / orbisco-floor-zip --threads 4 %.3f s: %s\n' \
    "$full_files" "$(med cli_chk)" "$(med floor4)" "$(ratio "$(med cli_chk)" "$(med floor4)")"
printf 'catalogue, %d small images: zipped orbisco-cli --archives json %.3f s / loose orbisco-cli json %.3f s: %s   goal <= 1.5\n' \
    "$files" "$(med zipped)" "$(med loose)" "$(ratio "$(med zipped)" "$(med loose)")"
