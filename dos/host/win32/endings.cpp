// Endings on Windows: Ctrl-C, Ctrl-Break and the closing of the console
// window come to a handler on a thread of their own, while the run's own
// thread goes on. The handler stops the run's thread where it is, so that
// what the ending handler reads stands still, and resumes it when the
// ending handler lets the run go on. A guarded work file goes through a
// handle of its own, which removes exactly that file whatever its name leads
// to now. The run ends with STATUS_CONTROL_C_EXIT, as Windows ends an
// interrupted console program, so that cmd.exe asks whether to end the
// batch job.
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

namespace dos::host::os {

namespace {

// The ending handed to the ending handler: any value but zero, as the run
// ends the same way whatever the event.
constexpr int ConsoleEvent = 1;

EndingHandler handler = nullptr;

// Taken by one exchange, by the ending or by the run, so that only one of
// them closes it.
void* volatile guarded = INVALID_HANDLE_VALUE;
// Set while the endings are allowed, and held set while the run is between
// HoldEndings and AllowEndings: an ending that comes while a work file is
// being made waits for the guard.
HANDLE allowed = nullptr;
LONG volatile holding = 0;
// The run's own thread, the only one that gathers and writes the output.
HANDLE runThread = nullptr;
DWORD runThreadId = 0;
// Set by the first event: a further one ends the run at once.
LONG volatile ending = 0;
// The bound of an ending, kept by a thread of its own that the first event
// makes before it stops the run's thread.
DWORD boundMilliseconds = 0;

DWORD WINAPI EndAtBound(void*)
{
    ::Sleep(boundMilliseconds);
    EndAsInterrupted(ConsoleEvent);
}

// Stops the run's thread where it is. SuspendThread only asks for the stop;
// GetThreadContext returns once the thread has stopped, and from then on
// everything that it had stored is there for this thread to see.
bool StopRunThread()
{
    if (::SuspendThread(runThread) == static_cast<DWORD>(-1))
        return false;
    CONTEXT context {};
    context.ContextFlags = CONTEXT_CONTROL;
    ::GetThreadContext(runThread, &context);
    return true;
}

// Stops the run where no work file is between its making and its guard:
// one stopped in that window goes on up to AllowEndings first. The wait for
// the window to close needs no bound of its own: the ending's bound ends a
// run that stays in it.
bool StopRunOutsideHold()
{
    for (;;) {
        ::WaitForSingleObject(allowed, INFINITE);
        if (!StopRunThread())
            return false;
        if (holding == 0)
            return true;
        ::ResumeThread(runThread);
    }
}

BOOL WINAPI HandleConsoleEvent(DWORD)
{
    if (::InterlockedExchange(&ending, 1) != 0)
        EndAsInterrupted(ConsoleEvent);
    HANDLE bound = ::CreateThread(nullptr, 0, EndAtBound, nullptr, 0, nullptr);
    if (bound)
        ::CloseHandle(bound);
    if (!runThread || ::GetCurrentThreadId() == runThreadId) {
        handler(ConsoleEvent);
        EndAsInterrupted(ConsoleEvent);
    }
    // A thread that cannot be stopped leaves the output unwritten, as it
    // might be written twice.
    if (!StopRunOutsideHold()) {
        RemoveGuardedFile();
        EndAsInterrupted(ConsoleEvent);
    }
    handler(ConsoleEvent);
    // The ending handler let the run go on, and the run ends itself or is
    // ended at the bound. The event waits here meanwhile: the system would
    // end the run as soon as the handler of a closing console returns.
    for (;;)
        ::Sleep(INFINITE);
}

} // namespace

void CatchEndings(EndingHandler endingHandler, unsigned milliseconds)
{
    handler = endingHandler;
    boundMilliseconds = milliseconds;
    allowed = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE process = ::GetCurrentProcess();
    if (::DuplicateHandle(process, ::GetCurrentThread(), process, &runThread, 0, FALSE, DUPLICATE_SAME_ACCESS))
        runThreadId = ::GetCurrentThreadId();
    else
        runThread = nullptr;
    ::SetConsoleCtrlHandler(HandleConsoleEvent, TRUE);
}

void ResumeRun()
{
    if (runThread)
        ::ResumeThread(runThread);
}

void EndAsInterrupted(int)
{
    // Not ExitProcess, which would wait for locks of the system that the
    // stopped thread may hold.
    ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool GuardFile(const Directory&, std::string_view, File file)
{
    // The file goes by its handle, so its name need not lead to it. A handle
    // of its own, so that the run's closing of the file leaves the ending's
    // intact.
    HANDLE process = ::GetCurrentProcess();
    HANDLE copy;
    if (!::DuplicateHandle(process, reinterpret_cast<HANDLE>(file), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    guarded = copy;
    return true;
}

void ReleaseFile()
{
    auto file = static_cast<HANDLE>(::InterlockedExchangePointer(&guarded, INVALID_HANDLE_VALUE));
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
}

void RemoveGuardedFile()
{
    auto file = static_cast<HANDLE>(::InterlockedExchangePointer(&guarded, INVALID_HANDLE_VALUE));
    if (file != INVALID_HANDLE_VALUE) {
        FILE_DISPOSITION_INFO disposition { TRUE };
        ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
        ::CloseHandle(file);
    }
}

void HoldEndings()
{
    // Marked before the event is reset: an ending that has passed the wait
    // for it already finds the mark once it has stopped the run.
    ::InterlockedExchange(&holding, 1);
    if (allowed)
        ::ResetEvent(allowed);
}

void AllowEndings()
{
    ::InterlockedExchange(&holding, 0);
    if (allowed)
        ::SetEvent(allowed);
}

} // namespace dos::host::os
