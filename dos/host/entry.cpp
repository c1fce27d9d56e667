#include "dos/host/host.h"
#include "frame/frame.h"

int main(int argc, char** argv)
{
    dos::host::SetArguments(argc, argv);
    frame::RunFrame();
}
