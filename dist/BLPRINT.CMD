@ECHO OFF
REM BLPRINT.CMD file: prints the file, but only once INKREADY has found
REM that the printer takes output. This is BLPRINT.BAT for cmd.exe, where
REM a name with blanks is written in double quotes: %~1 is the name without
REM its quotes.
REM   BLPRINT REPORT.TXT   with the printer ready writes
REM                        "Printing REPORT.TXT." and prints it.
IF "%~1"=="" GOTO USAGE
IF NOT EXIST "%~1" GOTO NOFILE
REM A status counts only once it is known to be the program's own. SPANIT
REM sets ERRORLEVEL to 10, the length of its parameter, which INKREADY
REM never gives: 2 or more after INKREADY means that INKREADY did not run.
SPANIT 0123456789
IF NOT ERRORLEVEL 10 GOTO NOTFOUND
INKREADY
IF ERRORLEVEL 2 GOTO NOTFOUND
IF ERRORLEVEL 1 GOTO NOTREADY
ECHO Printing %~1.
COPY %1 PRN >NUL
IF ERRORLEVEL 1 GOTO FAILED
GOTO END
:FAILED
ECHO The printer did not take the file.
GOTO END
:NOTREADY
ECHO The printer is not ready: switch it on, load paper, try again.
GOTO END
:NOFILE
ECHO There is no file %~1.
GOTO END
:NOTFOUND
ECHO SPANIT or INKREADY cannot be run from the PATH: nothing printed.
GOTO END
:USAGE
ECHO Use: BLPRINT file, for example BLPRINT REPORT.TXT
:END
