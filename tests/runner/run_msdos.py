#!/usr/bin/env python3
"""Runs scenarios against the DOS programs of a build, on MS-DOS 4.00: in
QEMU (platform msdos), or with --machine bochs in Bochs (msdos-bochs).

MS-DOS is the DOS whose behaviour the others copy, so where the DOSes
disagree its answer is the one that counts. The machine, its boots and its
results are those of the FreeDOS runners (freedos_machine.py, run_freedos.py
and run_bochs.py); what MS-DOS needs of its hard disk and start-up is the
table freedos_machine.MSDOS. Its files are found at ../shared/msdos beside
the project, or where BATCHLEVEL_MSDOS_DIR points.

MS-DOS's COMMAND /C keeps a batch file's output in the file that it is
redirected to, so a batch case's output goes to its OUT file, and it ends
with the exit status of the batch file's last program, which the case's
exit line checks. MS-DOS cuts a batch line after 127 characters, its
redirection with it: a run whose line is longer runs as the one line of a
batch file of its own, as a user would type it, and MS-DOS cuts it there
(scenarios.write_case_batch).

On Bochs, whose own BIOS (rombios) needs the IO.SYS of rombios/, the
runner takes the cases whose answer could depend on the machine, as
run_bochs.py does for FreeDOS: a drive with no diskette times out there as
a real one does, and a case can take a diskette out or the printer off line
while MS-DOS runs. The others are reported as skipped, since QEMU runs them
on the same MS-DOS.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import freedos_machine  # noqa: E402
import run_bochs  # noqa: E402
import run_freedos  # noqa: E402
import scenarios  # noqa: E402


def main():
    def options(parser):
        parser.add_argument("--machine", choices=("qemu", "bochs"), default="qemu",
                            help="the emulator that boots MS-DOS (default: qemu)")
        run_bochs.every_case_option(parser)

    arguments = scenarios.main_arguments(__doc__, options)
    if arguments.machine == "qemu":
        system = freedos_machine.MSDOS
        return freedos_machine.run_scenarios(arguments, "msdos", "MS-DOS", "batchlevel-msdos-",
                                             run_freedos.group_runner(system, "msdos"), system=system)
    system = freedos_machine.MSDOS_ROMBIOS

    def hardware_reason(case):
        return run_bochs.hardware_reason(case, "MS-DOS")

    return freedos_machine.run_scenarios(arguments, "msdos-bochs", "MS-DOS on Bochs", "batchlevel-msdos-bochs-",
                                         run_bochs.group_runner(system, "msdos-bochs"),
                                         chosen=None if arguments.every_case else hardware_reason, system=system)


if __name__ == "__main__":
    sys.exit(main())
