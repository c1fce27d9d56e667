// Standard output in blocks: what a run writes to a file or a pipe gathers
// here and goes out in large writes; a terminal gets every line at once.
#pragma once

#include <stdint.h>

namespace dos::host {

// Gather takes the bytes into the block and answers true, or answers false
// when they must be written at once (standard output is a terminal).
// Flush writes what the block holds; it comes before the run ends, before a
// write to any other handle that might show beside standard output, and
// before standard input is read.
bool GatherStandardOutput(const void* bytes, uint16_t count);
void FlushStandardOutput();

// For the ending handler, both safe at an ending. LeaveEndingToWriter
// answers true while the block is being written out: the writer then ends
// the run by EndByEnding as soon as its write returns. Otherwise the
// handler writes out the rest of the block with WriteGatheredOutputAtEnding.
bool LeaveEndingToWriter(int ending);
void WriteGatheredOutputAtEnding();

// Ends the run as the ending that the handler left to the writer of the
// gathered output: the rest of the block written out, within the ending's
// bound, then the end as interrupted.
[[noreturn]] void EndByEnding(int ending);

} // namespace dos::host
