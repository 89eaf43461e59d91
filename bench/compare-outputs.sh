#!/usr/bin/env bash
# Runs two builds of orbisco-cli over the benchmark collections and compares their standard
# output, standard error and exit status byte for byte: an optimisation must change none.
#
#   bench/compare-outputs.sh OLD_CLI NEW_CLI WORK
#
# WORK is the --work folder of bench/run.sh (it holds catalog/ and full/). The lines over
# further folders run where WORK holds them, and are told absent otherwise: real/ and
# realzip/ of bench/threads.sh, c7each/ and c7solid/ (7z archives of orbisco-pack-7z), and
# dats/gb.dat and dats/gbc.dat (DAT files, or links to them).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: bench/compare-outputs.sh OLD_CLI NEW_CLI WORK" >&2; exit 2; }
old="$1" new="$2" work="$3"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
failed=0
while read -r line; do
    read -ra args <<<"${line//@/$work}"
    absent=""
    for arg in "${args[@]}"; do
        if [[ "$arg" == "$work"/* ]] && [ ! -e "$arg" ]; then absent="$arg"; fi
    done
    if [ -n "$absent" ]; then
        echo "absent   $line"
        continue
    fi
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
--recursive --checks --dat @/dats/gb.dat --dat @/dats/gbc.dat --format json @/real
--recursive --checks --dupes --dat @/dats/gb.dat --dat @/dats/gbc.dat @/real
--recursive --archives --checks --dat @/dats/gb.dat --dat @/dats/gbc.dat --format json @/realzip
--recursive --archives --checks --dupes @/realzip
--recursive --archives --checks --dupes --dat @/dats/gb.dat --dat @/dats/gbc.dat --format json @/c7each
--archives --checks --dupes --format json @/c7solid
ARGS
exit "$failed"
