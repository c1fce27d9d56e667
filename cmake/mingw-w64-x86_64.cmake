# Windows console programs (x86-64) from Debian's mingw-w64 cross compiler.
# The posix thread flavour: GoogleTest needs its std::mutex, which the win32
# flavour of GCC 12 lacks. The programs call no thread function of the
# library; its C++ runtime reaches winpthread only through the exception
# machinery and the locks of function statics, which the programs are
# built without (CMakeLists.txt), so they link in nothing of it. Every
# library is linked in statically, so the programs import only KERNEL32.dll
# and msvcrt.dll, which every Windows has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(BATCHLEVEL_TARGET windows CACHE STRING "" FORCE)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")
