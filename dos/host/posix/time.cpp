// The time on a POSIX host: the moment, and a stamp in the local time of
// the time zone (TZ).
#include "dos/host/os.h"

#include <ctime>

namespace dos::host::os {

bool LocalTime(int64_t seconds, CivilTime& civil)
{
    time_t moment = static_cast<time_t>(seconds);
    struct tm local;
    if (!localtime_r(&moment, &local))
        return false;
    civil = { local.tm_year + int64_t { 1900 }, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec };
    return true;
}

int64_t Now() { return std::time(nullptr); }

} // namespace dos::host::os
