// The run on Windows as a process: its start, its environment and its end.
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

namespace dos::host::os {

void StartRun(int, char**)
{
    // A batch job is never stopped by a dialog of the system: none for a
    // drive without a medium, none for a file that cannot be opened, and
    // none for a crash, which ends the run with its status instead.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
}

bool Setting(const char* name, std::string& value)
{
    // Read wide, so that a path outside the ANSI code page comes whole.
    std::wstring wideName = win32::WideOfPathText(name);
    // The size asked for first counts the closing zero, so a variable that
    // is set but empty answers 1 and only one that is not set answers 0.
    DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (length == 0)
        return false;
    std::wstring wide(length, L'\0');
    length = ::GetEnvironmentVariableW(wideName.c_str(), wide.data(), length);
    wide.resize(length < wide.size() ? length : 0);
    value = win32::PathTextOf(wide);
    return true;
}

void Exit(uint8_t code) { ::ExitProcess(code); }

void OfferLargePages(uint8_t*, size_t) { }

} // namespace dos::host::os
