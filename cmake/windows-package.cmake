# The Windows build's package: batchlevel-VERSION-win64.zip, the seven
# programs with README.TXT for Windows users, LICENSE.TXT and the example
# batch files, every text with CR LF line ends, all in the zip's top folder.
set(windows_root ${CMAKE_BINARY_DIR}/package)
set(windows_zip ${CMAKE_BINARY_DIR}/batchlevel-${PROJECT_VERSION}-win64.zip)

file(GLOB example_batches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dist/*.BAT)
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
                             -DPROJECT_VERSION=${PROJECT_VERSION} -DBATCHLEVEL_RELEASE_DATE=${BATCHLEVEL_RELEASE_DATE}
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/dos-text.cmake
                     DEPENDS ${source} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/dos-text.cmake)
endforeach()

set(windows_programs)
set(windows_names)
foreach(tool IN LISTS BUILT_TOOLS)
  string(TOUPPER ${tool} windows_name)
  list(APPEND windows_programs ${windows_root}/${windows_name}.EXE)
  list(APPEND windows_names ${windows_name}.EXE)
  add_custom_command(OUTPUT ${windows_root}/${windows_name}.EXE
                     COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${tool}> ${windows_root}/${windows_name}.EXE
                     DEPENDS ${tool})
endforeach()

set(windows_members ${windows_names})
foreach(text IN LISTS windows_texts)
  get_filename_component(text_name ${text} NAME)
  list(APPEND windows_members ${text_name})
endforeach()
add_custom_command(OUTPUT ${windows_zip}
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${windows_zip}
                   COMMAND ${CMAKE_COMMAND} -E tar cf ${windows_zip} --format=zip ${windows_members}
                   WORKING_DIRECTORY ${windows_root}
                   DEPENDS ${windows_programs} ${windows_texts}
                   COMMENT "Making the Windows package batchlevel-${PROJECT_VERSION}-win64.zip")
add_custom_target(distribution ALL DEPENDS ${windows_zip})
