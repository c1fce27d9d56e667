@ECHO OFF
REM BACKUP.BAT pattern: copies the files that match the pattern to the
REM diskette in drive A, once DRVPEEK has found an empty 360 KB diskette
REM there and MATCHSUM has counted the files.
REM   BACKUP *.DOC   with three .DOC files and an empty diskette writes
REM                  "Files to copy:", the count "  3" and "Copying to A:."
IF "%1"=="" GOTO USAGE
DRVPEEK
REM Highest status first: IF ERRORLEVEL n holds for n and all above it.
IF ERRORLEVEL 6 GOTO NODRIVE
IF ERRORLEVEL 5 GOTO NOTREADY
IF ERRORLEVEL 4 GOTO UNREADABLE
IF ERRORLEVEL 2 GOTO FORMAT
IF ERRORLEVEL 1 GOTO NOTEMPTY
ECHO Files to copy:
MATCHSUM %1
REM The root directory of a 360 KB diskette holds 112 entries. The count
REM reaches ERRORLEVEL modulo 256, so 256 files would read as none.
IF ERRORLEVEL 113 GOTO TOOMANY
IF ERRORLEVEL 1 GOTO COPY
ECHO No file matches %1.
GOTO END
:COPY
ECHO Copying to A:.
COPY %1 A:\ >NUL
GOTO END
:TOOMANY
ECHO More files than the diskette's root directory holds.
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
:USAGE
ECHO Use: BACKUP pattern, for example BACKUP *.DOC
:END
