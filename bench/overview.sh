#!/usr/bin/env bash
# The Collection Overview over a large catalogue, in medians of alternating runs of the desktop
# driver: the search with the overview open (it follows the search) against the same search
# without it, and the overview's opening over the full list.
#
#   bench/overview.sh [--runs N] [--work DIR] [--files N]
#
# The collection is generated into DIR once (small/) and kept while its arguments stay the
# same. Paste the output into bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/samples.sh

runs=5
work=/tmp/orbisco-bench-work
files=100000
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        --files) files="$2"; shift 2 ;;
        *) echo "usage: bench/overview.sh [--runs N] [--work DIR] [--files N]" >&2; exit 2 ;;
    esac
done

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBISCO_BUILD_BENCH=ON \
      -DORBISCO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 >/dev/null
bin="$build/bench"
mkdir -p "$work"

generate() {  # folder, arguments...
    local folder="$1"; shift
    local stamp="$work/$folder.args"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ]; then return; fi
    rm -rf "${work:?}/$folder" "$stamp"
    "$bin/orbisco-gen-collection" --out "$work/$folder" "$@" >&2
    echo "$*" >"$stamp"
}
generate small --count "$files" --seed 1 --dupes 100 --damaged 20

field() { sed -n "s/.*$1 \([0-9.]*\).*/\1/p"; }
export QT_QPA_PLATFORM=offscreen
# One untimed run warms the page cache.
"$bin/orbisco-bench-desktop" "$work/small" >/dev/null 2>&1
for ((r = 1; r <= runs; r++)); do
    plain=$("$bin/orbisco-bench-desktop" "$work/small" 2>/dev/null)
    with=$("$bin/orbisco-bench-desktop" --overview "$work/small" 2>/dev/null)
    record plain "$(printf '%s' "$plain" | field search_s)"
    record with "$(printf '%s' "$with" | field search_s)"
    record open "$(printf '%s' "$with" | field overview_s)"
    record ratio "$(awk -v a="$(printf '%s' "$with" | field search_s)" \
                        -v b="$(printf '%s' "$plain" | field search_s)" 'BEGIN { print a / b }')"
done
printf 'desktop Search of %d files, overview open / closed: %.3f s / %.3f s: %.3f   goal <= 1.02\n' \
    "$files" "$(med with)" "$(med plain)" "$(med ratio)"
printf 'Collection Overview opening over %d rows: %.3f s   goal < 0.200\n' "$files" "$(med open)"
