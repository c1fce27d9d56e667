# Host programs for 64-bit big-endian IBM Z Linux (Debian's s390x), run by
# qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(BATCHLEVEL_CROSS_TRIPLET s390x-linux-gnu)
set(BATCHLEVEL_CROSS_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
