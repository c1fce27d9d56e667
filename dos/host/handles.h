// The handle table that stands in for the DOS file table, over the
// operating-system layer, and standard output in blocks.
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

// Standard output that is no terminal goes out in blocks: Gather takes the
// bytes into the block and answers true, or answers false when they must be
// written at once. Flush writes what the block holds; it comes before the
// run ends, before a write to any other handle that might show beside
// standard output, and before standard input is read.
bool GatherStandardOutput(const void* bytes, uint16_t count);
void FlushStandardOutput();

// For the layer's ending handler, both async-signal-safe. LeaveEndingToWriter
// answers true while the block is being written out: the writer then ends
// the run by os::EndByEnding as soon as its write returns. Otherwise the
// handler writes out the rest of the block with WriteGatheredOutputAtEnding.
// A handler that runs on a thread of its own calls both with the run's
// thread stopped, and lets it go on only when the writer is to end the run.
bool LeaveEndingToWriter(int ending);
void WriteGatheredOutputAtEnding();

} // namespace dos::host
