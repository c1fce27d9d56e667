// The diskette drives on a POSIX host: the device or image behind A: and
// B:, opened without blocking and read by offset; and the space of the
// volume that holds the current directory, drive C:.
#include "dos/host/os.h"
#include "dos/host/posix/posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace dos::host::os {

const char* DisketteDevice(char letter) { return letter == 'A' ? "/dev/fd0" : "/dev/fd1"; }

bool DiskettePresent(const std::string& path)
{
    struct stat status;
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

uint8_t OpenDiskImage(const std::string& path, File& file)
{
    file = NoFile;
    if (path.empty())
        return disk_error::NotReady;
    // Non-blocking, so that a FIFO or a drive without a medium cannot hold
    // the program.
    int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return posix::DiskErrorFromErrno(errno);
    struct stat status;
    if (::fstat(opened, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
        ::close(opened);
        return disk_error::GeneralFailure;
    }
    file = opened;
    return disk_error::None;
}

uint8_t ReadDiskBytes(File file, uint64_t offset, void* buffer, size_t count)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t got = ::pread(posix::DescriptorOf(file), bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno == EINVAL ? disk_error::SectorNotFound : posix::DiskErrorFromErrno(errno);
        if (got == 0)
            return disk_error::SectorNotFound;
        done += static_cast<size_t>(got);
    }
    return disk_error::None;
}

bool DiskImageSize(File file, uint64_t& size)
{
    off_t end = ::lseek(posix::DescriptorOf(file), 0, SEEK_END);
    if (end < 0)
        return false;
    size = static_cast<uint64_t>(end);
    return true;
}

bool HostSpace(char, uint64_t& totalBytes, uint64_t& freeBytes)
{
    struct statvfs status;
    if (::statvfs(".", &status) != 0)
        return false;
    totalBytes = uint64_t { status.f_blocks } * status.f_frsize;
    freeBytes = uint64_t { status.f_bavail } * status.f_frsize;
    return true;
}

} // namespace dos::host::os
