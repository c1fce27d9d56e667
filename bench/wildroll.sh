#!/bin/sh
# Times WILDROLL on folders of 100,000 and 1,000,000 empty files against
# "LC_ALL=C ls -1" on the same folder, in the same run, and reports the
# peak memory of both. Not a test: it prints figures and the targets, and
# its exit status says only whether it could run.
#
# Targets: WILDROLL takes at most half the time of ls; its peak memory
# stays under 16 MiB at 1,000,000 entries and does not grow with the number
# of entries once the key area is full. The default host key area of 4 MiB
# holds 524,288 keys, so a folder of 600,000 entries is measured as well:
# below that size the peak grows with the part of the area in use, above it
# the peak must stay level.
#
# Usage: bench/wildroll.sh [HOST_BUILD_DIR] [SCRATCH_DIR]
# The scratch directory keeps its folders between runs, since making a
# million files takes a while; delete it when done.
set -eu

build=$(cd "${1:-build/host}" && pwd)
scratch=${2:-${TMPDIR:-/tmp}/wildroll-bench}
program="$build/wildroll"
repeats=3

[ -x "$program" ] || { echo "no $program: build the host preset first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time" >&2; exit 1; }
mkdir -p "$scratch"

# Makes COUNT empty files with 8.3 names in folder NAME, once.
make_folder() {
    name=$1 count=$2
    if [ -f "$scratch/$name.done" ]; then
        return
    fi
    rm -rf "${scratch:?}/$name"
    mkdir -p "$scratch/$name"
    python3 - "$scratch/$name" "$count" <<'EOF'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for number in range(count):
    os.close(os.open(os.path.join(folder, "F%07d.DAT" % number), os.O_CREAT | os.O_WRONLY, 0o644))
EOF
    touch "$scratch/$name.done"
}

# Prints the best elapsed time and the largest peak memory of REPEATS runs
# of the command, run in the scratch directory with its output discarded.
measure() {
    best="" peak=0
    run=0
    while [ $run -lt $repeats ]; do
        figures=$(cd "$scratch" && /usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -n 1)
        seconds=${figures% *} kilobytes=${figures#* }
        if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc)" = 1 ]; then best=$seconds; fi
        if [ "$kilobytes" -gt "$peak" ]; then peak=$kilobytes; fi
        run=$((run + 1))
    done
    echo "$best $peak"
}

printf '%-10s %-8s %10s %12s\n' entries program seconds "peak KiB"
for entries in 100000 600000 1000000; do
    folder=n$entries
    make_folder "$folder" "$entries"
    # One run of each first, so that both meet a warm directory cache.
    (cd "$scratch" && "$program" "$folder/*.*" >/dev/null) || true
    LC_ALL=C ls -1 "$scratch/$folder" >/dev/null

    set -- $(measure "$program" "$folder/*.*")
    wildroll_seconds=$1 wildroll_peak=$2
    set -- $(measure env LC_ALL=C ls -1 "$folder")
    ls_seconds=$1 ls_peak=$2
    printf '%-10s %-8s %10s %12s\n' "$entries" wildroll "$wildroll_seconds" "$wildroll_peak"
    printf '%-10s %-8s %10s %12s\n' "$entries" ls "$ls_seconds" "$ls_peak"
    ratio=$(echo "scale=2; $wildroll_seconds / $ls_seconds" | bc 2>/dev/null || echo "?")
    echo "           time of wildroll / time of ls: $ratio (target: at most 0.50)"
done
echo "peak memory target: under 16384 KiB at 1000000 entries, and the same peak at 600000 and 1000000"
[ ! -e "$scratch/WILDROLL.\$\$\$" ] || echo "WARNING: the work file is still there" >&2
