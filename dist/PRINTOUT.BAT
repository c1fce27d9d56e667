@ECHO OFF
REM PRINTOUT.BAT file: prints the file, but only once INKREADY has found
REM that the printer takes output, so that DOS never stops to ask.
REM   PRINTOUT REPORT.TXT   with the printer ready writes
REM                         "Printing REPORT.TXT." and prints it.
IF "%1"=="" GOTO USAGE
IF NOT EXIST %1 GOTO NOFILE
INKREADY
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
:USAGE
ECHO Use: PRINTOUT file, for example PRINTOUT REPORT.TXT
:END
