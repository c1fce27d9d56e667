// What an ending from outside does, in this order: the guarded work file
// goes at once, and only then is a further ending let in; then the output
// that the run had gathered is written out while its reader takes it, then
// the run ends as the system ends an interrupted program. The layer
// catches the ending and stops the run where it was; everything between is
// decided here. However the run ends after the first ending, by a further
// one or at the bound, the layer removes the guarded file first, and a file
// that Create New made and the guard has not yet taken too (os.h).
//
// An ending always ends the run within a second. The gathered block is
// written while the reader takes it, and given up EndingBoundMilliseconds
// after the ending came, whether the reader has stopped reading or only
// reads slowly: a bound in time, not in the reader's good will. A reader
// that reads at all takes a block of 64 KiB in far less than that, so a
// live pipe, a terminal or a file loses no line. A further ending ends the
// run at once.
#include "dos/host/endings.h"

#include "dos/host/os.h"
#include "dos/host/output_block.h"

namespace dos::host {
namespace {

// A quarter of the second is left for the system to end the process and
// for its parent to see it end.
constexpr unsigned EndingBoundMilliseconds = 750;

// Called once, for the first ending, with the run stopped where the ending
// found it.
void EndRunByEnding(int ending)
{
    // The work file goes at once, whatever the output still waits for, and
    // a further ending, which ends the run at once, comes in only after it.
    os::RemoveGuardedFile();
    os::AdmitFurtherEndings();
    // A write of the block under way has taken an amount that only the
    // writer learns; it ends the run as soon as that write returns.
    if (LeaveEndingToWriter(ending)) {
        os::ResumeRun();
        return;
    }
    WriteGatheredOutputAtEnding();
    os::EndAsInterrupted(ending);
}

} // namespace

void CatchEndings() { os::CatchEndings(EndRunByEnding, EndingBoundMilliseconds); }

} // namespace dos::host
