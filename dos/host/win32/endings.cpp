// The ending of a run from outside on Windows: Ctrl-C, Ctrl-Break and the
// closing of the console window come to a handler on a thread of their own,
// while the run's own thread goes on. The handler removes a guarded work
// file through the handle the run holds, which removes exactly that file
// whatever its name leads to now. It then writes out the gathered standard
// output as the ending signals do on a POSIX host: it stops the run's thread
// where it is, so that the block stands still, and writes what the block
// has taken since its last write; or, should the run be in the middle of
// writing the block, lets that write finish and has the writer end the run.
// The run ends with STATUS_CONTROL_C_EXIT, as Windows ends an interrupted
// console program, so that cmd.exe asks whether to end the batch job.
#include "dos/host/handles.h"
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

namespace dos::host::os {

namespace {

constexpr DWORD HoldLimitMilliseconds = 10000;
// The ending handed to the writer: any value but zero, as the run ends the
// same way whatever the event.
constexpr int ConsoleEvent = 1;

// Taken by one exchange, by the handler or by the run, so that only one
// of them closes it.
void* volatile guarded = INVALID_HANDLE_VALUE;
// Set while the endings are allowed: an ending that comes while a work file
// is being made waits for the guard.
HANDLE allowed = nullptr;
// The run's own thread, the only one that gathers and writes the output.
HANDLE runThread = nullptr;
DWORD runThreadId = 0;
// Set by the first event: a further one ends the run at once, should the
// reader of the output keep the first waiting.
LONG volatile ending = 0;

[[noreturn]] void EndAsInterrupted()
{
    // Not ExitProcess, which would wait for locks of the system that the
    // stopped thread may hold.
    ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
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

BOOL WINAPI WriteOutputThenEnd(DWORD)
{
    if (::InterlockedExchange(&ending, 1) != 0)
        EndAsInterrupted();
    if (allowed)
        ::WaitForSingleObject(allowed, HoldLimitMilliseconds);
    if (!runThread || ::GetCurrentThreadId() == runThreadId) {
        RemoveGuardedFile();
        WriteGatheredOutputAtEnding();
        EndAsInterrupted();
    }
    // With the run's thread stopped, the guard and the block stand still.
    // A thread that cannot be stopped leaves the output unwritten, as it
    // might be written twice.
    bool stopped = StopRunThread();
    RemoveGuardedFile();
    if (!stopped)
        EndAsInterrupted();
    if (LeaveEndingToWriter(ConsoleEvent)) {
        // The writer ends the run once its write returns; until then the
        // event waits here, as the system would end the run on its return.
        ::ResumeThread(runThread);
        for (;;)
            ::Sleep(INFINITE);
    }
    // The run's thread stays where it stopped, so nothing is written twice.
    WriteGatheredOutputAtEnding();
    EndAsInterrupted();
}

} // namespace

void CatchEndings()
{
    // No dialog and no prompt for a drive without a medium, ever.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    allowed = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE process = ::GetCurrentProcess();
    if (::DuplicateHandle(process, ::GetCurrentThread(), process, &runThread, 0, FALSE, DUPLICATE_SAME_ACCESS))
        runThreadId = ::GetCurrentThreadId();
    else
        runThread = nullptr;
    ::SetConsoleCtrlHandler(WriteOutputThenEnd, TRUE);
}

bool GuardFile(const Directory&, std::string_view, File file)
{
    // The file goes by its handle, so its name need not lead to it. A handle
    // of its own, so that the run's closing of the file leaves the handler's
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

void HoldEndings()
{
    if (allowed)
        ::ResetEvent(allowed);
}

void AllowEndings()
{
    if (allowed)
        ::SetEvent(allowed);
}

void EndByEnding(int)
{
    WriteGatheredOutputAtEnding();
    EndAsInterrupted();
}

} // namespace dos::host::os
