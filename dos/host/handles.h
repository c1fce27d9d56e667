// The handle table that stands in for the DOS file table, over the
// operating-system layer.
#pragma once

#include "dos/host/os.h"
#include "dos/services.h"

namespace dos::host {

enum class OpenKind : uint8_t {
    HostFile, // an open host file
    VolumeFile, // a file on a FAT volume; only its stamp is kept
    Printer, // the printer device: writes time out instead of blocking
    Device, // another DOS device; no file when it has no host counterpart
};

struct OpenEntry {
    OpenKind kind = OpenKind::HostFile;
    os::File file = os::NoFile;
    // The stamp of a volume file, or of a device: the moment it was opened.
    uint16_t date = 0;
    uint16_t time = 0;
};

// Handles 0 to 4 are the standard ones; the table hands out 5 and above.
OpenResult AddOpenFile(const OpenEntry& entry);
OpenEntry* FindOpenFile(Handle handle);

} // namespace dos::host
