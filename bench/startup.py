#!/usr/bin/env python3
"""What one call of a host program costs, against a minimal C program that
computes the same answer.

Batch files and shell scripts call these programs once per parameter or per
file, so a call's start and end is what their users wait for. The bench
runs 1,000 calls of spanit ("spanit hello world") and of matchsum
("matchsum *.BAK" in a small folder) through startup/calls.c, which spawns
them one after the other, and the same 1,000 calls of startup/least_spanit.c
and startup/least_matchsum.c, built with the system's cc as a user builds a
small C program (dynamically linked, position independent). Each program's
batch runs right before or right after the C program's, in turns, every run
held to the processor that was least busy at the start; the median of the
pairs' ratios of elapsed and of processor time is printed with the time of
a call and the load of the machine.

Then each program's own view of where its start goes, from one call:
the shared objects that the loader maps (LD_DEBUG=files), the loader's
relocations and its share of the start (LD_DEBUG=statistics), the system
calls (strace), the library calls (ltrace, when it is installed), the
instructions that valgrind's callgrind counts in one call, and perf stat's
page faults and processor time of a call over 200 calls.

Not a test: it prints figures, and its status says only whether it could
run.

Usage: bench/startup.py [--build build/host] [--scratch DIR] [--calls 1000]
                        [--rounds 11] [--cpu N] [--no-view]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from floor import least_busy_cpu, load  # noqa: E402

TARGET = 1.15


def build_helpers(scratch):
    tools = os.path.join(scratch, "bin")
    os.makedirs(tools, exist_ok=True)
    for source in ("calls", "least_spanit", "least_matchsum"):
        subprocess.run(["cc", "-O2", "-o", os.path.join(tools, source), os.path.join(HERE, "startup", source + ".c")],
                       check=True)
    return tools


def small_folder(scratch):
    """Twenty files, six of them .BAK, of the names a user's folder holds."""
    folder = os.path.join(scratch, "small")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    names = ["AUTOEXEC.BAT", "CONFIG.SYS", "README.TXT", "notes.txt", "Report 2026.final.docx", "budget.xlsx",
             "LETTER.BAK", "letter.doc", "OLD.BAK", "photo 01.jpeg", "photo 02.jpeg", "setup.exe", "a.b.c.d",
             "MAKEFILE", "main.c", "MAIN.BAK", "x.BAK", "Draft copy.BAK", "song.mp3", "old.bak"]
    for name in names:
        open(os.path.join(folder, name), "w").close()
    return folder


def batch(tools, command, folder, calls):
    answer = subprocess.run([os.path.join(tools, "calls"), str(calls)] + command, cwd=folder, capture_output=True,
                            text=True)
    if answer.returncode != 0:
        sys.exit("the calls of %s failed: %s" % (command, answer.stderr))
    elapsed, processor, status = answer.stdout.split()
    return int(elapsed) / 1e9, int(processor) / 1e9, int(status)


