# How the programs reach their users. The host build installs the programs
# and their manual pages and makes the Debian package from that install;
# the DOS build makes the distribution diskette and the FreeDOS package.

# The newest release and its date, which the pages and packages carry.
set(BATCHLEVEL_RELEASE 1.0.0)
set(BATCHLEVEL_RELEASE_DATE 2026-12-22)

if(BATCHLEVEL_TARGET STREQUAL "host")
  include(GNUInstallDirs)
  set(BATCHLEVEL_MAINTAINER "batchlevel developers <developers@batchlevel.example.org>")
  # The install of the build ("cmake --install") takes the programs, the
  # pages as they are and the licence; the Debian package takes the
  # programs with the files that Debian asks for instead: gzipped pages, a
  # copyright file that holds the licence, and the package's changelog.
  install(TARGETS ${BUILT_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  # A stripped install (the package's) also loses the compiler's
  # identification and the notes section, as Debian's strip does.
  set(installed_programs)
  foreach(tool IN LISTS BUILT_TOOLS)
    list(APPEND installed_programs "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${tool}")
  endforeach()
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    foreach(program ${installed_programs})
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note \"\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()" COMPONENT programs)

  find_program(GZIP gzip)
  if(NOT GZIP)
    message(STATUS "gzip is missing: no Debian package")
  endif()
  # The pages carry the version, so they are written into the build first.
  file(GLOB manual_pages CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/*.[17])
  set(debian_files)
  foreach(page IN LISTS manual_pages)
    get_filename_component(page_name ${page} NAME)
    string(REGEX REPLACE "^.*\\." "" section ${page_name})
    set(built_page ${CMAKE_BINARY_DIR}/man/${page_name})
    configure_file(${page} ${built_page} @ONLY)
    install(FILES ${built_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT manuals)
    if(GZIP)
      add_custom_command(OUTPUT ${built_page}.gz COMMAND ${GZIP} -9nkf ${built_page} DEPENDS ${built_page})
      list(APPEND debian_files ${built_page}.gz)
      install(FILES ${built_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT debian
              EXCLUDE_FROM_ALL)
    endif()
  endforeach()
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT manuals)

  # The copyright file in Debian's machine-readable form, its licence text
  # taken from LICENSE: the paragraphs after the copyright line, each line
  # indented by one blank and an empty line written as " .".
  file(STRINGS LICENSE license_lines)
  list(FILTER license_lines EXCLUDE REGEX "^MIT License$")
  set(BATCHLEVEL_COPYRIGHT)
  set(BATCHLEVEL_LICENSE_TEXT)
  set(blank_lines 0)
  foreach(line IN LISTS license_lines)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
      set(BATCHLEVEL_COPYRIGHT ${CMAKE_MATCH_1})
      set(blank_lines 0)
    elseif(line STREQUAL "")
      math(EXPR blank_lines "${blank_lines} + 1")
    elseif(BATCHLEVEL_COPYRIGHT)
      if(blank_lines GREATER 0 AND BATCHLEVEL_LICENSE_TEXT)
        string(APPEND BATCHLEVEL_LICENSE_TEXT " .\n")
      endif()
      string(APPEND BATCHLEVEL_LICENSE_TEXT " ${line}\n")
      set(blank_lines 0)
    endif()
  endforeach()
  string(REGEX REPLACE "\n$" "" BATCHLEVEL_LICENSE_TEXT "${BATCHLEVEL_LICENSE_TEXT}")
  # The Debian revision 1 of this release; the changelog's date is the
  # release date at noon.
  set(BATCHLEVEL_DEBIAN_REVISION 1)
  set(BATCHLEVEL_DEBIAN_VERSION ${BATCHLEVEL_DEBIAN_UPSTREAM}-${BATCHLEVEL_DEBIAN_REVISION})
  if(BATCHLEVEL_PRERELEASE)
    set(BATCHLEVEL_DEBIAN_CHANGES "A development build after ${BATCHLEVEL_RELEASE}, not a release: CHANGELOG.md\n    lists its changes.")
  else()
    set(BATCHLEVEL_DEBIAN_CHANGES "The first release: matchsum, wildroll, dateduel, drvpeek, inkready,\n    spanit and gaptally with their manual pages.")
  endif()
  execute_process(COMMAND date -u -R -d "${BATCHLEVEL_RELEASE_DATE} 12:00:00" OUTPUT_VARIABLE BATCHLEVEL_CHANGELOG_DATE
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(debian_doc ${CMAKE_BINARY_DIR}/debian)
  configure_file(dist/debian/copyright ${debian_doc}/copyright @ONLY)
  configure_file(dist/debian/changelog ${debian_doc}/changelog.Debian @ONLY)
  if(GZIP)
    add_custom_command(OUTPUT ${debian_doc}/changelog.Debian.gz COMMAND ${GZIP} -9nkf ${debian_doc}/changelog.Debian
                       DEPENDS ${debian_doc}/changelog.Debian)
    list(APPEND debian_files ${debian_doc}/changelog.Debian.gz)
    install(FILES ${debian_doc}/copyright ${debian_doc}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
            COMPONENT debian EXCLUDE_FROM_ALL)
    add_custom_target(debian_files ALL DEPENDS ${debian_files})
    install(FILES dist/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME batchlevel
            COMPONENT debian EXCLUDE_FROM_ALL)
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME batchlevel)
  set(CPACK_PACKAGE_VERSION ${BATCHLEVEL_DEBIAN_UPSTREAM})
  set(CPACK_PACKAGE_VENDOR "the batchlevel authors")
  set(CPACK_PACKAGE_CONTACT ${BATCHLEVEL_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BATCHLEVEL_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${BATCHLEVEL_DEBIAN_REVISION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "seven small utilities that answer shell scripts through their exit status")
  # What the package holds, in words: dist/debian/description.
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/dist/debian/description CPACK_PACKAGE_DESCRIPTION)
  string(STRIP "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION)
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The package is for the processor that its programs are built for, which
  # a cross build makes for another than the build machine's: Debian's name
  # for the compiler's target. Without dpkg-architecture CPack takes the
  # build machine's, right for a native build.
  find_program(DPKG_ARCHITECTURE dpkg-architecture)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE target_triplet
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(DPKG_ARCHITECTURE AND target_triplet)
    execute_process(COMMAND ${DPKG_ARCHITECTURE} -t ${target_triplet} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(CMAKE_CROSSCOMPILING AND NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(WARNING "No Debian architecture for the target ${target_triplet}: the package would be labelled "
                    "with the build machine's")
  endif()
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps finds the C library's version that the programs need;
  # they carry what they use of the C++ library (CMakeLists.txt).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  # One package from the programs and the Debian files.
  set(CPACK_COMPONENTS_ALL programs debian)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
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

set(dos_texts README.TXT BLSAVE.BAT BLPRINT.BAT BLUPDATE.BAT)
set(package_root ${CMAKE_BINARY_DIR}/freedos)
set(doc_dir ${package_root}/DOC/BATCHLVL)
set(doc_files)
foreach(text IN LISTS dos_texts)
  list(APPEND doc_files ${doc_dir}/${text})
  add_custom_command(OUTPUT ${doc_dir}/${text}
                     COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/dist/${text} -DTARGET=${doc_dir}/${text}
                             -DPROJECT_VERSION=${BATCHLEVEL_VERSION} -DBATCHLEVEL_RELEASE_DATE=${BATCHLEVEL_RELEASE_DATE}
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
                           -DPROJECT_VERSION=${BATCHLEVEL_VERSION} -DBATCHLEVEL_RELEASE_DATE=${BATCHLEVEL_RELEASE_DATE}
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
# The package names its files one by one, so that a file an earlier build
# left in the folder stays out.
set(package_files)
foreach(file IN LISTS lsm_file package_programs doc_files)
  file(RELATIVE_PATH relative ${package_root} ${file})
  list(APPEND package_files ${relative})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/batchlvl.zip
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/batchlvl.zip
                   COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/batchlvl.zip --format=zip ${package_files}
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
