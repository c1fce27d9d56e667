#!/usr/bin/env python3
"""Times the host programs against the floor of reading a folder.

The floor is count_dents.c: one getdents64 loop over a 32 KiB buffer that
counts the names ending in ".BAK", with no status call. Every other program
runs right after a run of the loop, in the same folder, and each pair gives
one ratio of the program's time to the loop's; the medians of those ratios
are printed, so that a change of the machine's load shows in both halves of
a pair alike. The ratio of their processor times (user and system, from
wait4) is printed beside it: on a shared machine it varies less, since it
leaves out the time that a run waited for a processor. Every run is held to
one processor, the least busy one at the start (--cpu chooses another), and
the two halves of a pair take turns at going first. Each program also
gives its peak memory (the largest resident set of one run, from
/usr/bin/time) and its median time.

Two kinds of folder (--names): 8.3 names F0000000.DAT, made in order, and
a mix of the names that a user's folder holds, in a shuffled order: 35 %
upper-case 8.3 names, 15 % lower-case 8.3 names, 40 % long names with
blanks, several dots and long extensions ("Meeting minutes 123 v4.tar.gz"),
10 % .BAK files. By default both kinds at 10,000, 100,000, 1,000,000 and
4,000,000 names; the large folders take a while to make and, on ext4,
four million inodes.

The programs, all run inside the folder as a user types them:
  matchsum "*.BAK"              counts (none of the 8.3 names, a tenth of the
                                real ones)
  matchsum "*.*"                counts every file
  wildroll "*.*" >/dev/null     lists every name, sorted
  wildroll "*.*" >FILE          the same into a file beside the folder
  readdir loop                  count_entries.c, the loop through readdir
  find | wc -l                  find . -maxdepth 1 -iname '*.BAK' | wc -l
  ls -1, ls -C                  LC_ALL=C, to /dev/null

Not a test: it prints figures and the targets, and its status says only
whether it could run. The load of the machine is printed at the start and
at the end of every folder's rounds.

Usage: bench/floor.py [--build build/host] [--scratch DIR ...] [--sizes N ...]
                      [--names 8.3 real] [--rounds 11] [--programs NAME ...]
                      [--cpu N]
The scratch folders keep their folders of files between runs, since making
a million files takes a while; delete them when done.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# Against the loop, by program, kind of names and number of names.
TARGETS = {("matchsum", "8.3", 1000000): 1.04, ("wildroll", "8.3", 1000000): 1.25,
           ("matchsum", "real", 1000000): 1.03, ("matchsum *.*", "real", 1000000): 1.08,
           ("wildroll", "real", 1000000): 1.18, ("wildroll", "real", 4000000): 1.22}


def dos_names(count):
    """The 8.3 folders' names, in the order they are made."""
    return ("F%07d.DAT" % number for number in range(count))


LONG_WORDS = ("Report", "photo", "Budget", "notes", "Meeting minutes", "draft", "Invoice", "holiday")
LONG_EXTENSIONS = ("docx", "jpeg", "html", "backup", "tar.gz", "final.pdf", "mp3", "xlsx")
SHORT_EXTENSIONS = ("TXT", "DAT", "DOC", "EXE", "C", "H", "BAT", "")


def real_names(count):
    """A mix of the names that a user's folder holds, in a fixed shuffled
    order: 35 % upper-case 8.3 names, 15 % lower-case 8.3 names, 40 % long
    names with blanks, several dots and long extensions, 10 % .BAK files.
    A number in every name keeps the names apart."""
    chooser = random.Random(count)
    for number in range(count):
        kind = chooser.randrange(20)
        if kind < 7:
            extension = SHORT_EXTENSIONS[number % len(SHORT_EXTENSIONS)]
            yield "A%07X" % number + ("." + extension if extension else "")
        elif kind < 10:
            extension = SHORT_EXTENSIONS[number % len(SHORT_EXTENSIONS)].lower()
            yield "b%07x" % number + ("." + extension if extension else "")
        elif kind < 18:
            word = LONG_WORDS[chooser.randrange(len(LONG_WORDS))]
            extension = LONG_EXTENSIONS[chooser.randrange(len(LONG_EXTENSIONS))]
            yield "%s %d v%d.%s" % (word, number, chooser.randrange(10), extension)
        else:
            yield "C%07X.BAK" % number


