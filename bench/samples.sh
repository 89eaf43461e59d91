# Sourced by the bench scripts: the wall time of one run, and medians of recorded samples.

# seconds COMMAND...: prints the wall time of one run; orbisco-cli's status 1 (damage,
# dupes) is no failure, a higher one stops the script.
seconds() {
    local t0 t1 status=0
    t0=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || status=$?
    t1=$EPOCHREALTIME
    if [ "$status" -gt 1 ]; then echo "$(basename "$0"): '$*' failed with status $status" >&2; exit 1; fi
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A samples
record() { samples[$1]+="$2"$'\n'; }  # key, value
med() { printf '%s' "${samples[$1]}" | median; }
