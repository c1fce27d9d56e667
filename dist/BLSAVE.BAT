@ECHO OFF
REM BLSAVE.BAT pattern: copies the files of the current directory that
REM match the pattern to the diskette in drive A, once DRVPEEK has found an
REM empty 360 KB diskette there and WILDROLL has listed the files, then
REM looks for each of them on the diskette.
REM   BLSAVE *.DOC   with three .DOC files and an empty diskette lists them
REM                  under "Files to copy:", copies them and writes
REM                  "Every file is on the diskette."
IF "%1"=="" GOTO USAGE
REM DOS leaves ERRORLEVEL as it was when it cannot find a program, so a
REM status counts only once it is known to be the program's own. SPANIT
REM sets ERRORLEVEL to 10, the length of its parameter, which DRVPEEK never
REM gives: 7 or more after DRVPEEK means that DRVPEEK did not run.
SPANIT 0123456789
IF NOT ERRORLEVEL 10 GOTO NOTFOUND
DRVPEEK
IF ERRORLEVEL 7 GOTO NOTFOUND
REM Highest status first: IF ERRORLEVEL n holds for n and all above it.
REM Some machines, QEMU's among them, fail the read of an empty drive at
REM once, which DOS reports as a diskette that cannot be read (4), not as
REM a drive that is not ready (5): this then asks to format it.
IF ERRORLEVEL 6 GOTO NODRIVE
IF ERRORLEVEL 5 GOTO NOTREADY
IF ERRORLEVEL 4 GOTO UNREADABLE
IF ERRORLEVEL 2 GOTO FORMAT
IF ERRORLEVEL 1 GOTO NOTEMPTY
REM The diskette is empty, so WILDROLL lists nothing there and answers 0:
REM after SPANIT's 10, that answer shows that WILDROLL runs.
SPANIT 0123456789
IF NOT ERRORLEVEL 10 GOTO NOTFOUND
WILDROLL A:\*.*
IF ERRORLEVEL 1 GOTO NOTFOUND
ECHO Files to copy:
WILDROLL %1
REM WILDROLL lists what COPY takes: both leave hidden and system files
REM out. The root directory of a 360 KB diskette holds 112 entries, and
REM one of them may be the volume label of a diskette that DRVPEEK calls
REM empty: 111 files fit. The number listed reaches ERRORLEVEL modulo 256,
REM so 256 files and more may pass here; the check after the copy tells.
IF ERRORLEVEL 112 GOTO TOOMANY
IF ERRORLEVEL 1 GOTO COPY
ECHO No file matches %1.
GOTO END
:COPY
ECHO Copying to A:.
COPY %1 A:\ >NUL
REM COPY leaves no status, and its own lines are put away: a file that
REM did not fit is not on the diskette, so each is looked for there. The
REM first FOR finds out whether the shell has FOR at all.
FOR %%F IN (1) DO GOTO CHECK
ECHO This shell has no FOR: DIR A: shows which files arrived.
GOTO END
:CHECK
FOR %%F IN (%1) DO IF NOT EXIST A:\%%F GOTO FAILED
ECHO Every file is on the diskette.
GOTO END
:FAILED
ECHO The copy failed: not every file is on the diskette.
GOTO END
:TOOMANY
ECHO More files than the diskette's root directory holds: nothing copied.
GOTO END
:NODRIVE
ECHO This machine has no drive A.
GOTO END
:NOTREADY
ECHO Drive A is not ready: put in a diskette and close the door.
GOTO END
:UNREADABLE
ECHO The diskette in drive A cannot be read: format it first.
GOTO END
:FORMAT
ECHO The diskette in drive A is not a 360 KB diskette.
GOTO END
:NOTEMPTY
ECHO The diskette in drive A is not empty: use a blank one.
GOTO END
:NOTFOUND
ECHO SPANIT, DRVPEEK or WILDROLL cannot be run from the PATH: nothing copied.
GOTO END
:USAGE
ECHO Use: BLSAVE pattern, for example BLSAVE *.DOC
:END
