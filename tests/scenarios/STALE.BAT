@ECHO OFF
REM Runs an example batch file as a user would where the programs are not
REM on the PATH: ERRORLEVEL is left at the length of the first word, as an
REM earlier program could have left it, the PATH is cleared, and the batch
REM file that the second word names gets the words after it. It runs in
REM this shell, which hands it ERRORLEVEL as it stands.
C:\BIN\SPANIT %1
SET PATH=
%2 %3 %4
