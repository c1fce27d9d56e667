# Shared by the benchmark scripts: folders of many empty files, and the
# measure of a command's best time and peak memory. Sourced, not run; the
# script sets scratch (where folders are kept) and repeats.

# Makes COUNT empty files with 8.3 names in folder NAME under the scratch
# directory, once: making a million files takes a while.
make_folder() {
    name=$1 count=$2
    if [ -f "$scratch/$name.done" ]; then
        return
    fi
    rm -rf "${scratch:?}/$name"
    mkdir -p "$scratch/$name"
    python3 - "$scratch/$name" "$count" <<'PYTHON'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for number in range(count):
    os.close(os.open(os.path.join(folder, "F%07d.DAT" % number), os.O_CREAT | os.O_WRONLY, 0o644))
PYTHON
    touch "$scratch/$name.done"
}

# Prints the best elapsed time in seconds (timed to the nanosecond, since
# /usr/bin/time gives only hundredths) and the largest peak memory in KiB of
# REPEATS runs of the command, run in FOLDER with its output discarded.
measure() {
    folder=$1
    shift
    best="" peak=0
    run=0
    while [ $run -lt $repeats ]; do
        started=$(date +%s%N)
        # The tools end with a count as their status, so none is tested.
        (cd "$folder" && "$@" >/dev/null) || true
        ended=$(date +%s%N)
        nanoseconds=$((ended - started))
        if [ -z "$best" ] || [ "$nanoseconds" -lt "$best" ]; then best=$nanoseconds; fi
        kilobytes=$(cd "$folder" && /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -n 1)
        if [ "$kilobytes" -gt "$peak" ]; then peak=$kilobytes; fi
        run=$((run + 1))
    done
    echo "$(echo "scale=4; $best / 1000000000" | bc | sed 's/^\./0./') $peak"
}

ratio() {
    echo "scale=2; $1 / $2" | bc 2>/dev/null | sed 's/^\./0./' || echo "?"
}

# Prints how many getdents64 calls the command makes, run in FOLDER with its
# output discarded: each pass over a large directory costs about one call
# per 32 KiB of entries. Prints "-" when strace is not installed.
directory_reads() {
    folder=$1
    shift
    if ! command -v strace >/dev/null 2>&1; then
        echo "-"
        return
    fi
    (cd "$folder" && strace -f -c -e trace=getdents64 -o "$scratch/strace.out" "$@" >/dev/null) || true
    awk '$NF == "getdents64" { print $4 }' "$scratch/strace.out"
    rm -f "$scratch/strace.out"
}
