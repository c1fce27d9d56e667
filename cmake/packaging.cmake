# How the programs reach their users. The host build installs the programs
# and their manual pages and makes the Debian package from that install;
# the DOS build makes the distribution diskette and the FreeDOS package.

set(BATCHLEVEL_RELEASE_DATE 2026-12-22)

if(BATCHLEVEL_TARGET STREQUAL "host")
  include(GNUInstallDirs)
  install(TARGETS ${BUILT_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The pages carry the version, so they are written into the build first.
  file(GLOB manual_pages CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/*.[17])
  foreach(page IN LISTS manual_pages)
    get_filename_component(page_name ${page} NAME)
    string(REGEX REPLACE "^.*\\." "" section ${page_name})
    configure_file(${page} ${CMAKE_BINARY_DIR}/man/${page_name} @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/man/${page_name} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME batchlevel)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "the batchlevel authors")
  set(CPACK_PACKAGE_CONTACT "the batchlevel authors")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "seven small utilities that answer shell scripts through their exit status")
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
         "The host builds of seven small DOS batch-file utilities. matchsum\n"
         "counts the files that match a pattern, wildroll lists their names\n"
         "sorted, dateduel tells which of two files is newer, drvpeek probes a\n"
         "diskette drive or image, inkready probes the printer, spanit measures\n"
         "its parameter and gaptally counts the blanks in it. Each reports its\n"
         "finding as its exit status, and a layer beneath them shows the host's\n"
         "files, diskette images and printer as DOS would.")
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps finds the libc and libstdc++ versions the programs need.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

if(BATCHLEVEL_TARGET STREQUAL "windows")
  include(${CMAKE_CURRENT_LIST_DIR}/windows-package.cmake)
  return()
endif()

# The DOS build: the programs with the texts a DOS user reads, as a 360 KB
# diskette image and as a FreeDOS package. Both need the .COM files of
# every tool.
find_program(MKFS_FAT mkfs.fat PATHS /usr/sbin /sbin)
find_program(MCOPY mcopy)

set(dos_texts README.TXT BACKUP.BAT PRINTOUT.BAT UPDATE.BAT)
set(package_root ${CMAKE_BINARY_DIR}/freedos)
set(doc_dir ${package_root}/DOC/BATCHLVL)
set(doc_files)
foreach(text IN LISTS dos_texts)
  list(APPEND doc_files ${doc_dir}/${text})
  add_custom_command(OUTPUT ${doc_dir}/${text}
                     COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/dist/${text} -DTARGET=${doc_dir}/${text}
                             -DPROJECT_VERSION=${PROJECT_VERSION} -DBATCHLEVEL_RELEASE_DATE=${BATCHLEVEL_RELEASE_DATE}
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/dos-text.cmake
                     DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dist/${text} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/dos-text.cmake)
endforeach()
list(APPEND doc_files ${doc_dir}/LICENSE.TXT)
add_custom_command(OUTPUT ${doc_dir}/LICENSE.TXT
                   COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE -DTARGET=${doc_dir}/LICENSE.TXT
                           -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/dos-text.cmake
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/dos-text.cmake)
set(lsm_file ${package_root}/APPINFO/BATCHLVL.LSM)
add_custom_command(OUTPUT ${lsm_file}
                   COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/dist/BATCHLVL.LSM -DTARGET=${lsm_file}
                           -DPROJECT_VERSION=${PROJECT_VERSION} -DBATCHLEVEL_RELEASE_DATE=${BATCHLEVEL_RELEASE_DATE}
                           -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/dos-text.cmake
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dist/BATCHLVL.LSM ${CMAKE_CURRENT_SOURCE_DIR}/cmake/dos-text.cmake)

set(programs)
set(package_programs)
foreach(tool IN LISTS BUILT_TOOLS)
  string(TOUPPER ${tool} dos_name)
  list(APPEND programs ${CMAKE_BINARY_DIR}/${dos_name}.COM)
  list(APPEND package_programs ${package_root}/BIN/${dos_name}.COM)
endforeach()

add_custom_command(OUTPUT ${package_programs}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${package_root}/BIN
                   COMMAND ${CMAKE_COMMAND} -E copy ${programs} ${package_root}/BIN
                   DEPENDS ${BUILT_TOOLS})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/batchlvl.zip
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/batchlvl.zip
                   COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/batchlvl.zip --format=zip APPINFO BIN DOC
                   WORKING_DIRECTORY ${package_root}
                   DEPENDS ${lsm_file} ${package_programs} ${doc_files}
                   COMMENT "Making the FreeDOS package batchlvl.zip")
set(distribution_outputs ${CMAKE_BINARY_DIR}/batchlvl.zip)

# The diskette is made without root: mkfs.fat writes the empty volume into
# a file, mcopy fills it, keeping the files' stamps. The volume serial
# number is fixed, so that two builds' images differ only in their files.
if(MKFS_FAT AND MCOPY)
  set(image ${CMAKE_BINARY_DIR}/batchlvl.img)
  add_custom_command(OUTPUT ${image}
                     COMMAND ${CMAKE_COMMAND} -E rm -f ${image}
                     COMMAND ${MKFS_FAT} -C -F 12 -f 2 -i 19E11000 -n BATCHLVL ${image} 360
                     COMMAND ${CMAKE_COMMAND} -E env MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
                             ${MCOPY} -m -i ${image} ${package_programs} ${doc_files} ::/
                     DEPENDS ${package_programs} ${doc_files}
                     COMMENT "Making the distribution diskette batchlvl.img")
  list(APPEND distribution_outputs ${image})
else()
  message(STATUS "mkfs.fat or mcopy is missing: no distribution diskette")
endif()
add_custom_target(distribution ALL DEPENDS ${distribution_outputs})
