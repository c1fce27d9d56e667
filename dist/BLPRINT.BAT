@ECHO OFF
REM BLPRINT.BAT file: prints the file, but only once INKREADY has found
REM that the printer takes output, so that DOS never stops to ask.
REM   BLPRINT REPORT.TXT   with the printer ready writes
REM                        "Printing REPORT.TXT." and prints it.
IF "%1"=="" GOTO USAGE
IF NOT EXIST %1 GOTO NOFILE
REM DOS leaves ERRORLEVEL as it was when it cannot find a program, so a
REM status counts only once it is known to be the program's own. SPANIT
REM sets ERRORLEVEL to 10, the length of its parameter, which INKREADY
REM never gives: 2 or more after INKREADY means that INKREADY did not run.
SPANIT 0123456789
IF NOT ERRORLEVEL 10 GOTO NOTFOUND
INKREADY
IF ERRORLEVEL 2 GOTO NOTFOUND
IF ERRORLEVEL 1 GOTO NOTREADY
ECHO Printing %1.
COPY %1 PRN >NUL
GOTO END
:NOTREADY
ECHO The printer is not ready: switch it on, load paper, try again.
GOTO END
:NOFILE
ECHO There is no file %1.
GOTO END
:NOTFOUND
ECHO SPANIT or INKREADY cannot be run from the PATH: nothing printed.
GOTO END
:USAGE
ECHO Use: BLPRINT file, for example BLPRINT REPORT.TXT
:END
