@ECHO OFF
REM Makes SUB the current folder of the drive that the first word names,
REM then goes back to the folder the batch file started in and counts the
REM files that the second word names: a name with the drive and no path is
REM in the drive's own current folder, wherever the process's is.
CD %1SUB
MATCHSUM %2
