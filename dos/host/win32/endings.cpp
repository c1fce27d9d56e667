// The ending of a run from outside on Windows: Ctrl-C, Ctrl-Break and the
// closing of the console window come to a handler on a thread of their own.
// It removes a guarded work file through the handle the run holds, which
// removes exactly that file whatever its name leads to now, then leaves the
// event to the system's own handler, which ends the program as Windows ends
// an interrupted console program, so that cmd.exe asks whether to end the
// batch job.
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

namespace dos::host::os {

namespace {

constexpr DWORD HoldLimitMilliseconds = 10000;

HANDLE volatile guarded = INVALID_HANDLE_VALUE;
// Set while the endings are allowed: an ending that comes while a work file
// is being made waits for the guard.
HANDLE allowed = nullptr;

BOOL WINAPI RemoveGuardedFileThenEnd(DWORD)
{
    if (allowed)
        ::WaitForSingleObject(allowed, HoldLimitMilliseconds);
    HANDLE file = guarded;
    if (file != INVALID_HANDLE_VALUE) {
        FILE_DISPOSITION_INFO disposition { TRUE };
        ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
        ::CloseHandle(file);
    }
    return FALSE;
}

} // namespace

void CatchEndings()
{
    // No dialog and no prompt for a drive without a medium, ever.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    allowed = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ::SetConsoleCtrlHandler(RemoveGuardedFileThenEnd, TRUE);
}

bool GuardFile(const Directory&, std::string_view, File file)
{
    // A handle of its own, so that the run's closing of the file leaves the
    // handler's intact.
    HANDLE process = ::GetCurrentProcess();
    HANDLE copy;
    if (!::DuplicateHandle(process, reinterpret_cast<HANDLE>(file), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    guarded = copy;
    return true;
}

void ReleaseFile()
{
    HANDLE file = guarded;
    guarded = INVALID_HANDLE_VALUE;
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

// The handler leaves no ending to the writer of the output, so this comes
// only should it one day: the run ends as an interrupted console program.
void EndByEnding(int) { ::ExitProcess(STATUS_CONTROL_C_EXIT); }

} // namespace dos::host::os