NAME_KINDS = {"8.3": ("n", dos_names), "real": ("r", real_names)}


def make_folder(scratch, count, kind="8.3"):
    """COUNT empty files of the kind's names, made once (the marker file
    says that the folder is complete)."""
    prefix, names = NAME_KINDS[kind]
    folder = os.path.join(scratch, "%s%d" % (prefix, count))
    marker = folder + ".done"
    if os.path.exists(marker):
        return folder
    subprocess.run(["rm", "-rf", folder], check=True)
    os.makedirs(folder)
    for name in names(count):
        os.close(os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY, 0o644))
    open(marker, "w").close()
    return folder


def run(command, folder, output):
    """Runs command in folder with its output to the named file, and gives
    its elapsed seconds and the processor seconds (user and system) that it
    and its children took."""
    environment = dict(os.environ, LC_ALL="C")
    with open(output, "wb") as sink:
        started = time.perf_counter_ns()
        child = subprocess.Popen(command, cwd=folder, stdout=sink, env=environment)
        _, _, usage = os.wait4(child.pid, 0)
        ended = time.perf_counter_ns()
    # Reaped here, by wait4 for its usage, so Popen is told that it ended.
    child.returncode = 0
    return (ended - started) / 1e9, usage.ru_utime + usage.ru_stime


def peak(command, folder, output):
    """The command's peak resident set in KiB, as /usr/bin/time tells it: a
    child forked from this script would count the script's own pages that
    it held until its exec."""
    environment = dict(os.environ, LC_ALL="C")
    with open(output, "wb") as sink:
        answer = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=folder, stdout=sink,
                                stderr=subprocess.PIPE, env=environment, text=True)
    return int(answer.stderr.split()[-1])


def least_busy_cpu():
    """The processor that spent the most time idle over half a second."""
    def idle_times():
        times = {}
        with open("/proc/stat") as source:
            for line in source:
                fields = line.split()
                if fields[0].startswith("cpu") and fields[0] != "cpu":
                    times[int(fields[0][3:])] = int(fields[4]) + int(fields[5])
        return times
    before = idle_times()
    time.sleep(0.5)
    after = idle_times()
    allowed = os.sched_getaffinity(0)
    return max((cpu for cpu in after if cpu in allowed), key=lambda cpu: after[cpu] - before.get(cpu, 0))


def load():
    with open("/proc/loadavg") as source:
        return "load average %s" % " ".join(source.read().split()[:3])


