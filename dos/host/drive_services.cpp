// The drive and device services on the host: the current drive, free space,
// the absolute disk read and the equipment word, answered from the drive
// map and the FAT volumes behind A: and B:.
#include "dos/host/drive_map.h"
#include "dos/host/fat_volume.h"
#include "dos/host/os.h"
#include "dos/services.h"

namespace dos {
using namespace host;

namespace {

constexpr uint16_t InvalidDriveAnswer = 0xFFFF;

// The flags byte that DOS leaves behind a failed INT 25h: carry, the
// reserved bit 1, parity and zero set.
constexpr uint16_t FailedReadFlags = 0x47;

constexpr uint16_t DisketteDrivesPresent = 0x0001;
constexpr int DriveCountShift = 6;

char DriveLetterOf(char letter)
{
    if (letter < 'A')
        return CurrentDriveLetter();
    return static_cast<char>(letter & ~0x20);
}

// A volume that cannot be read is a critical error to DOS, which the
// handler answers with Fail: the call answers as for an invalid drive, and
// tells the error's number. A volume of no FAT format that DOS knows is a
// general failure.
DiskSpace FailedDiskSpace(uint8_t diskError) { return { 0, 0, 0, InvalidDriveAnswer, ErrorFromDiskError(diskError) }; }

DiskSpace DisketteSpace(char letter)
{
    FatVolume volume;
    if (uint8_t error = volume.Open(letter); error != 0)
        return FailedDiskSpace(error);
    const auto& parameters = volume.Parameters();
    uint32_t freeClusters = 0;
    if (uint8_t error = volume.CountFreeClusters(freeClusters); error != 0)
        return FailedDiskSpace(error);
    return { static_cast<uint16_t>(freeClusters), static_cast<uint16_t>(parameters.totalClusters),
        parameters.bytesPerSector, parameters.sectorsPerCluster, Success };
}

// The host file system in the 16-bit values of the call, as DOS gives them
// for a large volume: 512-byte sectors, the smallest cluster of up to 64
// sectors that keeps the count within 65535, and no more than 65535
// clusters (about 2 GB) even then.
DiskSpace HostSpace(char letter)
{
    uint64_t totalBytes, freeBytes;
    if (!os::HostSpace(letter, totalBytes, freeBytes))
        return { 0, 0, 0, InvalidDriveAnswer, Success };
    constexpr uint64_t SectorSize = 512;
    constexpr uint64_t LargestCount = 0xFFFF;
    uint64_t totalSectors = totalBytes / SectorSize;
    uint64_t freeSectors = freeBytes / SectorSize;
    uint64_t sectorsPerCluster = 1;
    while (sectorsPerCluster < 64 && totalSectors / sectorsPerCluster > LargestCount)
        sectorsPerCluster *= 2;
    auto clusters = [&](uint64_t sectors) {
        uint64_t count = sectors / sectorsPerCluster;
        return static_cast<uint16_t>(count > LargestCount ? LargestCount : count);
    };
    return { clusters(freeSectors), clusters(totalSectors), static_cast<uint16_t>(SectorSize),
        static_cast<uint16_t>(sectorsPerCluster), Success };
}

} // namespace

char GetCurrentDrive() { return CurrentDriveLetter(); }

DiskSpace GetDiskFreeSpace(char drive)
{
    char letter = DriveLetterOf(drive);
    switch (KindOfDrive(letter)) {
    case DriveKind::Diskette:
        return DisketteSpace(letter);
    case DriveKind::Host:
        return HostSpace(letter);
    case DriveKind::Invalid:
        break;
    }
    return { 0, 0, 0, InvalidDriveAnswer, Success };
}

ErrorCode AbsoluteDiskRead(DiskReadBlock& block, void* buffer)
{
    char letter = DriveLetterOf(block.driveLetter);
    uint8_t outcome;
    switch (KindOfDrive(letter)) {
    case DriveKind::Diskette:
        outcome = ReadDisketteSectors(letter, block.firstSector, block.sectorCount, buffer);
        break;
    case DriveKind::Host:
        // The host file system has no sectors to read.
        outcome = disk_error::GeneralFailure;
        break;
    default:
        // A letter with nothing behind it, as in an emulator's drive map.
        outcome = disk_error::NotReady;
        break;
    }
    if (outcome == disk_error::None) {
        block.resultWord = 0;
        return Success;
    }
    block.resultWord = static_cast<uint16_t>(FailedReadFlags << 8 | outcome);
    return 1;
}

// The host never prompts on a disk or device error, so there is nothing to
// install.
void InstallCriticalErrorHandler() { }

uint16_t GetEquipmentList()
{
    int drives = DisketteDriveCount();
    if (drives == 0)
        return 0;
    return static_cast<uint16_t>(DisketteDrivesPresent | (drives - 1) << DriveCountShift);
}

} // namespace dos
