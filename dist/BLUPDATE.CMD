@ECHO OFF
REM BLUPDATE.CMD from to: copies file "from" over file "to" only when
REM DATEDUEL says that "from" is newer, or when there is no "to" yet. This
REM is BLUPDATE.BAT for cmd.exe, where a name with blanks is written in
REM double quotes: %~1 and %~2 are the names without their quotes.
REM   BLUPDATE NEW.TXT OLD.TXT   when NEW.TXT is newer writes
REM                              "Copying NEW.TXT to OLD.TXT." and copies it.
IF "%~2"=="" GOTO USAGE
REM A status counts only once it is known to be the program's own. SPANIT
REM sets ERRORLEVEL to 10, the length of its parameter, which DATEDUEL
REM never gives: 10 or more after DATEDUEL means that DATEDUEL did not run.
SPANIT 0123456789
IF NOT ERRORLEVEL 10 GOTO NOTFOUND
DATEDUEL %1 %2
IF ERRORLEVEL 10 GOTO NOTFOUND
REM Highest status first: IF ERRORLEVEL n holds for n and all above it.
IF ERRORLEVEL 9 GOTO USAGE
IF ERRORLEVEL 8 GOTO COPY
IF ERRORLEVEL 7 GOTO NOFROM
IF ERRORLEVEL 6 GOTO SIZES
IF ERRORLEVEL 2 GOTO OLDER
IF ERRORLEVEL 1 GOTO COPY
ECHO %~2 is up to date.
GOTO END
:COPY
ECHO Copying %~1 to %~2.
COPY %1 %2 >NUL
IF ERRORLEVEL 1 GOTO FAILED
GOTO END
:FAILED
ECHO The copy failed: %~2 is as it was.
GOTO END
:OLDER
ECHO %~2 is newer than %~1: nothing copied.
GOTO END
:SIZES
ECHO %~1 and %~2 have the same stamp but not the same size: nothing copied.
GOTO END
:NOFROM
ECHO There is no file %~1.
GOTO END
:NOTFOUND
ECHO SPANIT or DATEDUEL cannot be run from the PATH: nothing copied.
GOTO END
:USAGE
ECHO Use: BLUPDATE from to, for example BLUPDATE NEW.TXT OLD.TXT
:END
