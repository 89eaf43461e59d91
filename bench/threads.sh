#!/usr/bin/env bash
# The searches against their floors on collections laid out as real ones are: a DAT search of
# loose ROMs against the hashing floor (CRC-32 and SHA-1 of every byte, one thread per core),
# of zipped ROMs against the parallel archive floor, warm and cold, and --checks over full-size
# images in flat folders against the 16-thread floor, cold. Runs alternate between the floor,
# this orbisco-cli and --baseline (an earlier build) in every round; medians, and each median
# as a ratio to the floor's.
#
#   bench/threads.sh --bin DIR --cli CLI [--baseline CLI] [--runs N] [--work DIR] [--dats DIR]
#
# "Cold" empties the page cache of the collection's own files (posix_fadvise DONTNEED on each)
# before every run, not the machine's: the machine is shared, and the folders' inodes stay
# cached. --work holds real/, realzip/ and full/ (made here by orbisco-gen-collection once).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/samples.sh

runs=7
work=/tmp/orbisco-bench-threads
dats=/work/shared/data/dats
bin=""
cli=""
baseline=""
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        --dats) dats="$2"; shift 2 ;;
        --bin) bin="$2"; shift 2 ;;
        --cli) cli="$2"; shift 2 ;;
        --baseline) baseline="$2"; shift 2 ;;
        *) echo "usage: bench/threads.sh --bin DIR --cli CLI [--baseline CLI] [--runs N] [--work DIR] [--dats DIR]" >&2; exit 2 ;;
    esac
done
[ -n "$bin" ] && [ -n "$cli" ] || { echo "bench/threads.sh: --bin and --cli are required" >&2; exit 2; }
mkdir -p "$work"
gen() {  # folder, arguments...
    local folder="$1"; shift
    [ -d "$work/$folder" ] || "$bin/orbisco-gen-collection" --out "$work/$folder" "$@" >&2
}
gen real --count 1385 --seed 7 --dupes 30 --damaged 20 --real-layout
gen realzip --count 585 --seed 8 --dupes 30 --damaged 20 --real-layout --zip
gen full --count 3000 --seed 2 --dupes 100 --damaged 20 --full
dat_args=(--dat "$dats/no-intro - Nintendo - Game Boy.dat" --dat "$dats/no-intro - Nintendo - Game Boy Color.dat")

evict() {  # folder: its files leave the page cache
    find "$1" -type f -print0 | python3 -c '
import os, sys
for p in sys.stdin.buffer.read().split(b"\0"):
    if p:
        fd = os.open(p, os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)'
}

# job name, cold (0/1), folder, floor command..., --, search arguments...
job() {
    local name="$1" cold="$2" folder="$3"; shift 3
    local floor=()
    while [ "$1" != "--" ]; do floor+=("$1"); shift; done
    shift
    local -a programs=(cli)
    [ -n "$baseline" ] && programs+=(baseline)
    for ((r = 0; r < runs; ++r)); do
        [ "$cold" = 1 ] && evict "$folder"
        record "$name floor" "$(seconds "${floor[@]}")"
        for p in "${programs[@]}"; do
            local exe="$cli"
            [ "$p" = baseline ] && exe="$baseline"
            [ "$cold" = 1 ] && evict "$folder"
            record "$name $p" "$(seconds "$exe" "$@")"
        done
    done
    local f
    f=$(med "$name floor")
    printf '%-34s floor %.3f s' "$name" "$f"
    for p in "${programs[@]}"; do
        local m
        m=$(med "$name $p")
        printf ', %s %.3f s (%.2fx)' "$p" "$m" "$(awk -v a="$m" -v b="$f" 'BEGIN { print a / b }')"
    done
    printf '\n'
}

job "real layout, DAT, warm" 0 "$work/real" "$bin/orbisco-floor-parallel" hash 0 "$work/real" -- \
    --recursive --checks "${dat_args[@]}" "$work/real"
job "real layout, DAT, cold" 1 "$work/real" "$bin/orbisco-floor-parallel" hash 0 "$work/real" -- \
    --recursive --checks "${dat_args[@]}" "$work/real"
job "zipped, DAT, warm" 0 "$work/realzip" "$bin/orbisco-floor-zip" --threads 0 --hash "$work/realzip" -- \
    --recursive --archives --checks "${dat_args[@]}" "$work/realzip"
job "3,000 full images, --checks, cold" 1 "$work/full" "$bin/orbisco-floor-parallel" checks 16 "$work/full" -- \
    --recursive --checks "$work/full"
