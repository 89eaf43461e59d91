#!/usr/bin/env bash
# Builds Release in build/bench, generates the synthetic collections, runs the floors and
# orbisco-cli alternately several times and prints every goal's ratio with its median.
#
#   bench/run.sh [--runs N] [--files N] [--full-files N] [--work DIR] [--dats DIR] [--no-micro]
#                [--only-dupes]
#
# --only-dupes times the dupe pass against its scan over the collections with 30% copies and
# nothing else. --dats names the folder of real DAT files to load (default ../shared/data/dats beside the
# repository's folder); without one the DAT rows are left out.
# Figures are medians of side-by-side runs on this machine; paste the output into
# bench/RESULTS.md. The collections stay in --work (default a fresh temporary folder that is
# removed at the end) so a second run with the same --work skips the generation.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
files=100000
full_files=5000
work=""
dats="../shared/data/dats"
micro=1
only_dupes=0
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --files) files="$2"; shift 2 ;;
        --full-files) full_files="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        --dats) dats="$2"; shift 2 ;;
        --no-micro) micro=0; shift ;;
        --only-dupes) only_dupes=1; shift ;;
        *) echo "usage: bench/run.sh [--runs N] [--files N] [--full-files N] [--work DIR] [--dats DIR] [--no-micro] [--only-dupes]" >&2
           exit 2 ;;
    esac
done

scripts/deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBISCO_BUILD_BENCH=ON \
      -DORBISCO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 8 >/dev/null
bin="$build/bench"
cli=""
[ -x "$build/orbisco-cli" ] && cli="$build/orbisco-cli"
desktop=""
[ -x "$bin/orbisco-bench-desktop" ] && desktop="$bin/orbisco-bench-desktop"

if [ -z "$work" ]; then
    work="$(mktemp -d "${TMPDIR:-/tmp}/orbisco-bench.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

# Roughly 4.5 KiB on disk per small image and 340 KiB per full-size one, in two collections
# each, plus room to spare.
need_kib=$(( files * 10 + full_files * 800 + 1048576 ))
avail_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$avail_kib" -lt "$need_kib" ]; then
    echo "bench/run.sh: $work has ${avail_kib} KiB free, needs about ${need_kib} KiB" >&2
    exit 1
fi

generate() {  # folder, arguments...
    local folder="$1"; shift
    local stamp="$work/$folder.args"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ]; then return; fi
    rm -rf "${work:?}/$folder" "$stamp"
    "$bin/orbisco-gen-collection" --out "$work/$folder" "$@" >&2
    echo "$*" >"$stamp"
}
generate catalog --count "$files" --seed 1 --dupes 100 --damaged 20
generate full --count "$full_files" --seed 2 --dupes 100 --damaged 20 --full
# 30% copies, for the dupe pass beside its scan.
generate catalog30 --count "$files" --seed 1 --dupes 300 --damaged 20
generate full30 --count "$full_files" --seed 2 --dupes 300 --damaged 20 --full
mkdir -p "$work/empty"
dat_files=()
if [ -d "$dats" ]; then
    mapfile -t dat_files < <(find "$dats" -maxdepth 1 -type f \( -name '*.dat' -o -name '*.xml' \) | sort)
fi

