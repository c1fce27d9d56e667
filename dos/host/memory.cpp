// The memory of a run, on Linux and on Windows. The programs are built
// without exceptions, so the library's operator new, which throws
// std::bad_alloc, is replaced here: an allocation that cannot be met ends
// the run as a fatal run ends, with a short message on standard error and
// exit status 99, and never hands a null pointer to code that does not
// look for one. The guarded work
// file goes first, as it goes at any ending.
//
// The library's headers report the other failures of a container or a
// string, a size past what it can hold or a position past its end, through
// the std::__throw_ functions. Their definitions in the library throw, and
// would bring its whole exception machinery into every program; they are
// defined here instead and end the run in the same way. A size too large
// to hold is memory that the run cannot have; a position past the end is a
// fault of the program, which ends the run before it reads or writes
// memory that is not its own.
#include "dos/host/os.h"
#include "dos/services.h"

#include <cstdlib>
#include <new>

namespace dos::host::memory {
namespace {

// Uses nothing that could allocate: the message goes out by one write to
// the handle that the system gave the run.
template <std::size_t Size> [[noreturn]] void EndFatally(const char (&message)[Size])
{
    os::RemoveGuardedFile();
    os::File error = os::StandardFile(StandardError);
    if (error != os::NoFile)
        os::WriteAll(error, message, Size - 1);
    os::Exit(FatalExitStatus);
}

[[noreturn]] void EndForWantOfMemory() { EndFatally("Not enough memory\r\n"); }

[[noreturn]] void EndForFault() { EndFatally("Internal error\r\n"); }

void* Allocate(std::size_t size)
{
    // A request for no bytes still gets a pointer of its own.
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        EndForWantOfMemory();
    return block;
}

} // namespace
} // namespace dos::host::memory

namespace std {

void __throw_bad_alloc() { dos::host::memory::EndForWantOfMemory(); }
void __throw_bad_array_new_length() { dos::host::memory::EndForWantOfMemory(); }
void __throw_length_error(const char*) { dos::host::memory::EndForWantOfMemory(); }
void __throw_logic_error(const char*) { dos::host::memory::EndForFault(); }
void __throw_out_of_range_fmt(const char*, ...) { dos::host::memory::EndForFault(); }

} // namespace std

void* operator new(std::size_t size) { return dos::host::memory::Allocate(size); }
void* operator new[](std::size_t size) { return dos::host::memory::Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
