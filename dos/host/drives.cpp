// The host's drive map, over the layer's diskette drives.
#include "dos/host/drives.h"

#include "dos/host/os.h"

#include <cstdlib>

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

const char* DiskettePath(char letter)
{
    // The drive map names an image or device in the environment, as an
    // emulator's configuration does; else the system's own drive stands
    // behind the letter.
    if (letter == 'A' || letter == 'a') {
        const char* path = std::getenv("BATCHLEVEL_DRIVE_A");
        return path ? path : os::DisketteDevice('A');
    }
    if (letter == 'B' || letter == 'b') {
        const char* path = std::getenv("BATCHLEVEL_DRIVE_B");
        return path ? path : os::DisketteDevice('B');
    }
    return nullptr;
}

bool DisketteDrivePresent(char letter)
{
    const char* path = DiskettePath(letter);
    return path && *path && os::DiskettePresent(path);
}

int DisketteDriveCount() { return (DisketteDrivePresent('A') ? 1 : 0) + (DisketteDrivePresent('B') ? 1 : 0); }

uint8_t ReadDisketteBytes(char letter, uint64_t offset, void* buffer, size_t count)
{
    os::File file;
    if (uint8_t outcome = os::OpenDiskImage(DiskettePath(letter), file); outcome != disk_error::None)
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
