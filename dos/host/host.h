// What the parts of the host backend share among themselves: the handle
// table that stands in for the DOS file table, and the one place where a
// host errno becomes a DOS error number.
#pragma once

#include "dos/services.h"

namespace dos::host {

// Records the program's arguments; the command tail is rebuilt from them.
void SetArguments(int argc, char** argv);

// Makes a write to a pipe whose reader has gone fail with an error that
// the writer sees, as a DOS write to a device that takes nothing does,
// instead of ending the process. Defined with the process services.
void IgnoreBrokenPipes();

// Makes SIGINT, SIGTERM and SIGHUP remove a guarded work file before they
// end the process. Defined with the ending of a run from outside.
void CatchEndingSignals();

// errno as the DOS error number that DOS would give for the same failure.
ErrorCode ErrorFromErrno(int error);

enum class OpenKind : uint8_t {
    HostFile, // an open host file descriptor
    VolumeFile, // a file on a FAT volume; only its stamp is kept
    Printer, // the printer device: writes time out instead of blocking
    Device, // another DOS device; no descriptor when it has no host counterpart
};

struct OpenEntry {
    OpenKind kind = OpenKind::HostFile;
    int descriptor = -1;
    // The stamp of a volume file, or of a device: the moment it was opened.
    uint16_t date = 0;
    uint16_t time = 0;
};

// Handles 0 to 4 are the standard ones; the table hands out 5 and above.
OpenResult AddOpenFile(const OpenEntry& entry);
OpenEntry* FindOpenFile(Handle handle);

// Opens the printer device PRN for output, as Create New (createNew) or
// Create would. Defined with the printer's other services.
OpenResult OpenPrinter(bool createNew);

// Writes to the printer device, giving up when it does not take the bytes
// in time. Defined with the printer's other services.
TransferResult WriteToPrinter(int descriptor, const void* bytes, uint16_t count);

// Standard output that is no terminal goes out in blocks: Gather takes the
// bytes into the block and answers true, or answers false when they must be
// written at once. Flush writes what the block holds; it comes before the
// run ends, before a write to any other handle that might show beside
// standard output, and before standard input is read.
bool GatherStandardOutput(const void* bytes, uint16_t count);
void FlushStandardOutput();

} // namespace dos::host
