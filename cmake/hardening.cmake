# The host programs are built as Debian builds its packages: position
# independent, with the checked variants of the C library's buffer
# functions, stack protectors where arrays live, and a relocation table
# that is read-only once the program has started. Only the release build
# gets the checked functions: they need the optimiser, which the debug
# builds of the sanitizers leave off.

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# The checked functions come at level 2, or at the higher level that the
# user's own flags ask for (3 also checks the sizes that the compiler only
# learns as the program runs): the build replaces a lower level, or one
# that the compiler's defaults bring, and never lowers a higher one.
set(fortify_level 2)
string(REGEX MATCHALL "-D_FORTIFY_SOURCE=[0-9]+" user_fortify "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE}")
if(user_fortify)
  list(GET user_fortify -1 user_fortify)
  string(REGEX REPLACE ".*=" "" user_fortify "${user_fortify}")
  if(user_fortify GREATER fortify_level)
    set(fortify_level ${user_fortify})
  endif()
endif()

set(release $<CONFIG:Release>)
add_compile_options($<${release}:-U_FORTIFY_SOURCE> $<${release}:-D_FORTIFY_SOURCE=${fortify_level}>
                    $<${release}:-fstack-protector-strong>)
add_link_options($<${release}:LINKER:-z,relro,-z,now>)
