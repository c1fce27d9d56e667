// The run on a POSIX host as a process: its start, its environment and its
// end. The arguments that its start keeps are the command tail's
// (command_tail.cpp).
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"

#include <cstdlib>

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

} // namespace dos::host
