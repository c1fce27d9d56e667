// The start of a Windows console program: endings caught, no error dialog,
// then the run frame.
#include "dos/host/os.h"
#include "frame/frame.h"

int main()
{
    dos::host::os::CatchEndings();
    frame::RunFrame();
}
