#!/bin/sh
# Times MATCHSUM on folders of 10,000, 100,000 and 1,000,000 empty files
# against "find DIR -maxdepth 1 -iname PATTERN | wc -l" and against a
# minimal opendir/readdir counting loop (count_entries.c, compiled here), all
# in the same run, and reports the peak memory of each and how often each
# reads the directory. MATCHSUM runs as a user types it, inside the folder
# ("*.DAT"), and from outside it ("nN/*.DAT"). Not a test: it prints figures
# and the targets, and its exit status says only whether it could run.
#
# Targets: at 1,000,000 entries MATCHSUM "*.DAT" inside the folder takes at
# most 1.10 times the time of the minimal loop, and its peak memory does not
# grow with the number of entries.
#
# Usage: bench/matchsum.sh [HOST_BUILD_DIR] [SCRATCH_DIR]
# The scratch directory keeps its folders between runs, since making a
# million files takes a while; delete it when done. The getdents64 counts
# need strace.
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

row() {
    printf '%-9s %-8s %-14s %10s %10s %10s\n' "$@"
}

row entries run program seconds "peak KiB" getdents64
for entries in 10000 100000 1000000; do
    folder="$scratch/n$entries"
    make_folder "n$entries" "$entries"
    # One run of each first, so that all meet a warm directory cache, and a
    # check that they agree on the count. MATCHSUM counts in 16 bits and
    # shows the last three digits of the count's magnitude.
    shown=$(cd "$folder" && "$program" "*.DAT" | tr -d '\r ' || true)
    counted=$(cd "$folder" && "$counter" . | tr -d ' ')
    found=$(find "$folder" -maxdepth 1 -iname '*.DAT' | wc -l)
    low=$((counted % 65536))
    [ "$low" -lt 32768 ] || low=$((65536 - low))
    [ "$shown" = "$((low % 1000))" ] && [ "$found" = "$counted" ] \
        || echo "WARNING: counts differ: matchsum shows $shown, loop $counted, find $found" >&2

    set -- $(measure "$folder" "$program" "*.DAT")
    inside_seconds=$1 inside_peak=$2
    set -- $(measure "$scratch" "$program" "n$entries/*.DAT")
    outside_seconds=$1 outside_peak=$2
    set -- $(measure "$folder" "$counter" .)
    loop_seconds=$1 loop_peak=$2
    set -- $(measure "$folder" sh -c "find . -maxdepth 1 -iname '*.DAT' | wc -l")
    find_seconds=$1 find_peak=$2
    row "$entries" inside matchsum "$inside_seconds" "$inside_peak" "$(directory_reads "$folder" "$program" "*.DAT")"
    row "$entries" outside matchsum "$outside_seconds" "$outside_peak" \
        "$(directory_reads "$scratch" "$program" "n$entries/*.DAT")"
    row "$entries" inside readdir-loop "$loop_seconds" "$loop_peak" "$(directory_reads "$folder" "$counter" .)"
    row "$entries" inside "find | wc -l" "$find_seconds" "$find_peak" \
        "$(directory_reads "$folder" sh -c "find . -maxdepth 1 -iname '*.DAT' | wc -l")"
    echo "                   matchsum inside / readdir loop: $(ratio "$inside_seconds" "$loop_seconds") (target at 1000000: at most 1.10)"
    echo "                   matchsum outside / readdir loop: $(ratio "$outside_seconds" "$loop_seconds")"
    echo "                   matchsum inside / find | wc -l: $(ratio "$inside_seconds" "$find_seconds")"
done
echo "peak memory target: matchsum's peak does not grow from 10000 to 1000000 entries"
