#!/usr/bin/env bash
# Searches over 7z archives, against a libarchive floor (orbisco-floor-archive: every entry
# of every archive read once and hashed as --dat hashes, on one thread per core), in medians
# of alternating runs:
#   each:  orbisco-cli --recursive --archives --checks --dat over a folder of 7z archives of
#          one full-size image each;
#   solid: orbisco-cli --archives --checks --dupes --dat over one solid 7z of many images;
# and zips with --zip-status against the same search without it.
#
#   bench/containers.sh [--runs N] [--work DIR] [--each N] [--solid N]
#
# The collections are generated into DIR once and kept while their arguments stay the same;
# the DATs list every image as a good dump (orbisco-bench-dat-of). Paste the output into
# bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/samples.sh

runs=5
work=/tmp/orbisco-bench-work
each=400
solid=1500
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        --each) each="$2"; shift 2 ;;
        --solid) solid="$2"; shift 2 ;;
        *) echo "usage: bench/containers.sh [--runs N] [--work DIR] [--each N] [--solid N]" >&2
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

generate() {  # folder, command...
    local folder="$1"; shift
    local stamp="$work/$folder.args"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ]; then return; fi
    rm -rf "${work:?}/$folder" "$stamp"
    "$@" >&2
    echo "$*" >"$stamp"
}
# Full-size images of up to 1 MiB (codes 0-5) each in its own archive; up to 128 KiB in
# the solid one, 5% copies so the dupe pass has checksums to compare.
generate c7loose "$bin/orbisco-gen-collection" --out "$work/c7loose" --count "$each" --seed 7 \
    --full --max-code 5
generate c7each "$bin/orbisco-pack-7z" --each "$work/c7loose" "$work/c7each"
generate c7solidloose "$bin/orbisco-gen-collection" --out "$work/c7solidloose" --count "$solid" \
    --seed 8 --full --max-code 2 --dupes 50
generate c7solid "$bin/orbisco-pack-7z" --solid "$work/c7solidloose" "$work/c7solid.7z"
mkdir -p "$work/c7solid"
mv -f "$work/c7solid.7z" "$work/c7solid/set.7z" 2>/dev/null || true
"$bin/orbisco-bench-dat-of" "$work/c7loose" >"$work/c7each.dat"
"$bin/orbisco-bench-dat-of" "$work/c7solidloose" >"$work/c7solid.dat"
[ -d "$work/zipfull" ] || generate zipfull "$bin/orbisco-gen-collection" --out "$work/zipfull" \
    --count 2000 --seed 2 --dupes 100 --damaged 20 --full --zip

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# cpu COMMAND...: the processor time (user and system) of one run, for a loaded machine where
# the wall time measures the scheduler as much as the program.
cpu() {
    local status=0 file
    file=$(mktemp)
    /usr/bin/time -o "$file" -f '%U %S' "$@" >/dev/null 2>&1 || status=$?
    if [ "$status" -gt 1 ]; then echo "containers.sh: '$*' failed with status $status" >&2; exit 1; fi
    tail -n 1 "$file" | awk '{ printf "%.3f\n", $1 + $2 }'
    rm -f "$file"
}

# One untimed pass of each warms the page cache, so every timed run reads from memory.
"$bin/orbisco-floor-archive" "$work/c7each" "$work/c7solid" >/dev/null
"$cli" --recursive --archives --format json "$work/zipfull" >/dev/null 2>&1 || true
for ((r = 1; r <= runs; r++)); do
    record floor_each "$(seconds "$bin/orbisco-floor-archive" "$work/c7each")"
    record cli_each "$(seconds "$cli" --recursive --archives --checks --dat "$work/c7each.dat" \
        --format json "$work/c7each")"
    record cpu_floor_each "$(cpu "$bin/orbisco-floor-archive" "$work/c7each")"
    record cpu_cli_each "$(cpu "$cli" --recursive --archives --checks --dat "$work/c7each.dat" \
        --format json "$work/c7each")"
    record floor_solid "$(seconds "$bin/orbisco-floor-archive" "$work/c7solid")"
    record cli_solid "$(seconds "$cli" --archives --checks --dupes --dat "$work/c7solid.dat" \
        --format json "$work/c7solid")"
    record zip_plain "$(seconds "$cli" --recursive --archives --checks --format json "$work/zipfull")"
    record zip_status "$(seconds "$cli" --recursive --archives --zip-status --checks --format json \
        "$work/zipfull")"
done

echo "Orbisco container benchmarks: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $runs runs each"
printf '%d 7z of one full-size image: orbisco-cli --archives --checks --dat json %.3f s / orbisco-floor-archive %.3f s: %s   goal <= 1.3\n' \
    "$each" "$(med cli_each)" "$(med floor_each)" "$(ratio "$(med cli_each)" "$(med floor_each)")"
printf '%d 7z of one full-size image, processor time: orbisco-cli %.3f s / orbisco-floor-archive %.3f s: %s\n' \
    "$each" "$(med cpu_cli_each)" "$(med cpu_floor_each)" "$(ratio "$(med cpu_cli_each)" "$(med cpu_floor_each)")"
printf 'one solid 7z of %d images: orbisco-cli --archives --checks --dupes --dat json %.3f s / orbisco-floor-archive %.3f s: %s   goal <= 1.3\n' \
    "$solid" "$(med cli_solid)" "$(med floor_solid)" "$(ratio "$(med cli_solid)" "$(med floor_solid)")"
printf '2000 zips: --zip-status %.3f s / without %.3f s: %s\n' \
    "$(med zip_status)" "$(med zip_plain)" "$(ratio "$(med zip_status)" "$(med zip_plain)")"
