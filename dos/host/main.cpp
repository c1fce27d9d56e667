// The start of a host program, on every system: the layer set up for the
// run, the endings caught, then the run frame.
#include "dos/host/endings.h"
#include "dos/host/os.h"
#include "frame/frame.h"

int main(int argc, char** argv)
{
    dos::host::os::StartRun(argc, argv);
    dos::host::CatchEndings();
    frame::RunFrame();
}
