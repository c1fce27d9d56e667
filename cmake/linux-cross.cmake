# Host programs for the Linux of another processor, from Debian's cross
# compiler for BATCHLEVEL_CROSS_TRIPLET (set by the processor's toolchain
# file, linux-*.cmake), run by qemu-user. The programs and the tests are
# linked statically, so that qemu-user needs neither the target's loader
# nor its libraries: given them through -L, it shows their folder to the
# program as its root. The build is for the host target: BATCHLEVEL_TARGET
# stays unset.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${BATCHLEVEL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BATCHLEVEL_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${BATCHLEVEL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# CMake runs the tests, and lists GoogleTest's cases, through the emulator.
find_program(BATCHLEVEL_CROSS_EMULATOR NAMES qemu-${BATCHLEVEL_CROSS_QEMU}-static qemu-${BATCHLEVEL_CROSS_QEMU}
             NO_CMAKE_FIND_ROOT_PATH)
if(BATCHLEVEL_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BATCHLEVEL_CROSS_EMULATOR})
endif()