# Prints "seconds peak-KiB" of one run; output goes nowhere, a failure stops the script.
timed() {
    local t0 t1 status=0
    t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>"$work/stderr" || status=$?
    t1=$EPOCHREALTIME
    # orbisco-cli reports damaged files and dupes with status 1; anything else is a failure.
    if [ "$status" -gt 1 ]; then
        echo "bench/run.sh: '$*' failed with status $status" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    echo "$t0 $t1 $(tail -n 1 "$work/rss")" | awk '{ printf "%.6f %d\n", $2 - $1, $3 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A samples
record() {  # key, value
    samples[$1]+="$2"$'\n'
}
med() { printf '%s' "${samples[$1]}" | median; }

# The core's scan and then its dupe pass, in one process: (scan + dupe pass) / scan, with ROM
# checks off over the small images and on over the full-size ones, 30% copies each.
measure_dupes() {
    local line
    line=$("$bin/orbisco-bench-scan" --dupes "$work/catalog30")
    record dupes30_off "$(awk '{ for (i = 1; i < NF; ++i) v[$i] = $(i + 1); print 1 + v["dupes_s"] / v["scan_s"] }' <<<"$line")"
    line=$("$bin/orbisco-bench-scan" --checks --dupes "$work/full30")
    record dupes30_on "$(awk '{ for (i = 1; i < NF; ++i) v[$i] = $(i + 1); print 1 + v["dupes_s"] / v["scan_s"] }' <<<"$line")"
}
print_dupes() {
    printf 'scan + dupe pass / scan, %d files of 512 B with 30%% copies, ROM checks off: %.3f   goal <= 1.3\n' \
        "$files" "$(med dupes30_off)"
    printf 'scan + dupe pass / scan, %d full-size images with 30%% copies, ROM checks on: %.3f   goal <= 1.03\n' \
        "$full_files" "$(med dupes30_on)"
}

if [ "$only_dupes" -eq 1 ]; then
    "$bin/orbisco-bench-scan" --dupes "$work/catalog30" >/dev/null  # warms the page cache
    "$bin/orbisco-bench-scan" --checks --dupes "$work/full30" >/dev/null
    for ((r = 1; r <= runs; r++)); do measure_dupes; done
    echo "Orbisco dupe pass: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs each, medians"
    print_dupes
    exit 0
fi

# Warm the page cache and catch failures before anything is timed.
timed "$bin/orbisco-floor" checks "$work/catalog" "$work/full" >/dev/null
[ -n "$cli" ] && timed "$cli" --recursive --checks --format json "$work/full" >/dev/null

for ((r = 1; r <= runs; r++)); do
    read -r t _ < <(timed "$bin/orbisco-floor" catalog "$work/catalog")
    record floor_a "$t"
    read -r t _ < <(timed "$bin/orbisco-bench-scan" "$work/catalog")
    record core_a "$t"
    record core_a_ratio "$(awk -v a="$t" -v b="$(printf '%s' "${samples[floor_a]}" | tail -n 1)" 'BEGIN { print a / b }')"
    if [ -n "$cli" ]; then
        read -r t m < <(timed "$cli" --recursive --format json "$work/catalog")
        record cli_a "$t"
        record cli_a_rss "$m"
        record cli_a_ratio "$(awk -v a="$t" -v b="$(printf '%s' "${samples[floor_a]}" | tail -n 1)" 'BEGIN { print a / b }')"
        read -r t _ < <(timed "$cli" --recursive "$work/catalog")
        record cli_table "$t"
        record cli_table_ratio "$(awk -v a="$t" -v b="$(printf '%s' "${samples[floor_a]}" | tail -n 1)" 'BEGIN { print a / b }')"
        read -r _ m < <(timed "$cli" --recursive --format json "$work/empty")
        record cli_empty_rss "$m"
    fi
    if [ -n "$desktop" ] && [ -n "$cli" ]; then
        # The desktop's Search from the command to the painted list, beside the CLI's whole run.
        t=$(QT_QPA_PLATFORM=offscreen "$desktop" "$work/catalog" 2>/dev/null |
            awk '{ for (i = 1; i < NF; ++i) if ($i == "search_s") print $(i + 1) }')
        record desktop "$t"
        record desktop_ratio "$(awk -v a="$t" -v b="$(printf '%s' "${samples[cli_a]}" | tail -n 1)" 'BEGIN { print a / b }')"
    fi
    read -r t _ < <(timed "$bin/orbisco-floor" checks "$work/full")
    record floor_b "$t"
    read -r t _ < <(timed "$bin/orbisco-bench-scan" --checks "$work/full")
    record core_b "$t"
    record core_b_ratio "$(awk -v a="$t" -v b="$(printf '%s' "${samples[floor_b]}" | tail -n 1)" 'BEGIN { print a / b }')"
    if [ -n "$cli" ]; then
        read -r t _ < <(timed "$cli" --recursive --checks --format json "$work/full")
        record cli_b "$t"
        record cli_b_ratio "$(awk -v a="$t" -v b="$(printf '%s' "${samples[floor_b]}" | tail -n 1)" 'BEGIN { print a / b }')"
    fi
    # The dupe pass over the real catalogue, timed apart from its scan.
    read -r scan_s dupes_s < <("$bin/orbisco-bench-scan" --dupes "$work/catalog" |
                               awk '{ for (i = 1; i < NF; ++i) v[$i] = $(i + 1); print v["scan_s"], v["dupes_s"] }')
    record dupe_share "$(awk -v a="$dupes_s" -v b="$scan_s" 'BEGIN { print a / b }')"
    measure_dupes
    if [ ${#dat_files[@]} -gt 0 ]; then
        # Loading the DATs, beside the core scan of the catalogue timed in this run.
        read -r _ t _ < <("$bin/orbisco-bench-dat-load" "${dat_files[@]}")
        record dat_load "$t"
        record dat_load_share "$(awk -v a="$t" -v b="$(printf '%s' "${samples[core_a]}" | tail -n 1)" 'BEGIN { print a / b }')"
    fi
done

cores=$(nproc)
echo
echo "Orbisco benchmarks: $(date -u '+%Y-%m-%d %H:%M UTC'), $cores cores, $(uname -sr), $runs runs each"
echo "collections: $files catalogue files (512 B), $full_files full-size images (32 KiB-1 MiB),"
echo "10% copies, 2% damaged, nested three folders deep; warm page cache"
echo
printf '%-52s %10s %10s %8s\n' "job" "median s" "floor s" "ratio"
printf '%-52s %10.3f %10s %8s\n' "floor (a): list, open, read 512 B, length, close" "$(med floor_a)" "" ""
printf '%-52s %10.3f %10.3f %8.3f\n' "core scan of $files files (no checks)" "$(med core_a)" "$(med floor_a)" "$(med core_a_ratio)"
if [ -n "$cli" ]; then
    printf '%-52s %10.3f %10.3f %8.3f   goal <= 1.3\n' "orbisco-cli catalogue of $files files (json)" "$(med cli_a)" "$(med floor_a)" "$(med cli_a_ratio)"
    printf '%-52s %10.3f %10.3f %8.3f   goal <= 1.3\n' "orbisco-cli catalogue of $files files (table)" "$(med cli_table)" "$(med floor_a)" "$(med cli_table_ratio)"
else
    echo "orbisco-cli not built: catalogue ratio not measured"
fi
printf '%-52s %10.3f %10s %8s\n' "floor (b): the same, then sum every byte" "$(med floor_b)" "" ""
printf '%-52s %10.3f %10.3f %8.3f\n' "core scan of $full_files images with ROM checks" "$(med core_b)" "$(med floor_b)" "$(med core_b_ratio)"
if [ -n "$cli" ]; then
    printf '%-52s %10.3f %10.3f %8.3f   goal <= 1.2\n' "orbisco-cli --checks on $full_files images (json)" "$(med cli_b)" "$(med floor_b)" "$(med cli_b_ratio)"
    empty=$(med cli_empty_rss)
    full=$(med cli_a_rss)
    echo
    printf 'memory: peak RSS %d KiB empty, %d KiB for %d entries: %.3f KiB per entry   goal <= 1.5\n' \
        "$empty" "$full" "$files" "$(awk -v a="$full" -v b="$empty" -v n="$files" 'BEGIN { print (a - b) / n }')"
fi
echo
printf 'dupe pass over the scanned catalogue of %d files (ROM checks off): %.2f%% of its scan\n' \
    "$files" "$(awk -v s="$(med dupe_share)" 'BEGIN { print s * 100 }')"
print_dupes
if [ ${#dat_files[@]} -gt 0 ]; then
    printf 'loading the %d DATs of %s: %.1f ms, %.2f%% of the core scan of %d files   goal <= 10%%\n' \
        "${#dat_files[@]}" "$dats" "$(awk -v t="$(med dat_load)" 'BEGIN { print t * 1000 }')" \
        "$(awk -v s="$(med dat_load_share)" 'BEGIN { print s * 100 }')" "$files"
else
    echo "no DAT folder ($dats): DAT loading not measured"
fi

if [ "$micro" -eq 1 ]; then
    csv="$work/micro.csv"
    "$bin/orbisco-micro-bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
        --benchmark_enable_random_interleaving=true \
        --benchmark_format=csv >"$csv" 2>/dev/null
    # name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,...
    pick() { awk -F, -v n="\"$1_median\"" -v c="$2" '$1 == n { print $c }' "$csv"; }
    echo
    echo "micro-benchmarks (medians of $runs repetitions):"
    awk -F, '$1 ~ /_median"$/ { gsub(/"/, "", $1); printf "  %-40s %12.1f %s", $1, $3, $5; if ($6 != "") printf "  %8.1f MB/s", $6 / 1e6; if ($7 != "") printf "  %10.3g items/s", $7; print "" }' "$csv"
    d5=$(pick BM_FindDupes/100000 3)
    d6=$(pick BM_FindDupes/1000000 3)
    printf 'FindDupes 10^6 / 10^5 entries: %.2f   goal <= 12\n' "$(awk -v a="$d6" -v b="$d5" 'BEGIN { print a / b }')"
    c5=$(pick BM_FindDupesCold/100000 3)
    c6=$(pick BM_FindDupesCold/1000000 3)
    printf 'FindDupes 10^6 / 10^5 entries, caches emptied before each pass: %.2f\n' \
        "$(awk -v a="$c6" -v b="$c5" 'BEGIN { print a / b }')"
    printf 'FindDupes at 10^5 entries / core scan of %d files: %.2f%%   goal < 5%%\n' "$files" \
        "$(awk -v a="$d5" -v b="$(med core_a)" 'BEGIN { print a / 1000 / b * 100 }')"
    c=$(pick BM_CalcChecksum 6)
    p=$(pick BM_PlainReadLoop 6)
    printf 'checksum loop: CalcChecksum %.0f MB/s / plain read loop %.0f MB/s: %.3f   goal >= 0.9\n' \
        "$(awk -v a="$c" 'BEGIN { print a / 1e6 }')" "$(awk -v a="$p" 'BEGIN { print a / 1e6 }')" \
        "$(awk -v a="$c" -v b="$p" 'BEGIN { print a / b }')"
fi
if [ -n "$desktop" ] && [ -n "$cli" ]; then
    echo
    printf 'desktop Search of %d files, command to painted list: %.3f s / orbisco-cli json %.3f s: %.3f   goal <= 1.3\n' \
        "$files" "$(med desktop)" "$(med cli_a)" "$(med desktop_ratio)"
else
    echo "desktop program not built: desktop / orbisco-cli ratio not measured"
fi
