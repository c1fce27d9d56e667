// Endings on Windows: Ctrl-C, Ctrl-Break and the closing of the console
// window come to a handler on a thread of their own, while the run's own
// thread goes on. The handler stops the run's thread where it is, so that
// what the ending handler reads stands still, and resumes it when the
// ending handler lets the run go on. The first event starts a thread that
// keeps the bound. A guarded work file goes through a handle of its own,
// which removes exactly that file whatever its name leads to now, and so
// does a file that Create New made and the guard has not yet taken. The
// run ends with STATUS_CONTROL_C_EXIT, as Windows ends an interrupted
// console program, so that cmd.exe asks whether to end the batch job.
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

namespace dos::host::os {

namespace {

// The ending handed to the ending handler: any value but zero, as the run
// ends the same way whatever the event.
constexpr int ConsoleEvent = 1;

// How long the bound waits for a create that it cancelled to return, and an
// ending for another one's removal of the file: far less than the quarter
// second that the bound leaves the system, far more than either takes.
constexpr DWORD ReturnWaitMilliseconds = 100;

EndingHandler handler = nullptr;

// Each taken by one exchange, by an ending or by the run, so that only one
// of them removes or closes it: the guarded file's own handle, and one of
// the file that MakeFile made while the endings are held, until they are
// allowed again.
void* volatile guarded = INVALID_HANDLE_VALUE;
void* volatile made = INVALID_HANDLE_VALUE;
// Once an ending has taken a slot, it holds Closed for the rest of the run:
// nothing is noted there any more, so that the run's thread, which goes on
// beside the bound, cannot make a file after the ending looked. Its
// address is no handle that Windows hands out.
char closedMark;
void* const Closed = &closedMark;
// The count of endings removing a file right now: the run must not end
// under them.
LONG volatile removing = 0;
// Set while the run's thread is in the call that makes an exclusive file;
// madeReturned is set once the call has returned and its file is noted.
LONG volatile making = 0;
HANDLE madeReturned = nullptr;
// Set once the first ending's guarded file has gone: a further event
// waits for it.
HANDLE admitted = nullptr;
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

void Dispose(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition { TRUE };
    ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

void RemoveFileOf(void* volatile& slot)
{
    auto file = static_cast<HANDLE>(::InterlockedExchangePointer(&slot, Closed));
    if (file == INVALID_HANDLE_VALUE || file == Closed)
        return;
    ::InterlockedIncrement(&removing);
    Dispose(file);
    ::CloseHandle(file);
    ::InterlockedDecrement(&removing);
}

void CloseFileOf(void* volatile& slot)
{
    void* file = slot;
    while (file != INVALID_HANDLE_VALUE && file != Closed) {
        void* before = ::InterlockedCompareExchangePointer(&slot, INVALID_HANDLE_VALUE, file);
        if (before == file) {
            ::CloseHandle(static_cast<HANDLE>(file));
            return;
        }
        file = before;
    }
}

// The bound: whatever the run or the first event waits for, the run ends
// now. A create that the system still holds is cancelled, and the run's
// thread is given a moment to come out of it and note the file that it
// made; then the run stands still while the files go.
DWORD WINAPI EndAtBound(void*)
{
    ::Sleep(boundMilliseconds);
    RemoveGuardedFile();
    if (making && runThread) {
        ::CancelSynchronousIo(runThread);
        if (madeReturned)
            ::WaitForSingleObject(madeReturned, ReturnWaitMilliseconds);
    }
    if (runThread)
        StopRunThread();
    EndAsInterrupted(ConsoleEvent);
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
    if (::InterlockedExchange(&ending, 1) != 0) {
        // A further event comes in once the first one's guarded file has
        // gone, and then ends the run at once; the bound ends the run should
        // that never come.
        if (admitted)
            ::WaitForSingleObject(admitted, INFINITE);
        RemoveGuardedFile();
        EndAsInterrupted(ConsoleEvent);
    }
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
    admitted = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    madeReturned = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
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

void AdmitFurtherEndings()
{
    if (admitted)
        ::SetEvent(admitted);
}

void EndAsInterrupted(int)
{
    // No ending may end the run while another removes the file.
    for (DWORD waited = 0; removing > 0 && waited < ReturnWaitMilliseconds; ++waited)
        ::Sleep(1);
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

void ReleaseFile() { CloseFileOf(guarded); }

void RemoveGuardedFile()
{
    RemoveFileOf(guarded);
    RemoveFileOf(made);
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
    // The made file is guarded by now, or not to be guarded.
    CloseFileOf(made);
    ::InterlockedExchange(&holding, 0);
    if (allowed)
        ::SetEvent(allowed);
}

} // namespace dos::host::os

namespace dos::host {

bool win32::StartMaking()
{
    if (os::madeReturned)
        ::ResetEvent(os::madeReturned);
    // Marked before the slot is looked at: a bound that closed the slot
    // after this look finds the mark and waits for EndMaking.
    ::InterlockedExchange(&os::making, 1);
    if (os::made != os::Closed)
        return true;
    EndMaking(INVALID_HANDLE_VALUE);
    return false;
}

void win32::EndMaking(HANDLE file)
{
    // A handle of its own, as for the guard, noted only while the endings
    // are held: then no ending is handled until the guard has taken the
    // file, and the bound or a further ending removes it meanwhile. Should
    // an ending have taken the slot already, the file goes here.
    HANDLE process = ::GetCurrentProcess();
    HANDLE copy;
    if (file != INVALID_HANDLE_VALUE && os::made == os::Closed)
        os::Dispose(file);
    else if (os::holding && file != INVALID_HANDLE_VALUE
        && ::DuplicateHandle(process, file, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        os::CloseFileOf(os::made);
        if (::InterlockedCompareExchangePointer(&os::made, copy, INVALID_HANDLE_VALUE) != INVALID_HANDLE_VALUE) {
            os::Dispose(file);
            ::CloseHandle(copy);
        }
    }
    ::InterlockedExchange(&os::making, 0);
    if (os::madeReturned)
        ::SetEvent(os::madeReturned);
}

} // namespace dos::host
