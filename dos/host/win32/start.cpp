// The start of a Windows program: the system calls this entry itself, in
// place of the C runtime's start-up code, which the programs are linked
// without. They need little of what that code does: they take their
// command tail from GetCommandLineW (command_tail.cpp), not from an
// argument vector; they end by ExitProcess; and msvcrt.dll, whose memory
// calls they make, sets itself up when it is loaded. What is left is the
// compiler's list of static constructors, which the entry runs itself as
// the runtime's __main would: that __main comes with unwind tables of its
// own, whose two sections cost a kilobyte of every program's file. Left
// without the runtime's filter of unhandled exceptions, a crash goes to the
// system's own handling, which ends the process with the exception code as
// its status and, with the error mode that StartRun sets, shows no dialog
// (packaging.windows_crash).
#include "dos/host/endings.h"
#include "dos/host/os.h"
#include "frame/frame.h"

// The linker's list of static constructors: a first entry of -1, the
// constructors, then a null pointer.
extern "C" void (*__CTOR_LIST__[])();

namespace {

// From the last to the first, the order in which the runtime runs them.
void RunStaticConstructors()
{
    int count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr)
        ++count;
    for (int index = count; index >= 1; --index)
        __CTOR_LIST__[index]();
}

} // namespace

// The static objects' constructors register their destructors here. The
// run ends by ExitProcess from within its entry, and no destructor is to
// run then: the system closes what the run left open. So nothing is kept.
extern "C" int atexit(void (*)()) { return 0; }

extern "C" [[noreturn]] void ProgramEntry()
{
    RunStaticConstructors();
    dos::host::os::StartRun(0, nullptr);
    dos::host::CatchEndings();
    frame::RunFrame();
}
