// DOS stamps of host files: the modification time in local time, in the
// two-second steps and the years that a DOS stamp holds.
#include "dos/host/files.h"
#include "dos/host/host.h"

namespace dos::host {

void StampFromTime(time_t seconds, uint16_t& date, uint16_t& time)
{
    constexpr uint16_t EarliestDate = 1 << 5 | 1, EarliestTime = 0; // 1980-01-01 00:00:00
    constexpr uint16_t LatestDate = 127 << 9 | 12 << 5 | 31,
                       LatestTime = 23 << 11 | 59 << 5 | 29; // 2107-12-31 23:59:58
    struct tm local;
    // A time too far off for a year to hold it lies before 1980 or after
    // 2107 by its sign, just as a year that does hold it.
    bool shown = localtime_r(&seconds, &local) != nullptr;
    if (shown ? local.tm_year + 1900 < 1980 : seconds < 0) {
        date = EarliestDate;
        time = EarliestTime;
        return;
    }
    if (!shown || local.tm_year + 1900 > 2107) {
        date = LatestDate;
        time = LatestTime;
        return;
    }
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    date = static_cast<uint16_t>((local.tm_year + 1900 - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | second / 2);
}

} // namespace dos::host

namespace dos {
using namespace host;

ErrorCode GetFileDateTime(Handle handle, FileStamp& stamp)
{
    int descriptor = handle <= StandardError ? handle : -1;
    if (OpenEntry* entry = FindOpenFile(handle)) {
        // A volume file keeps the stamp stored on the volume, a device (the
        // printer too) the moment it was opened.
        if (entry->kind != OpenKind::HostFile) {
            stamp = UnpackStamp(entry->date, entry->time);
            return Success;
        }
        descriptor = entry->descriptor;
    }
    struct stat status;
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        return ErrorInvalidHandle;
    uint16_t date, time;
    StampFromTime(status.st_mtime, date, time);
    stamp = UnpackStamp(date, time);
    return Success;
}

} // namespace dos