def file_system(path):
    answer = subprocess.run(["df", "-T", path], capture_output=True, text=True).stdout.splitlines()
    return answer[-1].split()[1] if len(answer) > 1 else "?"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/host")
    # One folder on the disk that holds the build, one in memory.
    parser.add_argument("--scratch", nargs="+", default=["build/bench-floor", "/dev/shm/bench-floor"])
    parser.add_argument("--sizes", nargs="+", type=int, default=[10000, 100000, 1000000, 4000000])
    parser.add_argument("--names", nargs="+", choices=sorted(NAME_KINDS), default=["8.3", "real"],
                        help="the kinds of folder: 8.3 names F0000000.DAT, or the mix of real names")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--programs", nargs="+", default=None, help="the names of the rows to run")
    parser.add_argument("--cpu", type=int, default=None,
                        help="the processor that every run is held to (default: the least busy one)")
    arguments = parser.parse_args()
    # Every run on one processor, the one that was least busy a moment ago:
    # on a shared machine, both halves of a pair then meet the same
    # neighbours, and no run moves between processors.
    cpu = arguments.cpu if arguments.cpu is not None else least_busy_cpu()
    os.sched_setaffinity(0, {cpu})

    build = os.path.abspath(arguments.build)
    for tool in ("matchsum", "wildroll"):
        if not os.access(os.path.join(build, tool), os.X_OK):
            sys.exit("no %s in %s: build the host preset first" % (tool, build))

    # The programs run inside the folders, so every path is made absolute.
    arguments.scratch = [os.path.abspath(scratch) for scratch in arguments.scratch]
    for scratch in arguments.scratch:
        os.makedirs(scratch, exist_ok=True)
    tools = os.path.join(arguments.scratch[0], "bin")
    os.makedirs(tools, exist_ok=True)
    for source in ("count_dents", "count_entries"):
        subprocess.run(["cc", "-O2", "-o", os.path.join(tools, source), os.path.join(HERE, source + ".c")], check=True)
    loop = [os.path.join(tools, "count_dents"), "."]

    rows = [
        ("matchsum", [os.path.join(build, "matchsum"), "*.BAK"], None),
        ("matchsum *.*", [os.path.join(build, "matchsum"), "*.*"], None),
        ("wildroll", [os.path.join(build, "wildroll"), "*.*"], None),
        ("wildroll >file", [os.path.join(build, "wildroll"), "*.*"], "file"),
        ("readdir loop", [os.path.join(tools, "count_entries"), "."], None),
        ("find | wc -l", ["sh", "-c", "find . -maxdepth 1 -iname '*.BAK' | wc -l"], None),
        ("ls -1", ["ls", "-1"], None),
        ("ls -C", ["ls", "-C"], None),
    ]
    if arguments.programs:
        rows = [row for row in rows if row[0] in arguments.programs]

    subprocess.run(["uptime"])
    print("# every run on processor %d" % cpu)
    print("%-15s %-6s %-5s %9s %-15s %9s %9s %9s %9s %10s"
          % ("folder", "fs", "names", "entries", "program", "median s", "ratio", "ratio max", "cpu ratio", "peak KiB"))
    for scratch, names, size in [(scratch, names, size) for scratch in arguments.scratch
                                 for names in arguments.names for size in arguments.sizes]:
        kind = file_system(scratch)
        folder = make_folder(scratch, size, names)
        written = os.path.join(scratch, "wildroll.out")
        print("# %s, %s, %s names, %d entries: %s" % (scratch, kind, names, size, load()))
        # One run of each first, so that all meet a warm directory cache.
        run(loop, folder, os.devnull)
        for _, command, _ in rows:
            run(command, folder, os.devnull)
        times = {name: [] for name, _, _ in rows}
        ratios = {name: [] for name, _, _ in rows}
        cpu_ratios = {name: [] for name, _, _ in rows}
        peaks = {name: peak(command, folder, written if sink else os.devnull) for name, command, sink in rows}
        loop_times = []
        loop_peak = peak(loop, folder, os.devnull)
        for round_number in range(arguments.rounds):
            for name, command, sink in rows:
                # The two halves of a pair take turns at going first,
                # so that neither always meets what the other left.
                if round_number % 2 == 0:
                    loop_seconds, loop_cpu = run(loop, folder, os.devnull)
                    seconds, cpu = run(command, folder, written if sink else os.devnull)
                else:
                    seconds, cpu = run(command, folder, written if sink else os.devnull)
                    loop_seconds, loop_cpu = run(loop, folder, os.devnull)
                loop_times.append(loop_seconds)
                times[name].append(seconds)
                ratios[name].append(seconds / loop_seconds)
                cpu_ratios[name].append(cpu / loop_cpu if loop_cpu > 0 else float("nan"))
        label = os.path.basename(os.path.normpath(scratch))
        print("%-15s %-6s %-5s %9d %-15s %9.4f %9s %9s %9s %10d"
              % (label, kind, names, size, "getdents64 loop", statistics.median(loop_times), "1.00", "", "1.00",
                 loop_peak))
        for name, _, _ in rows:
            target = TARGETS.get((name, names, size))
            note = " (target %.2f)" % target if target else ""
            print("%-15s %-6s %-5s %9d %-15s %9.4f %9.2f %9.2f %9.2f %10d%s"
                  % (label, kind, names, size, name, statistics.median(times[name]), statistics.median(ratios[name]),
                     max(ratios[name]), statistics.median(cpu_ratios[name]), peaks[name], note))
        print("# after: %s" % load())
        if os.path.exists(os.path.join(folder, "WILDROLL.$$$")):
            print("WARNING: the work file is still in %s" % folder)
        if os.path.exists(written):
            os.remove(written)
    print("peak memory target: under 16384 KiB for matchsum and wildroll")


if __name__ == "__main__":
    main()
