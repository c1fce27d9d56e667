/*
 * Sets up arguments and signal handling before the frame runs.
 */
#include "dos/host/host.h"
#include "frame/frame.h"

int main(int argc, char** argv)
{
    dos::host::SetArguments(argc, argv);
    dos::host::IgnoreBrokenPipes();
    dos::host::CatchEndingSignals();
    frame::RunFrame();
}
