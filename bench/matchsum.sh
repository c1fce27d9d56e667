#!/bin/sh
# Times MATCHSUM on folders of 10,000, 100,000 and 1,000,000 empty files
# against "find DIR -maxdepth 1 -iname PATTERN | wc -l" and against a
# minimal opendir/readdir counting loop (count_entries.c, compiled here), all
# in the same run, and reports the peak memory of each. Not a test: it
# prints figures and the targets, and its exit status says only whether it
# could run.
#
# Targets: at 1,000,000 entries MATCHSUM takes at most 1.25 times the time
# of the minimal loop, and its peak memory does not grow with the number of
# entries.
#
# Usage: bench/matchsum.sh [HOST_BUILD_DIR] [SCRATCH_DIR]
# The scratch directory keeps its folders between runs, since making a
# million files takes a while; delete it when done.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/host}" && pwd)
scratch=${2:-${TMPDIR:-/tmp}/matchsum-bench}
program="$build/matchsum"
repeats=5

[ -x "$program" ] || { echo "no $program: build the host preset first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time" >&2; exit 1; }
mkdir -p "$scratch"
counter="$scratch/count_entries"
cc -O2 -o "$counter" "$here/count_entries.c"

. "$here/common.sh"

printf '%-10s %-14s %10s %12s\n' entries program seconds "peak KiB"
for entries in 10000 100000 1000000; do
    folder="$scratch/n$entries"
    make_folder "n$entries" "$entries"
    # One run of each first, so that all meet a warm directory cache, and a
    # check that they agree on the count. MATCHSUM counts in 16 bits and
    # shows the last three digits of the count's magnitude.
    shown=$(cd "$folder" && "$program" "*.*" | tr -d '\r ' || true)
    counted=$(cd "$folder" && "$counter" . | tr -d ' ')
    found=$(find "$folder" -maxdepth 1 -iname '*.*' | wc -l)
    low=$((counted % 65536))
    [ "$low" -lt 32768 ] || low=$((65536 - low))
    [ "$shown" = "$((low % 1000))" ] && [ "$found" = "$counted" ] \
        || echo "WARNING: counts differ: matchsum shows $shown, loop $counted, find $found" >&2

    set -- $(measure "$folder" "$program" "*.*")
    matchsum_seconds=$1 matchsum_peak=$2
    set -- $(measure "$folder" "$counter" .)
    loop_seconds=$1 loop_peak=$2
    set -- $(measure "$folder" sh -c "find . -maxdepth 1 -iname '*.*' | wc -l")
    find_seconds=$1 find_peak=$2
    printf '%-10s %-14s %10s %12s\n' "$entries" matchsum "$matchsum_seconds" "$matchsum_peak"
    printf '%-10s %-14s %10s %12s\n' "$entries" readdir-loop "$loop_seconds" "$loop_peak"
    printf '%-10s %-14s %10s %12s\n' "$entries" "find | wc -l" "$find_seconds" "$find_peak"
    echo "           matchsum / readdir loop: $(ratio "$matchsum_seconds" "$loop_seconds") (target at 1000000: at most 1.25)"
    echo "           matchsum / find | wc -l: $(ratio "$matchsum_seconds" "$find_seconds")"
done
echo "peak memory target: matchsum's peak does not grow from 10000 to 1000000 entries"
