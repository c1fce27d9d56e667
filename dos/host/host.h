// What the parts of the host backend share among themselves: the handle
// table that stands in for the DOS file table, and the one place where a
// host errno becomes a DOS error number.
#pragma once

#include "dos/services.h"

#include <cstddef>

namespace dos::host {

// Records the program's arguments; the command tail is rebuilt from them.
void SetArguments(int argc, char** argv);

// Makes a write to a pipe whose reader has gone fail with an error that
// the writer sees, as a DOS write to a device that takes nothing does,
// instead of ending the process. Defined with the process services.
void IgnoreBrokenPipes();

// Makes every signal whose default action ends the process remove a
// guarded work file and write out the gathered standard output before it
// ends the process, and makes SIGXFSZ a failed write. Defined with the
// ending of a run from outside, as are the three below.
void CatchEndingSignals();

// Ends the process by the signal, as its default action would, once the
// gathered standard output is written; a further ending signal meanwhile
// ends it at once. Async-signal-safe.
[[noreturn]] void EndBySignal(int signal);

// The ending signals wait from Hold until Let; Let does nothing when they
// are not held. Create New holds them, so that no ending falls between the
// creation of a work file and its guard; the guard, or the closing of a
// handle, lets them in.
void HoldEndingSignals();
void LetEndingSignalsIn();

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

// For the ending handler, both async-signal-safe. LeaveEndingToWriter
// answers true while the block is being written out: the writer then ends
// the run by the signal as soon as its write returns. Otherwise the handler
// writes out the rest of the block with WriteGatheredOutputAtEnding.
bool LeaveEndingToWriter(int signal);
void WriteGatheredOutputAtEnding();

// Writes all the bytes, waiting for room where the descriptor is
// non-blocking; gives the count written, short only when the descriptor
// fails. Async-signal-safe.
size_t WriteWaitingForRoom(int descriptor, const void* bytes, size_t count);

} // namespace dos::host
