// The ending of a run from outside on DOS: what a guarded work file needs
// when Ctrl-C or an Abort ends the process.
#include "dos/services.h"

namespace dos {
namespace {

const char* guardedName = nullptr;
Handle guardedHandle = NoHandle;

} // namespace

void GuardWorkFile(const char* name, Handle handle)
{
    guardedName = name;
    guardedHandle = handle;
}

void ReleaseWorkFile()
{
    guardedName = nullptr;
    guardedHandle = NoHandle;
}

} // namespace dos
