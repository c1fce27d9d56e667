# The host programs are built as Debian builds its packages: position
# independent, with the checked variants of the C library's buffer
# functions, stack protectors where arrays live, and a relocation table
# that is read-only once the program has started. Only the release build
# gets the checked functions: they need the optimiser, which the debug
# builds of the sanitizers leave off.

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(release $<CONFIG:Release>)
add_compile_options($<${release}:-U_FORTIFY_SOURCE> $<${release}:-D_FORTIFY_SOURCE=2>
                    $<${release}:-fstack-protector-strong>)
add_link_options($<${release}:LINKER:-z,relro,-z,now>)
