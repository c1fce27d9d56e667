// DOS stamps of host files: the modification time in local time, in the
// two-second steps and the years that a DOS stamp holds.
#include "dos/host/stamps.h"

#include "dos/host/handles.h"

namespace dos::host {

void StampFromTime(int64_t seconds, uint16_t& date, uint16_t& time)
{
    constexpr uint16_t EarliestDate = 1 << 5 | 1, EarliestTime = 0; // 1980-01-01 00:00:00
    constexpr uint16_t LatestDate = 127 << 9 | 12 << 5 | 31,
                       LatestTime = 23 << 11 | 59 << 5 | 29; // 2107-12-31 23:59:58
    os::CivilTime local;
    // A time too far off for a year to hold it lies before 1980 or after
    // 2107 by its sign, just as a year that does hold it.
    bool shown = os::LocalTime(seconds, local);
    if (shown ? local.year < 1980 : seconds < 0) {
        date = EarliestDate;
        time = EarliestTime;
        return;
    }
    if (!shown || local.year > 2107) {
        date = LatestDate;
        time = LatestTime;
        return;
    }
    int second = local.second > 59 ? 59 : local.second;
    date = static_cast<uint16_t>((local.year - 1980) << 9 | local.month << 5 | local.day);
    time = static_cast<uint16_t>(local.hour << 11 | local.minute << 5 | second / 2);
}

} // namespace dos::host

namespace dos {
using namespace host;

ErrorCode GetFileDateTime(Handle handle, FileStamp& stamp)
{
    os::File file = handle <= StandardError ? os::StandardFile(handle) : os::NoFile;
    if (OpenEntry* entry = FindOpenFile(handle)) {
        // A volume file keeps the stamp stored on the volume, a device (the
        // printer too) the moment it was opened.
        if (entry->kind != OpenKind::HostFile) {
            stamp = UnpackStamp(entry->date, entry->time);
            return Success;
        }
        file = entry->file;
    }
    os::EntryStatus status;
    if (file == os::NoFile || os::StatusOfFile(file, status) != Success)
        return ErrorInvalidHandle;
    uint16_t date, time;
    StampFromTime(status.modified, date, time);
    stamp = UnpackStamp(date, time);
    return Success;
}

} // namespace dos
