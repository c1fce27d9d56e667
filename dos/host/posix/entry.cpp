// The start of a POSIX host program: its arguments kept for the command
// tail, the endings caught, then the run frame.
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"
#include "frame/frame.h"

int main(int argc, char** argv)
{
    dos::host::posix::SetArguments(argc, argv);
    dos::host::os::CatchEndings();
    frame::RunFrame();
}
