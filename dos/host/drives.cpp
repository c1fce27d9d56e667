// The host's drive map, over the layer's diskette drives.
#include "dos/host/drives.h"

#include "dos/host/os.h"

namespace dos::host {

DriveKind KindOfDrive(char letter)
{
    switch (letter) {
    case 'A':
    case 'a':
    case 'B':
    case 'b':
        return DriveKind::Diskette;
    case 'C':
    case 'c':
        return DriveKind::Host;
    default:
        return DriveKind::Invalid;
    }
}

int DisketteDriveCount() { return (os::DisketteDrivePresent('A') ? 1 : 0) + (os::DisketteDrivePresent('B') ? 1 : 0); }

uint8_t ReadDisketteBytes(char letter, uint64_t offset, void* buffer, size_t count)
{
    os::File file;
    if (uint8_t outcome = os::OpenDiskImage(os::DiskettePath(letter), file); outcome != disk_error::None)
        return outcome;
    uint8_t outcome = os::ReadDiskBytes(file, offset, buffer, count);
    os::Close(file);
    return outcome;
}

uint8_t ReadDisketteSectors(char letter, uint32_t firstSector, uint16_t count, void* buffer)
{
    return ReadDisketteBytes(
        letter, uint64_t { firstSector } * RawSectorSize, buffer, size_t { count } * RawSectorSize);
}

} // namespace dos::host
