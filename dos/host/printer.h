// The printer of the host: PRN's device or file, and the time it has to
// take what it is sent.
#pragma once

#include "dos/host/os.h"

#include <stddef.h>

namespace dos::host {

// PRN's device or file (BATCHLEVEL_PRN, else the system's printer), opened
// for writing without creating anything and without waiting.
ErrorCode OpenPrinterDevice(os::File& file);

// Writes to the printer. A printer that does not take the bytes within its
// allowance has failed, as a printer that is not ready fails on DOS.
os::Transfer WriteToPrinter(os::File file, const void* bytes, size_t count);

} // namespace dos::host
