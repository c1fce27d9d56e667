// DOS stamps of host files: the modification time in local time, in the
// two-second steps and the years that a DOS stamp holds.
#include "dos/host/files.h"
#include "dos/host/host.h"

namespace dos::host {

void StampFromTime(time_t seconds, uint16_t& date, uint16_t& time)
{
    struct tm local;
    if (!localtime_r(&seconds, &local) || local.tm_year + 1900 < 1980) {
        date = 1 << 5 | 1;
        time = 0;
        return;
    }
    if (local.tm_year + 1900 > 2107) {
        date = 127 << 9 | 12 << 5 | 31;
        time = 23 << 11 | 59 << 5 | 29;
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
