// The start of every run. It lives apart from the rest of the frame so that
// in-process tests can use the frame without a tool procedure.
#include "dos/services.h"
#include "frame/frame.h"

namespace frame {
namespace {

constexpr char DosTooOld[] = "Needs DOS 2.0 or later\r\n";
constexpr char NoMemory[] = "Not enough memory\r\n";

} // namespace

void RunFrame()
{
    if (dos::GetDosVersion().major < 2)
        FatalEnd(DosTooOld);
    if (!dos::ProgramFitsItsMemory())
        FatalEnd(NoMemory);
    EndRun(ToolProcedure());
}

} // namespace frame