def view(command, folder):
    """Prints where one call's start goes."""
    environment = dict(os.environ, LC_ALL="C")
    name = os.path.basename(command[0])
    print("## %s" % " ".join([name] + command[1:]))
    files = subprocess.run(command, cwd=folder, env=dict(environment, LD_DEBUG="files"), capture_output=True,
                           text=True).stderr
    mapped = [line.split("file=")[1].split()[0] for line in files.splitlines() if "file=" in line and "[0]" in line
              and "generating link map" in line]
    print("shared objects mapped: %s" % (", ".join(mapped) if mapped else "none but the loader and the vDSO"))
    statistics_text = subprocess.run(command, cwd=folder, env=dict(environment, LD_DEBUG="statistics"),
                                     capture_output=True, text=True).stderr
    for line in statistics_text.splitlines():
        text = line.split(":", 1)[-1].strip()
        if text.startswith(("total startup time", "number of relocations:", "number of relocations from cache",
                            "time needed for relocation")):
            print("loader: %s" % " ".join(text.split()))
    if shutil.which("strace"):
        traced = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/stdout"] + command, cwd=folder, env=environment,
                                capture_output=True, text=True).stdout.splitlines()
        calls = [line.split("(")[0].split()[-1] for line in traced if "(" in line]
        counts = {}
        for call in calls:
            counts[call] = counts.get(call, 0) + 1
        print("system calls: %d (%s)" % (len(calls), ", ".join("%s %d" % item for item in sorted(
            counts.items(), key=lambda item: -item[1]))))
    if shutil.which("ltrace"):
        traced = subprocess.run(["ltrace", "-c", "-o", "/dev/stdout"] + command, cwd=folder, env=environment,
                                capture_output=True, text=True).stdout.splitlines()
        rows = [line.split() for line in traced if line[:1] == " " and len(line.split()) >= 5
                and line.split()[0][0].isdigit()]
        print("library calls: %s" % (", ".join("%s %s" % (row[-1], row[-2]) for row in rows) or "none"))
    if shutil.which("valgrind"):
        counted = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                                 cwd=folder, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 text=True).stderr
        found = re.search(r"Collected : (\d+)", counted)
        print("instructions of a call (callgrind, the loader's included): %s"
              % ("{:,}".format(int(found.group(1))) if found else "not counted"))
    if shutil.which("perf"):
        counted = subprocess.run(["perf", "stat", "-x,", "-r", "200", "-e", "page-faults,task-clock"] + command,
                                 cwd=folder, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 text=True)
        values = {}
        for line in counted.stderr.splitlines():
            fields = line.split(",")
            if len(fields) > 2 and fields[0].replace(".", "", 1).isdigit():
                values[fields[2]] = float(fields[0])
        if "task-clock" in values:
            print("perf stat, a call of 200: %.0f page faults, %.0f us of processor"
                  % (values.get("page-faults", float("nan")), values["task-clock"] * 1000))
        else:
            print("perf stat: cannot count here")

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/host")
    parser.add_argument("--scratch", default="build/bench-startup")
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--cpu", type=int, default=None)
    parser.add_argument("--no-view", action="store_true", help="only the timings")
    arguments = parser.parse_args()
    build = os.path.abspath(arguments.build)
    for tool in ("spanit", "matchsum"):
        if not os.access(os.path.join(build, tool), os.X_OK):
            sys.exit("no %s in %s: build the host preset first" % (tool, build))
    scratch = os.path.abspath(arguments.scratch)
    os.makedirs(scratch, exist_ok=True)
    tools = build_helpers(scratch)
    folder = small_folder(scratch)
    cpu = arguments.cpu if arguments.cpu is not None else least_busy_cpu()
    os.sched_setaffinity(0, {cpu})

    pairs = [
        ("spanit", [os.path.join(build, "spanit"), "hello", "world"],
         [os.path.join(tools, "least_spanit"), "hello", "world"]),
        ("matchsum", [os.path.join(build, "matchsum"), "*.BAK"], [os.path.join(tools, "least_matchsum"), "*.BAK"]),
    ]
    subprocess.run(["uptime"])
    print("# %d calls a batch, %d rounds, every run on processor %d" % (arguments.calls, arguments.rounds, cpu))
    print("%-10s %12s %12s %9s %9s %9s" % ("program", "us a call", "C us a call", "ratio", "ratio max", "cpu ratio"))
    for name, ours, theirs in pairs:
        statuses = (batch(tools, ours, folder, 1)[2], batch(tools, theirs, folder, 1)[2])
        if statuses[0] != statuses[1]:
            sys.exit("%s ends with %d, the C program with %d" % (name, statuses[0], statuses[1]))
        times, their_times, ratios, processor_ratios = [], [], [], []
        for round_number in range(arguments.rounds):
            if round_number % 2 == 0:
                other = batch(tools, theirs, folder, arguments.calls)
                own = batch(tools, ours, folder, arguments.calls)
            else:
                own = batch(tools, ours, folder, arguments.calls)
                other = batch(tools, theirs, folder, arguments.calls)
            times.append(own[0])
            their_times.append(other[0])
            ratios.append(own[0] / other[0])
            processor_ratios.append(own[1] / other[1] if other[1] > 0 else float("nan"))
        print("%-10s %12.1f %12.1f %9.2f %9.2f %9.2f (target %.2f)"
              % (name, statistics.median(times) / arguments.calls * 1e6,
                 statistics.median(their_times) / arguments.calls * 1e6, statistics.median(ratios), max(ratios),
                 statistics.median(processor_ratios), TARGET))
        print("# after %s: %s" % (name, load()))
    if not arguments.no_view:
        for _, ours, theirs in pairs:
            view(ours, folder)
            view(theirs, folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
