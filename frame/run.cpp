// The start of every run. It lives apart from the rest of the frame so that
// in-process tests can use the frame without a tool procedure.
//
// Whether a run may start at all (a 386 or later, DOS 2.0 or later, the
// memory that the program takes) is settled before this runs, by the DOS
// start-up code: the checks must come before the first instruction that
// needs a 386 and before .bss is cleared. The host always passes them.
#include "frame/frame.h"

namespace frame {

void RunFrame() { EndRun(ToolProcedure()); }

} // namespace frame
