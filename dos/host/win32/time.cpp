// Stamps on Windows: a moment in the local time of the system's time zone.
#include "dos/host/os.h"
#include "dos/host/win32/win32.h"

namespace dos::host::os {

bool LocalTime(int64_t seconds, CivilTime& civil)
{
    // FILETIME holds 100 ns ticks from 1601; SYSTEMTIME's years end at 30827.
    constexpr int64_t From1601 = 11644473600;
    constexpr int64_t Latest = 910692730085; // 30827-12-31 in seconds since 1970
    if (seconds < -From1601 || seconds > Latest)
        return false;
    uint64_t ticks = static_cast<uint64_t>(seconds + From1601) * 10000000u;
    FILETIME stamp { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
    SYSTEMTIME universal, local;
    if (!::FileTimeToSystemTime(&stamp, &universal) || !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return false;
    civil = { local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond };
    return true;
}

int64_t Now()
{
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return win32::SecondsOf(now);
}

} // namespace dos::host::os
