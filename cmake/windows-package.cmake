# The Windows build's package: batchlevel-VERSION-win64.zip, the seven
# programs with README.TXT for Windows users, LICENSE.TXT and the example
# batch files for cmd.exe, every text with CR LF line ends, all in the one folder
# batchlevel-VERSION that the zip unpacks into. Each program carries a
# version resource, which Explorer shows in its properties.
set(windows_folder batchlevel-${BATCHLEVEL_VERSION})
set(windows_stage ${CMAKE_BINARY_DIR}/package)
set(windows_root ${windows_stage}/${windows_folder})
set(windows_zip ${CMAKE_BINARY_DIR}/batchlevel-${BATCHLEVEL_VERSION}-win64.zip)

# The version resource of each program: the project version as numbers and
# as text, the program's name and what it tells (the line of its folder's
# summary.txt), and the licence's copyright line.
enable_language(RC)
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright " LIMIT_COUNT 1)
set(version_numbers "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
foreach(tool IN LISTS BUILT_TOOLS)
  string(TOUPPER ${tool} windows_name)
  set(summary_file ${CMAKE_CURRENT_SOURCE_DIR}/tools/${tool}/summary.txt)
  if(NOT EXISTS ${summary_file})
    message(FATAL_ERROR "The version resource of ${windows_name}.EXE has no description: tools/${tool}/summary.txt")
  endif()
  file(STRINGS ${summary_file} description LIMIT_COUNT 1)
  set(resource ${CMAKE_BINARY_DIR}/resources/${windows_name}.rc)
  file(CONFIGURE OUTPUT ${resource} @ONLY CONTENT [=[
#include <winver.h>

VS_VERSION_INFO VERSIONINFO
FILEVERSION @version_numbers@
PRODUCTVERSION @version_numbers@
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "the batchlevel authors"
      VALUE "FileDescription", "@description@"
      VALUE "FileVersion", "@BATCHLEVEL_VERSION@"
      VALUE "InternalName", "@windows_name@"
      VALUE "LegalCopyright", "@copyright_line@, MIT License"
      VALUE "OriginalFilename", "@windows_name@.EXE"
      VALUE "ProductName", "batchlevel"
      VALUE "ProductVersion", "@BATCHLEVEL_VERSION@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]=])
  target_sources(${tool} PRIVATE ${resource})
endforeach()

# The example batch files for cmd.exe: the .CMD variants of the DOS ones,
# which take a name with blanks in quotes. cmd.exe runs a .BAT before a
# .CMD of the same name, so the DOS texts stay out.
file(GLOB example_batches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dist/*.CMD)
set(windows_texts)
foreach(source IN LISTS example_batches ITEMS ${CMAKE_CURRENT_SOURCE_DIR}/dist/WINDOWS.TXT
                                              ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
  get_filename_component(text_name ${source} NAME)
  if(text_name STREQUAL "WINDOWS.TXT")
    set(text_name README.TXT)
  elseif(text_name STREQUAL "LICENSE")
    set(text_name LICENSE.TXT)
  endif()
  list(APPEND windows_texts ${windows_root}/${text_name})
  add_custom_command(OUTPUT ${windows_root}/${text_name}
                     COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DTARGET=${windows_root}/${text_name}
                             -DPROJECT_VERSION=${BATCHLEVEL_VERSION} -DBATCHLEVEL_RELEASE_DATE=${BATCHLEVEL_RELEASE_DATE}
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/dos-text.cmake
                     DEPENDS ${source} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/dos-text.cmake)
endforeach()

set(windows_programs)
foreach(tool IN LISTS BUILT_TOOLS)
  string(TOUPPER ${tool} windows_name)
  list(APPEND windows_programs ${windows_root}/${windows_name}.EXE)
  add_custom_command(OUTPUT ${windows_root}/${windows_name}.EXE
                     COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${tool}> ${windows_root}/${windows_name}.EXE
                     DEPENDS ${tool})
endforeach()

# The zip names its files one by one, each inside the folder, so that a
# file an earlier build left there stays out.
set(windows_members)
foreach(member IN LISTS windows_programs windows_texts)
  file(RELATIVE_PATH relative ${windows_stage} ${member})
  list(APPEND windows_members ${relative})
endforeach()
add_custom_command(OUTPUT ${windows_zip}
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${windows_zip}
                   COMMAND ${CMAKE_COMMAND} -E tar cf ${windows_zip} --format=zip ${windows_members}
                   WORKING_DIRECTORY ${windows_stage}
                   DEPENDS ${windows_programs} ${windows_texts}
                   COMMENT "Making the Windows package batchlevel-${BATCHLEVEL_VERSION}-win64.zip")
add_custom_target(distribution ALL DEPENDS ${windows_zip})
