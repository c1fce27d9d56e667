#include "dos/host/drives.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (letter == 'A' || letter == 'a') {
        const char* path = std::getenv("BATCHLEVEL_DRIVE_A");
        return path ? path : "/dev/fd0";
    }
    if (letter == 'B' || letter == 'b') {
        const char* path = std::getenv("BATCHLEVEL_DRIVE_B");
        return path ? path : "/dev/fd1";
    }
    return nullptr;
}

bool DisketteDrivePresent(char letter)
{
    const char* path = DiskettePath(letter);
    struct stat status;
    return path && *path && ::stat(path, &status) == 0;
}

int DisketteDriveCount() { return (DisketteDrivePresent('A') ? 1 : 0) + (DisketteDrivePresent('B') ? 1 : 0); }

uint8_t DiskErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return disk_error::NotReady;
    default:
        return disk_error::GeneralFailure;
    }
}

uint8_t OpenDiskImage(const char* path, int& descriptor)
{
    descriptor = -1;
    if (!path || !*path)
        return disk_error::NotReady;
    // Non-blocking, so that a FIFO or a drive without a medium cannot hold
    // the program.
    int opened = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return DiskErrorFromErrno(errno);
    struct stat status;
    if (::fstat(opened, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
        ::close(opened);
        return disk_error::GeneralFailure;
    }
    descriptor = opened;
    return disk_error::None;
}

uint8_t ReadDiskBytes(int descriptor, uint64_t offset, void* buffer, size_t count)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t got = ::pread(descriptor, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno == EINVAL ? disk_error::SectorNotFound : DiskErrorFromErrno(errno);
        if (got == 0)
            return disk_error::SectorNotFound;
        done += static_cast<size_t>(got);
    }
    return disk_error::None;
}

uint8_t ReadDisketteBytes(char letter, uint64_t offset, void* buffer, size_t count)
{
    int descriptor;
    if (uint8_t outcome = OpenDiskImage(DiskettePath(letter), descriptor); outcome != disk_error::None)
        return outcome;
    uint8_t outcome = ReadDiskBytes(descriptor, offset, buffer, count);
    ::close(descriptor);
    return outcome;
}

uint8_t ReadDisketteSectors(char letter, uint32_t firstSector, uint16_t count, void* buffer)
{
    return ReadDisketteBytes(
        letter, uint64_t { firstSector } * RawSectorSize, buffer, size_t { count } * RawSectorSize);
}

} // namespace dos::host
