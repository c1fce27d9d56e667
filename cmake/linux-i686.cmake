# Host programs for 32-bit x86 Linux (Debian's i386), run by qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BATCHLEVEL_CROSS_TRIPLET i686-linux-gnu)
set(BATCHLEVEL_CROSS_QEMU i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
