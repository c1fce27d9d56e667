// The host's drive map, over the layer's diskette drives.
#include "dos/host/drive_map.h"

#include "dos/host/os.h"

namespace dos::host {

DriveKind KindOfDrive(char letter)
{
    char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    if (upper == 'A' || upper == 'B')
        return DriveKind::Diskette;
    if (upper >= 'C' && upper <= 'Z' && os::HasDrive(upper))
        return DriveKind::Host;
    return DriveKind::Invalid;
}

char CurrentDriveLetter() { return os::CurrentDrive(); }

std::string DiskettePath(char letter)
{
    // The drive map names an image or device in the environment, as an
    // emulator's configuration does; else the system's own drive stands
    // behind the letter. Asked each time: a test changes the map within
    // one process.
    char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    if (upper != 'A' && upper != 'B')
        return {};
    std::string path;
    if (!os::Setting(upper == 'A' ? "BATCHLEVEL_DRIVE_A" : "BATCHLEVEL_DRIVE_B", path))
        path = os::DisketteDevice(upper);
    return path;
}

bool DisketteDrivePresent(char letter)
{
    std::string path = DiskettePath(letter);
    return !path.empty() && os::DiskettePresent(path);
}

int DisketteDriveCount()
{
    // DOS counts diskette drives from A: a machine with drive B has two,
    // whatever stands behind A.
    if (DisketteDrivePresent('B'))
        return 2;
    return DisketteDrivePresent('A') ? 1 : 0;
}

uint8_t ReadDisketteBytes(char letter, uint64_t offset, void* buffer, size_t count)
{
    std::string path = DiskettePath(letter);
    if (path.empty())
        return disk_error::NotReady;
    os::File file;
    if (uint8_t outcome = os::OpenDiskImage(path, file); outcome != disk_error::None)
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
