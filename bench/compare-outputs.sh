#!/usr/bin/env bash
# Runs two builds of orbisco-cli over the benchmark collections and compares their standard
# output, standard error and exit status byte for byte: an optimisation must change none.
#
#   bench/compare-outputs.sh OLD_CLI NEW_CLI WORK
#
# WORK is the --work folder of bench/run.sh (it holds catalog/ and full/).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: bench/compare-outputs.sh OLD_CLI NEW_CLI WORK" >&2; exit 2; }
old="$1" new="$2" work="$3"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
failed=0
while read -r line; do
    read -ra args <<<"${line//@/$work}"
    status_old=0 status_new=0
    "$old" "${args[@]}" >"$out/old.out" 2>"$out/old.err" || status_old=$?
    "$new" "${args[@]}" >"$out/new.out" 2>"$out/new.err" || status_new=$?
    if [ "$status_old" = "$status_new" ] && cmp -s "$out/old.out" "$out/new.out" &&
       cmp -s "$out/old.err" "$out/new.err"; then
        echo "same     $line"
    else
        echo "DIFFERS  $line (status $status_old / $status_new)"
        failed=1
    fi
done <<'ARGS'
--recursive --format json @/catalog
--recursive --dupes --format json @/catalog
--recursive --checks --dupes @/catalog
--recursive @/catalog
--recursive --format csv @/catalog
--recursive --checks --dupes --format json @/full
--recursive --checks --dupes @/full
@/catalog/a00/b0/c0 @/catalog/a00/b1/c2 @/catalog/a00/b0/c0
ARGS
exit "$failed"
