// The printer of the host: where PRN leads, and how long the run waits for
// it.
#include "dos/host/printer.h"

#include <string>

namespace dos::host {
namespace {

// The printer has this long in all, over every write of the run, to take
// what it is sent. A printer that is not ready fails its first write after
// that time and every later write at once, so no run waits on it longer.
uint32_t millisecondsLeft = 2000;

} // namespace

ErrorCode OpenPrinterDevice(os::File& file)
{
    // An empty setting is no path at all: the system's own printer stands
    // behind PRN then, as when the variable is not set.
    std::string path;
    os::Setting("BATCHLEVEL_PRN", path);
    return os::OpenPrinter(path, file);
}

os::Transfer WriteToPrinter(os::File file, const void* bytes, size_t count)
{
    return os::WriteWaiting(file, bytes, count, millisecondsLeft);
}

} // namespace dos::host

namespace dos {

// The host's PRN is the device or file that the host layer names, with no
// BIOS and no parallel port of its own behind it: opening it and writing
// to it tell whether it takes the bytes.
bool PrinterPortMissing(Handle) { return false; }

} // namespace dos
