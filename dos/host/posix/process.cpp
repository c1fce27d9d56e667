// The run on a POSIX host as a process: its start, its environment and its
// end. The arguments that its start keeps are the command tail's
// (command_tail.cpp).
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace dos::host {

void os::StartRun(int argc, char** argv) { posix::SetArguments(argc, argv); }

bool os::Setting(const char* name, std::string& value)
{
    const char* text = std::getenv(name);
    if (!text)
        return false;
    value = text;
    return true;
}

void os::Exit(uint8_t code) { std::exit(code); }

void os::OfferLargePages(uint8_t* start, size_t size)
{
#ifdef MADV_HUGEPAGE
    // Linux's transparent huge pages of 2 MiB, for whole pages past the
    // first 2 MiB of the area; a system that has none, or keeps them for
    // itself, answers with an error that changes nothing.
    constexpr uintptr_t LargePage = uintptr_t { 2 } << 20;
    uintptr_t first = (reinterpret_cast<uintptr_t>(start) + 2 * LargePage - 1) & ~(LargePage - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) & ~(LargePage - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)size;
#endif
}

} // namespace dos::host
