#!/bin/sh
# Times WILDROLL on folders of 100,000, 600,000 and 1,000,000 empty files
# against "LC_ALL=C ls -1" on the same folder, in the same run, and reports
# the peak memory of both and how often each reads the directory. Each is
# run twice: from outside the folder ("nN/*.*") and, as a user types it,
# inside it ("*.*"), where the sort's work file is made in the folder
# listed. Not a test: it prints figures and the targets, and its exit
# status says only whether it could run.
#
# Targets: WILDROLL takes at most half the time of ls, inside the folder as
# well as outside; its peak memory stays under 16 MiB at 1,000,000 entries
# and does not grow with the number of entries once the key area is full.
# The default host key area of 12 MiB holds 1,047,208 keys, so all of these
# folders are sorted in memory; 600,000 entries are measured as well, to
# show the peak growing with the part of the area in use.
#
# Usage: bench/wildroll.sh [HOST_BUILD_DIR] [SCRATCH_DIR]
# The scratch directory keeps its folders between runs, since making a
# million files takes a while; delete it when done. The getdents64 counts
# need strace.
set -eu

here=$(cd "$(dirname "$0")" && pwd)

build=$(cd "${1:-build/host}" && pwd)
scratch=${2:-${TMPDIR:-/tmp}/wildroll-bench}
program="$build/wildroll"
repeats=3

[ -x "$program" ] || { echo "no $program: build the host preset first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time" >&2; exit 1; }
mkdir -p "$scratch"

. "$here/common.sh"

# Times PROGRAM's run and ls's in FOLDER on the directory named by the last
# two arguments (WILDROLL's pattern and ls's operand), and prints both rows.
compare() {
    entries=$1 where=$2 run_in=$3 pattern=$4 operand=$5
    set -- $(measure "$run_in" "$program" "$pattern")
    wildroll_seconds=$1 wildroll_peak=$2
    set -- $(measure "$run_in" env LC_ALL=C ls -1 "$operand")
    ls_seconds=$1 ls_peak=$2
    wildroll_reads=$(directory_reads "$run_in" "$program" "$pattern")
    ls_reads=$(directory_reads "$run_in" env LC_ALL=C ls -1 "$operand")
    printf '%-9s %-8s %-9s %10s %10s %10s\n' "$entries" "$where" wildroll "$wildroll_seconds" "$wildroll_peak" "$wildroll_reads"
    printf '%-9s %-8s %-9s %10s %10s %10s\n' "$entries" "$where" ls "$ls_seconds" "$ls_peak" "$ls_reads"
    echo "                   time of wildroll / time of ls: $(ratio "$wildroll_seconds" "$ls_seconds") (target: at most 0.50)"
}

printf '%-9s %-8s %-9s %10s %10s %10s\n' entries run program seconds "peak KiB" getdents64
for entries in 100000 600000 1000000; do
    # Named apart from the folder that the measuring functions set, since
    # a shell function has no variables of its own.
    listed=n$entries
    make_folder "$listed" "$entries"
    # One run of each first, so that both meet a warm directory cache.
    (cd "$scratch" && "$program" "$listed/*.*" >/dev/null) || true
    LC_ALL=C ls -1 "$scratch/$listed" >/dev/null

    compare "$entries" outside "$scratch" "$listed/*.*" "$listed"
    compare "$entries" inside "$scratch/n$entries" "*.*" .
    [ ! -e "$scratch/n$entries/WILDROLL.\$\$\$" ] || echo "WARNING: the work file is still in n$entries" >&2
done
echo "peak memory target: under 16384 KiB at 1000000 entries, and the same peak at 600000 and 1000000"
[ ! -e "$scratch/WILDROLL.\$\$\$" ] || echo "WARNING: the work file is still there" >&2
