# Writes a text file as DOS reads it: the version and release date filled
# in, CR LF at the end of every line. The text must be plain ASCII in lines
# of at most 79 characters, so that it shows whole on an 80-column screen
# with any code page; anything else stops the build.
#
#   cmake -DSOURCE=in -DTARGET=out -DPROJECT_VERSION=v -DBATCHLEVEL_RELEASE_DATE=d -P dos-text.cmake
file(READ "${SOURCE}" text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX MATCH "[^\n -~]" foreign "${text}")
if(foreign)
  message(FATAL_ERROR "${SOURCE}: not plain ASCII")
endif()
string(REGEX MATCH "[^\n]{80}" overlong "${text}")
if(overlong)
  message(FATAL_ERROR "${SOURCE}: a line is longer than 79 characters: ${overlong}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TARGET}" "${text}")
