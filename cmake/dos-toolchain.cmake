# Genuine DOS .COM programs from the machine's g++: 16-bit real-mode code
# (it uses 32-bit operand prefixes, so it needs a 386 or later), no library,
# linked by program.ld into a flat image loaded at offset 100h.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(BATCHLEVEL_TARGET dos CACHE STRING "" FORCE)

# Every byte counts in a .COM image, so the flags added to the base set trade
# speed for size: the whole program is optimised at the link, data is
# aligned no further than its type needs, the stack only to 8 bytes (there
# is no code that needs more), loops are not copied to test their condition
# up front, and a function is copied into its callers only when it has one
# caller or is no larger than a call.
set(dos_flags "-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics -ffunction-sections -fdata-sections -fno-jump-tables -mregparm=3 -fomit-frame-pointer")
string(APPEND dos_flags " -malign-data=abi -mpreferred-stack-boundary=3 -fno-tree-ch -finline-limit=0")
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
set(CMAKE_CXX_FLAGS_INIT "${dos_flags}")
set(CMAKE_ASM_FLAGS_INIT "-m16 -Wa,--noexecstack")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--nmagic -Wl,--gc-sections -Wl,--build-id=none -Wl,-z,noexecstack -Wl,--no-warn-rwx-segments -T ${CMAKE_CURRENT_LIST_DIR}/../dos/real/program.ld")
