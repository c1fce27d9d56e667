// Whether the printer cannot exist, on the host.
#include "dos/services.h"

namespace dos {

// The host's PRN is the device or file that the host layer names, with no
// BIOS and no parallel port of its own behind it: opening it and writing
// to it tell whether it takes the bytes.
bool PrinterPortMissing(Handle) { return false; }

} // namespace dos
