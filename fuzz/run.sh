#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and runs each for SECONDS seconds (default 5), all at
# once. Fails when any harness finds a crash, a leak, a hang or a broken check; the input that
# did it is kept in BUILD/findings/. The corpora grow in BUILD/corpus/ between runs; BUILD is
# $ORBISCO_FUZZ_BUILD, build/fuzz by default.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
build="${ORBISCO_FUZZ_BUILD:-build/fuzz}"

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j 8
rm -rf "$build/seeds"
"$build/orbisco_fuzz_seeds" "$build/seeds"
mkdir -p "$build/corpus" "$build/findings"

# The longest input each harness needs: blocks, flags and texts, a ROM image for the scan,
# an archive holding one for the zip reader, a small DAT for the DAT readers.
declare -A max_len=([fuzz_header]=1024 [fuzz_search_criteria]=640 [fuzz_same_header]=1280
                    [fuzz_gb_dirs]=1024 [fuzz_scan]=70000 [fuzz_cli_report]=1024
                    [fuzz_zip_archive]=70000 [fuzz_stream_archive]=70000 [fuzz_record_codec]=2048
                    [fuzz_clr_mame_pro_dat]=4096 [fuzz_logiqx_dat]=4096)
# The harnesses run at once on a shared machine: a smaller quarantine keeps each one's memory
# near 100 MB instead of growing to the default 256 MB of freed blocks.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=32}"
pids=()
names=()
for name in "${!max_len[@]}"; do
    mkdir -p "$build/corpus/$name"
    "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len="${max_len[$name]}" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$name-" \
        "$build/corpus/$name" "$build/seeds/$name" >"$build/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done

status=0
for i in "${!pids[@]}"; do
    name="${names[$i]}"
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log")
        echo "$name: ${seconds}s, ${runs:-?} runs, no finding"
    else
        echo "$name: FINDING (log: $build/$name.log)" >&2
        tail -n 40 "$build/$name.log" >&2
        status=1
    fi
done
exit $status
